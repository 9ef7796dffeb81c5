// Hand-made, unsigned session tokens for the sign-in tests: base64url parts without padding and a fixed
// signature part. The wall clock of the tests stands at kNow (seconds since the epoch).
#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "orlix/core/base64.h"
#include "orlix/core/testing/manual_clock.h"

namespace orlix::auth::testing {

inline constexpr std::int64_t kNow = 1'700'000'000;

inline time::testing::ManualClock clock_at_now() {
  return time::testing::ManualClock(time::Timestamp{std::chrono::seconds(kNow)});
}

inline std::string base64url(std::string_view text) {
  std::string encoded =
      base64::encode(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  while (!encoded.empty() && encoded.back() == '=') encoded.pop_back();
  for (char& c : encoded) {
    if (c == '+') c = '-';
    if (c == '/') c = '_';
  }
  return encoded;
}

inline std::string jwt(std::string_view header_json, std::string_view payload_json) {
  return base64url(header_json) + "." + base64url(payload_json) + ".c2lnbmF0dXJl";
}

inline constexpr std::string_view kRs256Header = R"({"alg":"RS256","kid":"key-1","typ":"JWT"})";

// A backend-compatible token of `subject` in session `sid`, expiring `ttl` seconds after kNow.
inline std::string session_token(std::string_view subject, std::string_view sid, std::int64_t ttl = 3600,
                                 std::string_view issuer = "https://clerk.example") {
  return jwt(kRs256Header, "{\"iss\":\"" + std::string(issuer) + "\",\"sub\":\"" + std::string(subject) +
                               "\",\"sid\":\"" + std::string(sid) + "\",\"exp\":" + std::to_string(kNow + ttl) + "}");
}

// A token of `subject` in session `sid` that expires an hour after the real wall clock: for the orlix-cli sessions,
// which run on it.
inline std::string session_token_for_an_hour(std::string_view subject = "user_1", std::string_view sid = "sess_1") {
  const auto now =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  return session_token(subject, sid, now + 3600 - kNow);
}

}  // namespace orlix::auth::testing
