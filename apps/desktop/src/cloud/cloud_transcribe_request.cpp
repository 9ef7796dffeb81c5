// Cloud batch transcription: one finished audio file uploaded whole as a multipart form, answered with an
// event stream that carries the final transcript.
#include <algorithm>

#include "cloud/cloud_client.h"
#include "cloud/cloud_request_support.h"
#include "cloud/cloud_transcription.h"
#include "cloud/cloud_upload_asset.h"
#include "cloud/mint_token_response.h"
#include "cloud/retried_cloud_call.h"
#include "orlix/core/utf8.h"
#include "orlix/json/writer.h"

namespace orlix::cloud {
namespace {

// Replies that report a duplicate still in progress have their own wait settings and a limit of 8
// retries, apart from ordinary failures.
constexpr CloudRetryPolicy kTranscriptionRetries{.operation = "transcription",
                                                 .ordinary = {.step_ms = 500, .cap_ms = 2500},
                                                 .duplicate = {.step_ms = 900, .cap_ms = 5000},
                                                 .max_duplicate_retries = 8,
                                                 .is_duplicate_in_progress = is_duplicate_in_progress_response,
                                                 .duplicate_request = "Duplicate request"};

// The form carries the list as one text value, a JSON array without spaces; an empty list gives
// "[]".
std::string string_list_json(const std::vector<std::string>& items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ',';
    json::write_string(out, items[i]);
  }
  out += ']';
  return out;
}

}  // namespace

std::optional<std::uint64_t> transcription_estimated_seconds(std::optional<std::uint64_t> duration_ms) {
  if (!duration_ms) return std::nullopt;
  // Rounds up to whole seconds: 1500 ms gives 1 + 1 = 2, 2000 ms gives 2. Testing the remainder,
  // rather than adding 999 first, cannot overflow for a huge duration.
  return *duration_ms / 1000 + (*duration_ms % 1000 != 0 ? 1 : 0);
}

std::chrono::seconds transcription_request_timeout(std::optional<std::uint64_t> duration_ms) {
  if (!duration_ms) return std::chrono::seconds(90);
  const std::uint64_t minutes = *duration_ms / 60'000;
  // Adds 4 seconds per whole minute to a base of 90: 10 minutes give 130, 202 minutes give 898.
  // From 203 minutes on, the cap of 900 is taken before multiplying, so 4 * minutes cannot
  // overflow.
  const std::uint64_t seconds = minutes > (900 - 90) / 4 ? 900 : 90 + 4 * minutes;
  return std::chrono::seconds(std::min<std::uint64_t>(seconds, 900));
}

std::string_view upload_content_type(const std::filesystem::path& path) {
  std::string extension = path.extension().string();
  // The path library keeps the dot, so "talk.WAV" arrives as ".WAV" and becomes "wav" before the
  // lookup.
  if (extension.starts_with('.')) extension.erase(0, 1);
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
      {"wav", "audio/wav"},  {"mp3", "audio/mpeg"}, {"m4a", "audio/mp4"},        {"mp4", "video/mp4"},
      {"ogg", "audio/ogg"},  {"opus", "audio/ogg"}, {"mov", "video/quicktime"}, {"webm", "audio/webm"},
  };
  for (const auto& [ext, type] : kTypes) {
    if (extension == ext) return type;
  }
  // An extension outside the table, or none, gives an empty type rather than a guess.
  return {};
}

// Serves as the retry policy's test for duplicates. The phrases stay lowercase because
// body_mentions lowers the body alone.
bool is_duplicate_in_progress_response(std::string_view body) {
  return body_mentions(body,
                       {"duplicate request is still processing", "duplicate transcription request still in progress"});
}

