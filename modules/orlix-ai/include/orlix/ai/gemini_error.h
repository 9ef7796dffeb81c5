// The body of a failed reply of the language model's Interactions API (HTTP status outside 200-299), and the
// error text that the client reports for it.
//   std::string m = ai::interactions_error_message(429, body);
//   // "Interactions API error (429 Too Many Requests): 429 RESOURCE_EXHAUSTED: Quota exceeded"
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "orlix/core/result.h"
#include "orlix/json/record.h"

namespace orlix::ai {

// The provider's description of the failure; its other members (such as a details array) are skipped.
struct GeminiErrorDetail {
  std::string message;
  std::optional<std::int32_t> code;
  std::optional<std::string> status;  // the provider's status word, e.g. "RESOURCE_EXHAUSTED"
};

struct GeminiError {
  GeminiErrorDetail error;
};

// Reads an error body. Fails with the serialization error of the first reading failure.
Result<GeminiError> read_gemini_error(std::string_view body);

// "Interactions API error ({http_status} {reason phrase}): {code} {status}: {message}", where the code is the
// detail's or else the HTTP status and the status is the detail's or else empty. A body that does not read as
// an error gives "non-JSON provider error body ({n} chars)" after the colon instead, n counted in characters,
// not bytes.
std::string interactions_error_message(int http_status, std::string_view body);

}  // namespace orlix::ai

namespace orlix::json {

template <>
struct Record<ai::GeminiErrorDetail> {
  using T = ai::GeminiErrorDetail;
  static constexpr std::string_view name = "GeminiErrorDetail";
  static constexpr auto fields = std::tuple{
      required("message", &T::message),
      optional("code", &T::code),
      optional("status", &T::status),
  };
};

template <>
struct Record<ai::GeminiError> {
  using T = ai::GeminiError;
  static constexpr std::string_view name = "GeminiError";
  static constexpr auto fields = std::tuple{required("error", &T::error)};
};

}  // namespace orlix::json
