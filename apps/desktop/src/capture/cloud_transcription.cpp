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

}  // namespace

std::chrono::seconds cloud_transcription_deadline(std::uint64_t duration_ms) {
  return std::chrono::seconds(45 + std::min<std::uint64_t>(3 * (duration_ms / 60'000), 855));
}

Expected<cloud::CloudTranscription, TranscriptionFailure> transcribe_cloud_with_runtime(
    const app::TranscriptionRuntime& runtime, std::string& access_token, const std::filesystem::path& audio_path,
    std::uint64_t duration_ms, std::optional<std::string> language, std::optional<std::vector<std::string>> vocabulary,
    std::stop_token stop) {
  auto& store = *runtime.auth_store;
  using Reason = TranscriptionFailureReason;
  auto failed = [](std::string text) { return TranscriptionFailure{Reason::Failed, std::move(text)}; };
  auto privacy_changed = [] {
    return TranscriptionFailure{Reason::PrivacyChanged, std::string(app::kPrivacyChangedWhileProcessing)};
  };
  auto privacy_check = [&]() -> std::optional<TranscriptionFailure> {
    if (runtime.privacy_changed()) return privacy_changed();
    return std::nullopt;
  };
  auto owner_check = [&]() -> std::optional<TranscriptionFailure> {
    auto changed = app::ensure_runtime_auth_owner_unchanged(runtime, runtime.owner_key);
    if (!changed) return std::nullopt;
    return TranscriptionFailure{Reason::AccountChanged, std::move(*changed)};
  };

  if (auto changed = privacy_check()) return *changed;
  std::error_code ec;
  const auto size = std::filesystem::file_size(audio_path, ec);
  if (ec) return failed("Failed to stat transcription audio: " + ec.message());
  // Owned until this returns: a transcoded copy is removed with it, on every path.
  auto asset = runtime.cloud.prepare_transcribe_upload_asset(audio_path, size, duration_ms, stop);
  if (!asset) return transcription_failure_of(asset.error());
  if (auto changed = owner_check()) return *changed;
  if (auto changed = privacy_check()) return *changed;
  const auto deadline_after = cloud_transcription_deadline(duration_ms);

  const cloud::CloudValidator validator = [&]() -> std::optional<cloud::CloudError> {
    if (runtime.privacy_changed()) return cloud::CloudError::privacy_changed();
    if (owner_check()) return cloud::CloudError::account_changed();
    return std::nullopt;
  };
  bool renewed = false;
  for (;;) {
    // Token step: the store may hold a newer token than the caller's.
    if (auto changed = privacy_check()) return *changed;
    const auto found = runtime.auth_generation ? store.get_access_token_for_generation(*runtime.auth_generation)
                                               : store.get_access_token();
    if (found && *found != access_token) {
      if (auto changed = owner_check()) return *changed;
      access_token = *found;
    }
    if (auto changed = owner_check()) return *changed;

    bool timed_out = false;
    bool moved_before_upload = false;
    auto result = [&] {
      const auto held = runtime.acquire_privacy_lock();
      if (runtime.privacy_changed()) {
        moved_before_upload = true;
        return Expected<cloud::CloudTranscription, cloud::CloudError>(cloud::CloudError::privacy_changed());
      }
      auto& clock = runtime.cloud.clock();
      return run_with_deadline(clock, clock.now() + deadline_after, stop, timed_out, [&](std::stop_token run_stop) {
        return runtime.cloud.transcribe_with_validator({asset->path(), duration_ms, language, vocabulary},
                                                       access_token, validator, run_stop);
      });
    }();
    if (timed_out) return failed(fmt::format("Cloud transcription timed out after {}s", deadline_after.count()));
    if (result) return std::move(*result);
    if (moved_before_upload) return privacy_changed();
    if (result.error().kind() != cloud::CloudError::Kind::SessionExpired) {
      return transcription_failure_of(result.error());
    }
    if (renewed) return failed("Cloud transcription session expired after refresh");

    if (auto changed = privacy_check()) return *changed;
    if (auto changed = owner_check()) return *changed;
    const std::string rejected = access_token;
    std::optional<std::string> fresh;
    if (store.clerk_session_sync_enabled()) {
      fresh = runtime.auth_generation
                  ? store.wait_for_refreshed_access_token_for_generation(rejected, *runtime.auth_generation,
                                                                         app::kRefreshedTokenWait)
                  : store.wait_for_refreshed_access_token(rejected, app::kRefreshedTokenWait);
    } else {
      auto refreshed = app::refresh_runtime_access_token(store, runtime.cloud, runtime.auth_generation, stop);
      if (!refreshed) return failure_as(Reason::Failed, refreshed.error());
      fresh = std::move(*refreshed);
    }
    if (!fresh) return failed("Cloud transcription session expired and refresh failed");
    if (auto changed = owner_check()) return *changed;
    if (auto changed = privacy_check()) return *changed;
    access_token = std::move(*fresh);
    renewed = true;
  }
}

}  // namespace orlix::capture
