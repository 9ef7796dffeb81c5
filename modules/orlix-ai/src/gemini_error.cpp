/*
 * Turns a failed API reply into one line of text for the error message. A body that does not parse
 * as the API's error format is replaced by its character count.
 */
#include "orlix/ai/gemini_error.h"

#include <fmt/format.h>

#include <cstddef>

#include "orlix/json/convert.h"
#include "orlix/net/http_message.h"

namespace orlix::ai {
namespace {

// Characters of UTF-8 text: every byte but the continuation bytes starts one.
std::size_t count_characters(std::string_view text) {
  std::size_t n = 0;
  for (unsigned char c : text) {
    // In "é", the bytes C3 A9, only C3 is counted, as A9 masks to 0x80.
    if ((c & 0xC0) != 0x80) ++n;
  }
  return n;
}

}  // namespace

Result<GeminiError> read_gemini_error(std::string_view body) { return json::from_text<GeminiError>(body); }

std::string interactions_error_message(int http_status, std::string_view body) {
  std::string error_text;
  if (Result<GeminiError> e = read_gemini_error(body)) {
    const GeminiErrorDetail& d = e->error;
    // The code inside the body takes precedence over the HTTP status, which still appears in the
    // outer message.
    error_text = fmt::format("{} {}: {}", d.code ? *d.code : http_status, d.status.value_or(""), d.message);
  } else {
    error_text = fmt::format("non-JSON provider error body ({} chars)", count_characters(body));
  }
  return fmt::format("Interactions API error ({}): {}", net::status_text(http_status), error_text);
}

}  // namespace orlix::ai
