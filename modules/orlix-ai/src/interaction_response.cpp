/*
 * Turns the JSON body of an interaction reply into a typed response or error.
 */
#include "orlix/ai/interaction_response.h"

#include "orlix/json/convert.h"

namespace orlix::ai {

Result<InteractionResponse> read_interaction_response(std::string_view body) {
  return json::from_text<InteractionResponse>(body);
}

}  // namespace orlix::ai
