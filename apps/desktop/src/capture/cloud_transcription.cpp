#include "capture/cloud_transcription.h"

#include <atomic>
#include <thread>

#include <fmt/format.h>

#include "auth_store/auth_store.h"
#include "cloud/cloud_upload_asset.h"

namespace orlix::capture {
namespace {

// Runs `run` with a stop token that fires when `outer` does or when `deadline` passes on `clock`; tells which.
template <class F>
auto run_with_deadline(time::SteadyClock& clock, time::SteadyClock::time_point deadline, std::stop_token outer,
                       bool& timed_out, F&& run) {
  std::stop_source run_stop;
  std::stop_callback forward(outer, [&run_stop] { run_stop.request_stop(); });
  std::atomic<bool> expired{false};
  std::jthread watcher([&](std::stop_token done) {
    if (clock.sleep_until(deadline, done) && !done.stop_requested()) {
      expired = true;
      run_stop.request_stop();
    }
  });
  auto result = run(run_stop.get_token());
  watcher.request_stop();
  watcher.join();
  timed_out = expired.load();
  return result;
}

using Reason = TranscriptionFailureReason;
using Transcribed = Expected<cloud::CloudTranscription, TranscriptionFailure>;
// The failure that ends the run, or nothing when it may go on.
using Guard = std::optional<TranscriptionFailure>;

TranscriptionFailure failed(std::string text) { return TranscriptionFailure{Reason::Failed, std::move(text)}; }
TranscriptionFailure privacy_changed() {
  return TranscriptionFailure{Reason::PrivacyChanged, std::string(app::kPrivacyChangedWhileProcessing)};
}

// One cloud transcription: the guards that end it, the caller's token it keeps up to date, and its uploads.
class CloudTranscriptionRun {
 public:
  CloudTranscriptionRun(const app::TranscriptionRuntime& runtime, std::string& access_token,
                        std::uint64_t duration_ms, std::stop_token stop)
      : runtime_(runtime),
        store_(*runtime.auth_store),
        access_token_(access_token),
        duration_ms_(duration_ms),
        stop_(std::move(stop)) {}

  Guard privacy_check() const {
    if (runtime_.privacy_changed()) return privacy_changed();
    return std::nullopt;
  }
  Guard owner_check() const {
    auto changed = app::ensure_runtime_auth_owner_unchanged(runtime_, runtime_.owner_key);
    if (!changed) return std::nullopt;
    return TranscriptionFailure{Reason::AccountChanged, std::move(*changed)};
  }

  // The file to upload; a transcoded copy lives as long as what this returns.
  Expected<cloud::PreparedCloudUploadAsset, TranscriptionFailure> prepare_upload(
      const std::filesystem::path& audio_path) const {
    std::error_code ec;
    const auto size = std::filesystem::file_size(audio_path, ec);
    if (ec) return failed("Failed to stat transcription audio: " + ec.message());
    auto asset = runtime_.cloud.prepare_transcribe_upload_asset(audio_path, size, duration_ms_, stop_);
    if (!asset) return transcription_failure_of(asset.error());
    return std::move(*asset);
  }

  // One upload with the newest token, within its deadline: its transcription, or the failure that ends the
  // run; nothing when the backend refused the session, which renew_session may renew.
  std::optional<Transcribed> upload(const cloud::CloudTranscribeRequest& request) {
    if (auto changed = use_newest_token()) return Transcribed(std::move(*changed));
    const auto deadline_after = cloud_transcription_deadline(duration_ms_);
    bool timed_out = false;
    bool moved_before_upload = false;
    auto result = [&] {
      const auto held = runtime_.acquire_privacy_lock();
      if (runtime_.privacy_changed()) {
        moved_before_upload = true;
        return Expected<cloud::CloudTranscription, cloud::CloudError>(cloud::CloudError::privacy_changed());
      }
      auto& clock = runtime_.cloud.clock();
      return run_with_deadline(clock, clock.now() + deadline_after, stop_, timed_out, [&](std::stop_token run_stop) {
        return runtime_.cloud.transcribe_with_validator(request, access_token_, validator(), run_stop);
      });
    }();
    if (timed_out) return failed(fmt::format("Cloud transcription timed out after {}s", deadline_after.count()));
    if (result) return std::move(*result);
    if (moved_before_upload) return privacy_changed();
    if (result.error().kind() != cloud::CloudError::Kind::SessionExpired) {
      return transcription_failure_of(result.error());
    }
    return std::nullopt;
  }

