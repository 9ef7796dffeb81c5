/*
 * Turns a failed HTTP reply into a SyncApiError. error_for_status() drives it: the body is reduced
 * to a short code and message by safe_error_response(), then the status picks the kind, with 403
 * and 409 refined by that code and message. retry_after_seconds() reads the header value
 * separately, and its result is passed in by the caller. Input that cannot be read leads to
 * defaults instead of a failure.
 */
#include "orlix/sync/sync_reply_errors.h"

#include <limits>

#include <nlohmann/json.hpp>

#include "orlix/core/ascii_case.h"
#include "orlix/core/utf8.h"
#include "orlix/core/white_space.h"
#include "orlix/json/convert.h"

namespace orlix::sync::api {
namespace {

constexpr std::string_view kRequestRejected = "request rejected";
constexpr std::size_t kErrorTextWindow = 1'024;  // characters of the error body that are looked at
constexpr std::size_t kMaxCodeChars = 80;
constexpr std::uint64_t kDefaultRetryAfter = 60;
constexpr std::uint64_t kMaxRetryAfter = 3'600;

// Nothing was cut off exactly when the prefix of `count` characters is as long as the whole text.
bool fits_chars(std::string_view text, std::size_t count) {
  return text::utf8::first_chars(text, count).size() == text.size();
}

// The member `key` of `object` when it is a string that is not blank.
std::optional<std::string> present_text(const json::Value& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  const auto& text = it->get_ref<const std::string&>();
  if (text::is_blank(text)) return std::nullopt;
  return text;
}

bool contains(std::string_view haystack, std::string_view needle) {
  return haystack.find(needle) != std::string_view::npos;
}

}  // namespace

// The result always has a message: "request rejected" stands in when the body is absent, is not a
// JSON object, or has no usable "message". An object that runs past the window loses its closing
// brace, no longer parses, and gets the defaults too.
SafeErrorBody safe_error_response(std::optional<std::string_view> text) {
  SafeErrorBody body{std::string(kRequestRejected), std::nullopt};
  Result<json::Value> parsed = json::parse_value(text::utf8::first_chars(text.value_or(""), kErrorTextWindow));
  if (!parsed || !parsed->is_object()) return body;
  // A code of more than 80 characters is dropped, but the message is still read.
  if (auto code = present_text(*parsed, "error"); code && fits_chars(*code, kMaxCodeChars)) body.code = std::move(code);
  if (auto message = present_text(*parsed, "message")) body.message = std::move(*message);
  return body;
}

// Accepts whole seconds and returns 1 to 3600: " +15 " gives 15, "0" gives 1 and "7200" gives
// 3600. Anything else, such as a date or "-5", gives 60.
std::uint64_t retry_after_seconds(std::optional<std::string_view> header_value) {
  if (!header_value) return kDefaultRetryAfter;
  // The optional white space around a field value is no part of it.
  std::string_view digits = *header_value;
  const auto first = digits.find_first_not_of(" \t");
  if (first == std::string_view::npos) return kDefaultRetryAfter;
  digits = digits.substr(first, digits.find_last_not_of(" \t") - first + 1);
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return kDefaultRetryAfter;
  std::uint64_t seconds = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return kDefaultRetryAfter;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, so the sum cannot wrap. A number too large for 64 bits therefore
    // gives the default 60, not the cap of 3600.
    if (seconds > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return kDefaultRetryAfter;
    seconds = seconds * 10 + digit;
  }
  if (seconds == 0) return 1;
  return seconds > kMaxRetryAfter ? kMaxRetryAfter : seconds;
}

// An exact code decides first; the words of the message count only when the code is absent or
// unknown. The default message contains none of these words and so ends as DeviceForbidden.
SyncApiError classify_forbidden(const std::optional<std::string>& code, std::string_view message) {
  using Kind = SyncApiError::Kind;
  if (code == "sync_device_revoked") return SyncApiError(Kind::DeviceRevoked);
  if (code == "sync_recovery_required") return SyncApiError(Kind::RecoveryRequired);
  if (code == "sync_device_unregistered") return SyncApiError(Kind::DeviceNotRegistered);
  const std::string words = text::to_ascii_lowercase(text::trim_white_space(message));
  if (words.empty()) return SyncApiError(Kind::DeviceForbidden);
  // Tested before the recovery words, so a message with both "revoked" and "recovery required"
  // means DeviceRevoked.
  if (contains(words, "revoked")) return SyncApiError(Kind::DeviceRevoked);
  if (contains(words, "recovery") && contains(words, "required")) return SyncApiError(Kind::RecoveryRequired);
  if (contains(words, "not registered") || contains(words, "registered again")) {
    return SyncApiError(Kind::DeviceNotRegistered);
  }
  return SyncApiError(Kind::DeviceForbidden);
}

SyncApiError classify_conflict(const std::optional<std::string>& code, std::string message) {
  if (code == "sync_recovery_code_mismatch") return SyncApiError(SyncApiError::Kind::RecoveryCodeMismatch);
  // Only a lower-case copy is searched; the conflict keeps the message as it was written.
  if (contains(text::to_ascii_lowercase(message), "recovery key does not match")) {
    return SyncApiError(SyncApiError::Kind::RecoveryCodeMismatch);
  }
  return SyncApiError::conflict(std::move(message));
}

SyncApiError error_for_status(int status, std::uint64_t retry_after, std::optional<std::string_view> error_body) {
  // A body that is not valid UTF-8 is treated as absent before any text function sees it.
  if (error_body && !text::utf8::is_valid(*error_body)) error_body.reset();
  SafeErrorBody body = safe_error_response(error_body);
  switch (status) {
    case 401: return SyncApiError(SyncApiError::Kind::AuthenticationExpired);
    case 403: return classify_forbidden(body.code, body.message);
    case 409: return classify_conflict(body.code, std::move(body.message));
    case 429: return SyncApiError::rate_limited(retry_after);
    case 503: return SyncApiError(SyncApiError::Kind::TemporarilyUnavailable);
    default: break;
  }
  // Other 4xx replies are rejections, so 404 keeps its message. Everything left, such as 500 or an
  // unexpected 302, counts as temporarily unavailable.
  if (status >= 400 && status <= 499) return SyncApiError::rejected(std::move(body.message));
  return SyncApiError(SyncApiError::Kind::TemporarilyUnavailable);
}

}  // namespace orlix::sync::api
