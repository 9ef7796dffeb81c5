// CloudClient, the one client of the application's backend: its base URL, the total timeout of its requests
// and one shared HTTP client. Every backend call of the core goes through it; the user's access token comes
// from the session store and is passed in (the client never reads the store).
//   auto client = cloud::CloudClient::from_environment(http);
//   auto minted = client.mint_token(access_token, "format", std::nullopt, stop);
//   if (!minted) return minted.error();           // CloudError, display text for the user
//   client.websocket_url("/api/cloud/transcribe/live");
// Calls block until the reply is read, the timeout passes or `stop` fires: run them on the blocking pool.
// Waits between attempts sleep on the client's SteadyClock, so tests move time by hand; a stop ends a wait or
// a request at once with Network "Cancelled". Immutable after construction; safe from any thread.
//
// The AI and transcription calls take a validator: a check run before every step that would send or deliver
// data, giving AccountChanged or PrivacyChanged when the account or the privacy settings moved since the
// caller's work began. Its error ends the call without a retry.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "cloud/cloud_error.h"
#include "orlix/core/expected.h"
#include "orlix/core/steady_clock.h"
#include "orlix/net/http_client.h"

namespace orlix::contracts {
class AccountSession;
}

namespace orlix::cloud {

struct MintTokenResponse;
struct CloudAskResult;
struct CloudExtractResult;
struct CloudFormatResult;
struct CloudTranscription;
class PreparedCloudUploadAsset;

// Nothing while the caller's work may go on; AccountChanged or PrivacyChanged otherwise.
using CloudValidator = std::function<std::optional<CloudError>()>;

struct CloudAskRequest {
  std::string question;
  std::string notes_context;
  std::string profile;
  std::optional<std::string> response_format;  // "task_actions", "recent_briefing", ...; left out when absent
  std::optional<std::uint8_t> briefing_days;   // left out when absent
};

struct CloudExtractRequest {
  std::string text;
  std::optional<std::string> mode;            // "general" when absent
  std::optional<std::string> reference_date;  // "YYYY-MM-DD"; null when absent
  std::optional<std::string> content_type_hint;
  std::optional<std::string> meeting_template;
};

// The focused application and its content, as the formatting request describes them.
struct CloudFormatContext {
  std::optional<std::string> app;
  std::optional<std::string> bundle_id;
  std::optional<std::string> window_title;
  std::optional<std::string> web_url;
  std::optional<std::string> target_hint;
  std::optional<std::string> clipboard;
  std::optional<std::string> selection;
};

struct CloudFormatRequest {
  std::string text;
  CloudFormatContext context;
  std::optional<std::string> mode;
  std::optional<std::vector<std::string>> rules;
  std::optional<std::string> tone;
  std::optional<std::string> custom;
};

struct CloudTranscribeRequest {
  std::filesystem::path audio_path;
  std::optional<std::uint64_t> duration_ms;
  std::optional<std::string> language;                 // the "language" field, sent whenever given (even empty)
  std::optional<std::vector<std::string>> vocabulary;  // the "vocabulary" field as a JSON array, whenever given
};

// The estimate given to the token endpoint for a transcription: whole seconds, rounded up.
std::optional<std::uint64_t> transcription_estimated_seconds(std::optional<std::uint64_t> duration_ms);
// The request timeout of a transcription upload: 90 s plus 4 s a whole minute, at most 900 s.
std::chrono::seconds transcription_request_timeout(std::optional<std::uint64_t> duration_ms);
// The content type of an upload by its file extension (ASCII case ignored); empty for an unknown one.
std::string_view upload_content_type(const std::filesystem::path& path);
// True when a 503 body says that the same transcription (or formatting) request is still being processed.
bool is_duplicate_in_progress_response(std::string_view body);
bool is_duplicate_format_in_progress_response(std::string_view body);

inline constexpr std::chrono::seconds kDefaultCloudTimeout{130};
inline constexpr std::chrono::seconds kMinCloudTimeout{15};
inline constexpr std::chrono::seconds kMaxCloudTimeout{240};

// The backend base URL: ORLIX_BACKEND_URL unchanged when set and valid UTF-8 (empty stays empty), else the
// built-in https address of this build.
std::string backend_base_url_from_environment();
// The built-in backend address of this build.
std::string_view default_backend_base_url();

// The total timeout from the text of ORLIX_CLOUD_HTTP_TIMEOUT_SECS: 130 s when absent, not valid UTF-8 or
// not an unsigned decimal ("+" and digits only, no overflow), else the value clamped to 15..240 s.
std::chrono::seconds parse_cloud_http_timeout(std::optional<std::string_view> value);
std::chrono::seconds cloud_http_timeout_from_environment();

class CloudClient {
 public:
  // `clock` times the waits between attempts; null: the system's monotonic clock. It must outlive the client.
  CloudClient(std::string base_url, std::chrono::seconds timeout, std::shared_ptr<net::HttpClient> http,
              time::SteadyClock* clock = nullptr);
  // The base URL and timeout from the environment.
  static CloudClient from_environment(std::shared_ptr<net::HttpClient> http, time::SteadyClock* clock = nullptr);

