/*
 * Pins how a failed sync reply becomes an error that can be shown. Three steps are tested apart:
 * reading the retry delay from a header text, pulling a code and message out of a body, and
 * choosing an error from the status, a delay and the body. A last test fixes the code and display
 * text of the error values themselves. Input that cannot be used does not fail a call in these
 * cases; it falls back to a default delay, a default message or no code.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "orlix/sync/sync_reply_errors.h"

namespace orlix::sync::api {
namespace {

using Kind = SyncApiError::Kind;

TEST(SyncRetryAfter, SecondsOrTheDefault) {
  struct Case {
    const char* name;
    std::optional<std::string_view> header;
    std::uint64_t seconds;
  };
  // Spaces and tabs around the text are dropped and one plus sign is allowed; the number is then
  // held between 1 and 3600. 18446744073709551615 still fits 64 bits and is capped to 3600, while
  // one more overflows and counts as unreadable, giving the default 60.
  const Case cases[] = {
      {"absent", std::nullopt, 60},       {"zero_is_one", "0", 1},          {"plain", "30", 30},
      {"plus_sign", "+30", 30},           {"day_is_capped", "86400", 3600}, {"cap_itself", "3600", 3600},
      {"trailing_space", "30 ", 30},      {"negative", "-5", 60},           {"fraction", "1.5", 60},
      {"white_space_around", " \t+30\t ", 30},                            {"white_space_alone", " \t", 60},
      {"space_after_sign", "+ 30", 60},
      {"http_date", "Wed, 21 Oct 2026 07:28:00 GMT", 60},                   {"two_signs", "++3", 60},
      {"sign_alone", "+", 60},            {"empty", "", 60},                {"tab_inside", "3\t0", 60},
      {"overflow", "18446744073709551616", 60},                             {"u64_max_is_capped", "18446744073709551615", 3600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(retry_after_seconds(c.header), c.seconds);
  }
}

TEST(SyncErrorBody, OnlyTheServicesCodeAndMessageSurvive) {
  const std::string code80(80, 'c');
  const std::string code81(81, 'c');
  // Valid JSON of 1124 characters: 22 before the padding, 1100 of padding and 2 after it. Cutting
  // it at 1024 leaves the pad string open, so parsing fails and even the early message is lost.
  const std::string long_body = R"({"message":"m","pad":")" + std::string(1'100, 'x') + R"("})";
  struct Case {
    const char* name;
    std::optional<std::string> text;
    SafeErrorBody expected;
  };
  // Code and message are judged apart, so a bad one leaves the other standing. A code over 80
  // characters is dropped, not shortened. A message of blanks alone counts as none, but one with
  // text keeps its outer spaces.
  const Case cases[] = {
      {"no_body", std::nullopt, {"request rejected", std::nullopt}},
      {"not_json", "<html>oops</html>", {"request rejected", std::nullopt}},
      {"array", R"(["x"])", {"request rejected", std::nullopt}},
      {"code_and_message", R"({"error":"sync_device_revoked","message":"  Device gone "})",
       {"  Device gone ", "sync_device_revoked"}},
      {"code_of_80_characters", R"({"error":")" + code80 + R"("})", {"request rejected", code80}},
      {"code_of_81_characters", R"({"error":")" + code81 + R"("})", {"request rejected", std::nullopt}},
      {"code_as_number", R"({"error":7,"message":"m"})", {"m", std::nullopt}},
      {"blank_code", R"({"error":" \t","message":"m"})", {"m", std::nullopt}},
      {"blank_message", R"({"error":"e","message":"   "})", {"request rejected", "e"}},
      {"nested_message_ignored", R"({"detail":{"message":"inner"}})", {"request rejected", std::nullopt}},
      {"text_cut_at_1024_characters", long_body, {"request rejected", std::nullopt}},
      {"text_then_garbage", R"({"message":"m"} x)", {"request rejected", std::nullopt}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<std::string_view> text;
    // An absent body stays distinct from an empty one; the view borrows from the case table, which
    // outlives the call.
    if (c.text) text = *c.text;
    EXPECT_EQ(safe_error_response(text), c.expected);
  }
}

TEST(SyncErrorStatus, StatusCodeAndMessageDecide) {
  struct Case {
    const char* name;
    int status;
    std::optional<std::string_view> body;
    std::string display;
  };
  // On 403 a code must match exactly, so one in capitals misses, while words in the message match
  // in any case. Recovery needs both of its words: "recovery pending" alone stays the general
  // refusal. A 409 that matches nothing shows the message with its own capitals. 401 ignores the
  // body, and so do the statuses reported as temporarily unavailable, such as 503.
  const Case cases[] = {
      {"unauthorised", 401, R"({"message":"expired"})", "authentication expired"},
      {"unauthorised_without_body", 401, std::nullopt, "authentication expired"},
      {"forbidden_by_code", 403, R"({"error":"sync_device_revoked"})", "this sync device has been revoked"},
      {"forbidden_code_in_capitals_uses_words", 403, R"({"error":"SYNC_DEVICE_REVOKED","message":"nope"})",
       "this device is not allowed to sync"},
      {"forbidden_recovery_code", 403, R"({"error":"sync_recovery_required"})", "this sync device requires recovery"},
      {"forbidden_unregistered_code", 403, R"({"error":"sync_device_unregistered"})",
       "this sync device is not registered"},
      {"revoked_in_capitals", 403, R"({"message":"Device REVOKED by owner"})", "this sync device has been revoked"},
      {"required_before_recovery", 403, R"({"message":"Required: RECOVERY of keys"})",
       "this sync device requires recovery"},
      {"recovery_without_required", 403, R"({"message":"recovery pending"})", "this device is not allowed to sync"},
      {"registered_again", 403, R"({"message":"device must be registered again"})",
       "this sync device is not registered"},
      {"not_registered", 403, R"({"message":"Device not registered"})", "this sync device is not registered"},
      {"forbidden_empty_body", 403, "", "this device is not allowed to sync"},
      {"forbidden_not_json", 403, "forbidden", "this device is not allowed to sync"},
      {"conflict_by_code", 409, R"({"error":"sync_recovery_code_mismatch","message":"x"})",
       "the recovery code does not match this encrypted realm"},
      {"conflict_by_message", 409, R"({"message":"The Recovery Key Does Not Match"})",
       "the recovery code does not match this encrypted realm"},
      {"other_conflict_keeps_the_message", 409, R"({"message":"Revision Moved"})",
       "sync request conflicted: Revision Moved"},
      {"conflict_without_message", 409, "", "sync request conflicted: request rejected"},
      {"rate_limited", 429, std::nullopt, "encrypted sync is rate limited; retry after 17 seconds"},
      {"bad_request_message", 400, R"({"message":"Cursor  out of range"})",
       "sync request was rejected: Cursor  out of range"},
      {"bad_request_not_json", 400, "nope", "sync request was rejected: request rejected"},
      {"not_found", 404, R"({"message":"gone"})", "sync request was rejected: gone"},
      {"gone", 410, std::nullopt, "sync request was rejected: request rejected"},
      {"too_large", 413, R"({"message":"big"})", "sync request was rejected: big"},
      {"unavailable", 503, R"({"message":"down"})", "encrypted sync is temporarily unavailable"},
      {"bad_gateway", 502, std::nullopt, "encrypted sync is temporarily unavailable"},
      {"gateway_timeout", 504, std::nullopt, "encrypted sync is temporarily unavailable"},
      {"redirect", 302, std::nullopt, "encrypted sync is temporarily unavailable"},
      {"invalid_utf8_is_no_body", 400, "{\"message\":\"\xff\"}", "sync request was rejected: request rejected"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // 17 is the retry delay handed over for every row; it shows only in the text for 429.
    EXPECT_EQ(error_for_status(c.status, 17, c.body).to_string(), c.display);
  }
}

TEST(SyncApiErrorText, CodesAndDisplayTexts) {
  struct Case {
    SyncApiError error;
    std::string_view code;
    std::string display;
  };
  // The four network kinds share the code "offline", so only the display text tells them apart. A
  // caller that branches on code() cannot see whether a request timed out.
  const Case cases[] = {
      {SyncApiError(Kind::AuthenticationExpired), "session_expired", "authentication expired"},
      {SyncApiError(Kind::DeviceNotRegistered), "device_unregistered", "this sync device is not registered"},
      {SyncApiError(Kind::TemporarilyUnavailable), "service_unavailable", "encrypted sync is temporarily unavailable"},
      {SyncApiError::rate_limited(60), "rate_limited", "encrypted sync is rate limited; retry after 60 seconds"},
      {SyncApiError::conflict("c"), "server_conflict", "sync request conflicted: c"},
      {SyncApiError::rejected("r"), "request_rejected", "sync request was rejected: r"},
      {SyncApiError::network(NetworkErrorKind::Timeout), "offline", "sync network error: timeout"},
      {SyncApiError::network(NetworkErrorKind::Offline), "offline", "sync network error: offline"},
      {SyncApiError::network(NetworkErrorKind::Transport), "offline", "sync network error: transport"},
      {SyncApiError::network(NetworkErrorKind::GivenUp), "offline", "sync network error: given_up"},
      {SyncApiError(Kind::InvalidResponse), "invalid_response", "invalid sync response"},
  };
  for (const Case& c : cases) {
    // Rows have no name, and display differs in each of them, unlike code.
    SCOPED_TRACE(c.display);
    EXPECT_EQ(c.error.code(), c.code);
    EXPECT_EQ(c.error.to_string(), c.display);
  }
}

}  // namespace
}  // namespace orlix::sync::api