  // Replaces the refused token with a renewed one: the session sync's when it runs, otherwise one refreshed here.
  Guard renew_session() {
    if (auto changed = privacy_check()) return changed;
    if (auto changed = owner_check()) return changed;
    auto fresh = renewed_token();
    if (!fresh) return std::move(fresh).error();
    if (!*fresh) return failed("Cloud transcription session expired and refresh failed");
    if (auto changed = owner_check()) return changed;
    if (auto changed = privacy_check()) return changed;
    access_token_ = std::move(**fresh);
    return std::nullopt;
  }

 private:
  // The store may hold a newer token than the caller's.
  Guard use_newest_token() {
    if (auto changed = privacy_check()) return changed;
    const auto found = runtime_.auth_generation ? store_.get_access_token_for_generation(*runtime_.auth_generation)
                                                : store_.get_access_token();
    if (found && *found != access_token_) {
      if (auto changed = owner_check()) return changed;
      access_token_ = *found;
    }
    return owner_check();
  }

  // Checked by the backend call while it runs.
  cloud::CloudValidator validator() const {
    return [this]() -> std::optional<cloud::CloudError> {
      if (runtime_.privacy_changed()) return cloud::CloudError::privacy_changed();
      if (owner_check()) return cloud::CloudError::account_changed();
      return std::nullopt;
    };
  }

  Expected<std::optional<std::string>, TranscriptionFailure> renewed_token() {
    const std::string rejected = access_token_;
    if (store_.clerk_session_sync_enabled()) {
      return runtime_.auth_generation
                 ? store_.wait_for_refreshed_access_token_for_generation(rejected, *runtime_.auth_generation,
                                                                         app::kRefreshedTokenWait)
                 : store_.wait_for_refreshed_access_token(rejected, app::kRefreshedTokenWait);
    }
    auto refreshed = app::refresh_runtime_access_token(store_, runtime_.cloud, runtime_.auth_generation, stop_);
    if (!refreshed) return failure_as(Reason::Failed, refreshed.error());
    return std::move(*refreshed);
  }

  const app::TranscriptionRuntime& runtime_;
  auth::AuthStore& store_;
  std::string& access_token_;  // the caller's, kept the newest
  const std::uint64_t duration_ms_;
  const std::stop_token stop_;
};

}  // namespace

std::chrono::seconds cloud_transcription_deadline(std::uint64_t duration_ms) {
  return std::chrono::seconds(45 + std::min<std::uint64_t>(3 * (duration_ms / 60'000), 855));
}

Expected<cloud::CloudTranscription, TranscriptionFailure> transcribe_cloud_with_runtime(
    const app::TranscriptionRuntime& runtime, std::string& access_token, const std::filesystem::path& audio_path,
    std::uint64_t duration_ms, std::optional<std::string> language, std::optional<std::vector<std::string>> vocabulary,
    std::stop_token stop) {
  CloudTranscriptionRun run(runtime, access_token, duration_ms, std::move(stop));
  if (auto changed = run.privacy_check()) return *changed;
  auto asset = run.prepare_upload(audio_path);  // owned until this returns: a copy is removed on every path
  if (!asset) return asset.error();
  if (auto changed = run.owner_check()) return *changed;
  if (auto changed = run.privacy_check()) return *changed;
  const cloud::CloudTranscribeRequest request{asset->path(), duration_ms, std::move(language), std::move(vocabulary)};
  if (auto sent = run.upload(request)) return std::move(*sent);
  if (auto refused = run.renew_session()) return *refused;
  if (auto sent = run.upload(request)) return std::move(*sent);
  return failed("Cloud transcription session expired after refresh");
}

}  // namespace orlix::capture
