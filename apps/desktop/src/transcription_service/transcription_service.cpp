/*
 * Builds one transcription engine from the user's settings and runs stored recordings through it,
 * either along the configured route or on the local model alone. Which engine is built depends on
 * which of the API key and the model path are present; if none can be built, the factory yields
 * null instead of a service. Each run first checks that the recording exists, then holds a shared
 * lock on the engine until it has finished.
 */
#include "transcription_service/transcription_service.h"

#include <fmt/format.h>

#include "orlix/core/log.h"
#include "orlix/core/quoted.h"
#include "orlix/core/words.h"
#include "orlix/stt/whisper/whisper_model.h"

namespace orlix::transcription {

namespace {

using error::Error;

constexpr std::string_view kTranscriptionServiceLogTarget = "orlix_desktop::transcription_service";

// Absent, unstat'able and NUL-carrying paths alike count as missing.
std::optional<Error> missing_recording(const std::filesystem::path& path) {
  if (stt::can_stat(path)) return std::nullopt;
  return Error::io_message(fmt::format("Recording file not found: {}", path.string()));
}

}  // namespace

// Presence alone decides, so a key or path that is set but empty still counts. The label tells
// what was configured, not which provider served a given call.
std::string_view route_label(const TranscriptionServiceConfig& config) {
  if (config.gladia_api_key) return config.whisper_model_path ? "hybrid_gladia_whisper" : "direct_gladia";
  return config.whisper_model_path ? "local_whisper" : "unavailable";
}

// Takes the engine as given, null included; with a null engine both transcription methods answer
// "Engine not initialized".
TranscriptionService::TranscriptionService(TranscriptionServiceConfig config, std::shared_ptr<stt::HybridEngine> engine)
    : config_(std::move(config)), engine_(std::move(engine)) {}

Result<std::shared_ptr<stt::HybridEngine>> TranscriptionService::create_engine(const TranscriptionServiceConfig& config,
                                                                               stt::HybridEngineDeps deps) {
  stt::TranscriptionConfig options{
      .language = config.language,
      .custom_vocabulary = config.custom_vocabulary,
      .code_switching_languages = config.code_switching_languages,
      .maximum_quality = config.maximum_quality,
      .word_timestamps = true,
      .code_switching = config.code_switching,
  };
  // Only the form with both engines receives this policy, as the single-engine factories below
  // take none. The two quality settings act separately: quality_level 2 with maximum_quality false
  // prefers the cloud without setting always_cloud.
  const stt::HybridPolicy policy{
      .min_cloud_audio_ms = 3000,
      .max_cloud_retries = 2,
      .prefer_cloud = config.quality_level == 2,
      .local_only = !config.gladia_api_key && config.quality_level == 0,
      .always_cloud = config.maximum_quality,
  };
  // The case with both must be tested first: the later tests look at one setting each, and a
  // config with key and model would otherwise end up cloud-only.
  if (config.gladia_api_key && config.whisper_model_path) {
    return stt::HybridEngine::create(std::filesystem::path(*config.whisper_model_path), *config.gladia_api_key,
                                     std::move(options), policy, std::move(deps));
  }
  if (config.gladia_api_key) return stt::HybridEngine::gladia_only(*config.gladia_api_key, std::move(options), std::move(deps));
  if (config.whisper_model_path) {
    return stt::HybridEngine::whisper_only(*config.whisper_model_path, std::move(options), std::move(deps));
  }
  return Error::configuration("Either Gladia API key or Whisper model path must be provided");
}

std::shared_ptr<TranscriptionService> TranscriptionService::try_new(TranscriptionServiceConfig config,
                                                                    stt::HybridEngineDeps deps) {
  // The config is only borrowed here and moved into the service afterwards; the engine must
  // therefore be created before that move.
  auto engine = create_engine(config, std::move(deps));
  if (!engine) {
    log::warn(kTranscriptionServiceLogTarget, "Transcription service unavailable: {}", engine.error().to_string());
    return nullptr;
  }
  return std::make_shared<TranscriptionService>(std::move(config), std::move(*engine));
}

bool TranscriptionService::has_local_model() const {
  // Asks the engine rather than the stored config. A true answer means a path is set, not that the
  // model has been loaded.
  return with_engine([](const stt::HybridEngine* e) { return e != nullptr && e->whisper_model_path().has_value(); });
}

Result<stt::TranscriptionOutput> TranscriptionService::transcribe_file(const std::filesystem::path& path,
                                                                      std::stop_token stop) const {
  // Comes before the engine check, so a missing recording is reported as such even when there is
  // no engine.
  if (auto missing = missing_recording(path)) return *missing;
  // A shared lock lets several transcriptions overlap, and keeping it until the return holds the
  // engine in place for the whole run.
  std::shared_lock lock(engine_mu_);
  if (!engine_) return Error::service_unavailable("Engine not initialized");
  log::info(kTranscriptionServiceLogTarget, "Transcribing file stt.mode=batch stt.path={} file={}", route_label(config_), text::quoted(path));
  auto out = engine_->transcribe(path, std::move(stop));
  if (out) {
    // The length is in code points, not bytes: "é" counts once though UTF-8 may use two bytes. The
    // provider comes from the result, so a hybrid route served locally logs WhisperLocal.
    log::info(kTranscriptionServiceLogTarget, "Transcription complete: {} chars, {} segments, provider: {} stt.mode=batch stt.path={}",
              text::count_code_points(out->text), out->segments.size(), out->from_cloud ? "Gladia" : "WhisperLocal",
              stt::engine_provider_name(out->from_cloud));
  }
  return out;
}

Result<stt::TranscriptionOutput> TranscriptionService::transcribe_recording_local(const std::filesystem::path& path,
                                                                                 std::stop_token stop) const {
  if (auto missing = missing_recording(path)) return *missing;
  std::shared_lock lock(engine_mu_);
  if (!engine_) return Error::service_unavailable("Engine not initialized");
  log::info(kTranscriptionServiceLogTarget, "Forced local transcription for file: {}", path.string());
  // Same guards in the same order as the routed call, but through the engine's local entry point;
  // the result goes back without a completion line in the log.
  return engine_->transcribe_file_local(path, std::move(stop));
}

}  // namespace orlix::transcription