  const std::string& base_url() const { return base_url_; }
  std::chrono::seconds timeout() const { return timeout_; }
  time::SteadyClock& clock() const { return *clock_; }
  const std::shared_ptr<net::HttpClient>& http() const { return http_; }

  // Exchanges the user's access token for a short-lived operation token ("format" or "transcription").
  // Never retries: SessionExpired on 401, ServiceUnavailable with the body on 503, Server "HTTP {code}:
  // {body}" on any other status but 200, Server with the reader's text for an unreadable 200 body, Network
  // when no reply arrives.
  Expected<MintTokenResponse, CloudError> mint_token(std::string_view access_token, std::string_view operation,
                                                     std::optional<std::uint64_t> estimated_seconds,
                                                     std::stop_token stop = {}) const;

  // Sends `request` with "Authorization: Bearer {token}" and the client's timeout unless `timeout`
  // overrides it for this request. The token never goes over plain http to a host outside this machine: such a request fails with
  // Network before any connection is made. A transport failure is Network with the HTTP client's text.
  Expected<net::HttpResponse, CloudError> send_authorized(
      net::HttpRequest request, std::string_view token, std::stop_token stop = {},
      std::optional<std::chrono::milliseconds> timeout = std::nullopt) const;

  // The base URL without trailing "/", its scheme https/http turned into wss/ws, followed by `path`.
  std::string websocket_url(std::string_view path) const;

  // Ask: "/api/cloud/ask", then "/api/v1/cloud/ask" after a 404, with one idempotency key (the given one or a
  // new one) for every attempt and path. Up to 6 attempts, waiting 500 ms x the attempt number, after a
  // transport failure, 409, 503 or an unreadable 200; a fresh operation token each attempt. The account guard
  // runs before every attempt, every path and the return of a result.
  Expected<CloudAskResult, CloudError> send_ask_request(const CloudAskRequest& request,
                                                        const contracts::AccountSession& session,
                                                        std::string_view expected_owner_key,
                                                        std::uint64_t expected_generation,
                                                        std::string_view access_token,
                                                        std::optional<std::string> idempotency_key = std::nullopt,
                                                        std::stop_token stop = {}) const;

  // Extraction: "/api/cloud/extract" below the base URL without trailing "/", then "/api/v1/cloud/extract"
  // after a 404; 240 s a request; never retried (409: "Extraction request is already processing.").
  Expected<CloudExtractResult, CloudError> extract_with_mode_at_date_validated(
      std::string_view access_token, const CloudExtractRequest& request, const CloudValidator& validator,
      std::stop_token stop = {}) const;

  // Formatting: "/api/cloud/format"; up to 5 ordinary attempts (waits 450 x a ms, at most 2000) and up to 6
  // more for a duplicate still in progress (waits 700 x min(a, 6) ms).
  Expected<CloudFormatResult, CloudError> format_with_validator(const CloudFormatRequest& request,
                                                                std::string_view access_token,
                                                                const CloudValidator& validator,
                                                                std::stop_token stop = {}) const;

  // Batch transcription of one audio file: prepared for upload (a long WAV becomes a temporary Ogg Opus
  // copy, removed when the call ends however it ends), then sent as a multipart form whose "audio" part is
  // streamed from disk; the event-stream reply is read by parse_sse_transcription. Up to 4 ordinary retries
  // (waits 500 x n ms, at most 2500) and 8 for a duplicate still in progress (900 x n ms, at most 5000).
  Expected<CloudTranscription, CloudError> transcribe_with_validator(const CloudTranscribeRequest& request,
                                                                     std::string_view access_token,
                                                                     const CloudValidator& validator,
                                                                     std::stop_token stop = {}) const;

  // The file to upload for `audio_path`: the source itself, or a private Ogg Opus copy of a long WAV when the
  // backend is not on this machine by name. A failed transcode falls back to the source, unless the source
  // is above 95 MiB. A stop ends the transcode and removes the copy.
  Expected<PreparedCloudUploadAsset, CloudError> prepare_transcribe_upload_asset(
      const std::filesystem::path& audio_path, std::uint64_t size_bytes, std::optional<std::uint64_t> duration_ms,
      std::stop_token stop = {}) const;

 private:
  std::string base_url_;
  std::chrono::seconds timeout_;
  std::shared_ptr<net::HttpClient> http_;
  time::SteadyClock* clock_;
};

// Nothing while `session` still has `expected_owner_key` and `expected_generation`; AccountChanged otherwise
// (a sign-out and sign-in to the same account moves the generation, and counts as a change).
std::optional<CloudError> ensure_account_unchanged(const contracts::AccountSession& session,
                                                   std::string_view expected_owner_key,
                                                   std::uint64_t expected_generation);

}  // namespace orlix::cloud
