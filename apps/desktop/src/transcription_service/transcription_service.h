// The batch transcription service: the one entry point that turns a stored recording into a transcript in one
// piece, over one hybrid engine built from the user's transcription settings. Immutable once built; settings
// changes build a new service. Both operations block (network, recogniser): call them from the blocking pool.
// Any number of calls may run at once; the engine serialises its local runs itself. Each call is handed the stop
// token of whoever waits for it (the application's end, a cancelled call): once it is requested the call's local
// run gives up within a second and answers stt::local_run_stopped_error(), and the engine serves the next call.
//   auto service = TranscriptionService::try_new({.whisper_model_path = path}, deps);   // null: unavailable
//   Result<stt::TranscriptionOutput> out = service->transcribe_file(wav_path, stop);
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "orlix/core/result.h"
#include "orlix/stt/hybrid/hybrid_engine.h"

namespace orlix::transcription {

struct TranscriptionServiceConfig {
  std::optional<std::string> gladia_api_key;
  std::optional<std::string> whisper_model_path;
  std::optional<std::string> language;  // absent: detect
  std::optional<std::vector<std::string>> custom_vocabulary;
  std::optional<std::vector<std::string>> code_switching_languages;
  bool maximum_quality = false;
  bool code_switching = false;
  std::uint8_t quality_level = 0;  // 0 fast, 1 balanced, 2 maximum
};

// The configured route for logs, from the config alone: "hybrid_gladia_whisper", "direct_gladia",
// "local_whisper" or "unavailable".
std::string_view route_label(const TranscriptionServiceConfig& config);

class TranscriptionService {
 public:
  // Builds the engine; on failure logs "Transcription service unavailable: {}" and returns null.
  static std::shared_ptr<TranscriptionService> try_new(TranscriptionServiceConfig config, stt::HybridEngineDeps deps);
  // The hybrid engine the config asks for: both credentials, key only, model path only; configuration "Either
  // Gladia API key or Whisper model path must be provided" with neither. The constructors' errors pass through.
  static Result<std::shared_ptr<stt::HybridEngine>> create_engine(const TranscriptionServiceConfig& config,
                                                                  stt::HybridEngineDeps deps);

  // Along the configured route. IO "Recording file not found: {path}" before anything else; engine errors pass
  // through unchanged.
  Result<stt::TranscriptionOutput> transcribe_file(const std::filesystem::path& path, std::stop_token stop) const;
  // The local model only, never the cloud (privacy flags, the dictation's local fallback).
  Result<stt::TranscriptionOutput> transcribe_recording_local(const std::filesystem::path& path,
                                                              std::stop_token stop) const;

  const TranscriptionServiceConfig& config() const { return config_; }
  // Whether the engine holds a local model path (false without an engine).
  bool has_local_model() const;

  // Runs `fn` with the engine (null when the slot is empty) under the slot's read lock.
  template <class F>
  auto with_engine(F&& fn) const {
    std::shared_lock lock(engine_mu_);
    return fn(engine_.get());
  }

  TranscriptionService(TranscriptionServiceConfig config, std::shared_ptr<stt::HybridEngine> engine);

 private:
  TranscriptionServiceConfig config_;
  mutable std::shared_mutex engine_mu_;
  std::shared_ptr<stt::HybridEngine> engine_;  // filled once at construction
};

}  // namespace orlix::transcription