// Prepares the file once, then loops: wait, mint a token, check the file, post it. The validator
// runs again after each slow step, and its error ends the call at once, so a refusal that comes up
// midway stops the upload before the audio is sent.
Expected<CloudTranscription, CloudError> CloudClient::transcribe_with_validator(const CloudTranscribeRequest& request,
                                                                               std::string_view access_token,
                                                                               const CloudValidator& validator,
                                                                               std::stop_token stop) const {
  if (auto refused = validator()) return *refused;
  // Made once, outside the loop: each attempt sends the same key, which is what lets a server
  // recognise a repeated upload as the same request.
  const std::string key = new_idempotency_key();
  std::error_code ec;
  const auto size = std::filesystem::file_size(request.audio_path, ec);
  if (ec) return CloudError::network("Failed to stat audio: " + ec.message());
  // The asset must outlive the loop, since each attempt uploads from its path. Its destructor
  // removes a temporary copy on whichever return is taken.
  auto asset = prepare_transcribe_upload_asset(request.audio_path, size, request.duration_ms, stop);
  if (!asset) return asset.error();
  if (auto refused = validator()) return *refused;

  const auto timeout = std::chrono::duration_cast<std::chrono::milliseconds>(
      transcription_request_timeout(request.duration_ms));
  RetriedCloudCall call(kTranscriptionRetries, *clock_, stop);
  std::optional<std::string> operation_token;

  for (;;) {
    // Each retry drops the earlier token and mints a new one, while the idempotency key stays.
    if (call.is_retry()) operation_token.reset();
    if (!call.wait_before_attempt()) return cancelled_call();
    if (auto refused = validator()) return *refused;

    if (!operation_token) {
      auto minted = mint_token(access_token, "transcription", transcription_estimated_seconds(request.duration_ms),
                               stop);
      if (!minted) {
        // An expired session or a stop ends the call here. Other mint failures go through the same
        // retry state as failed uploads, so the two draw on it together.
        if (minted.error().kind() == CloudError::Kind::SessionExpired || stop.stop_requested()) {
          return minted.error();
        }
        // An error from retry_or_fail is final; an empty result means another round.
        if (auto final_error = call.retry_or_fail(minted.error())) return *final_error;
        continue;
      }
      if (auto refused = validator()) return *refused;
      operation_token = std::move(minted->token);
    }

    // Measured on each attempt, because the form states this size and the file could have changed
    // during a wait.
    const auto upload_size = std::filesystem::file_size(asset->path(), ec);
    if (ec) return CloudError::network("Failed to stat audio: " + ec.message());
    // Opening and closing the file finds an unreadable one before a request is built. That failure
    // returns at once, without a retry.
    if (std::FILE* probe = std::fopen(asset->path().c_str(), "rbe")) {
      std::fclose(probe);
    } else {
      return CloudError::network("Failed to open audio: " +
                                 std::error_code(errno, std::generic_category()).message());
    }

    net::HttpRequest post{.method = net::HttpMethod::Post, .url = base_url_ + "/api/cloud/transcribe",
                          .headers = {{"X-Idempotency-Key", key}}};
    // A file name may hold bytes that are not UTF-8; they are replaced before the name goes into
    // the form.
    const std::string file_name =
        asset->path().has_filename() ? text::utf8::replace_invalid(asset->path().filename().string()) : "audio.wav";
    post.form.push_back({.name = "audio",
                         .file = asset->path(),
                         .file_size = upload_size,
                         .file_name = file_name.empty() ? "audio.wav" : file_name,
                         .content_type = std::string(upload_content_type(asset->path()))});
    if (request.language) post.form.push_back({.name = "language", .value = *request.language});
    if (request.vocabulary) post.form.push_back({.name = "vocabulary", .value = string_list_json(*request.vocabulary)});
    if (auto refused = validator()) return *refused;

    auto response = send_authorized(std::move(post), *operation_token, stop, timeout);
    if (!response) {
      // After a stop the send error is returned as it is, with no further attempt.
      if (stop.stop_requested()) return response.error();
      if (auto final_error = call.retry_or_fail(response.error())) return *final_error;
      continue;
    }
    // Whatever the parser returns is final: a 200 reply that carries an error event, such as no
    // speech, is not retried.
    if (response->status == 200) return parse_sse_transcription(response->body);
    if (auto final_error = call.refused_reply(response->status, response->body)) return *final_error;
  }
}

}  // namespace orlix::cloud
