/*
 * Turns the text of a session creation reply into a LiveSessionResponse or an error.
 */
#include "orlix/stt/gladia/gladia_live_request.h"

#include "orlix/json/convert.h"

namespace orlix::stt::gladia {

Result<LiveSessionResponse> read_live_session_response(std::string_view text) {
  return json::from_text<LiveSessionResponse>(text);
}

}  // namespace orlix::stt::gladia
