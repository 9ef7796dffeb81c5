// The one batch engine the transcription service holds: an optional cloud engine and an optional local model,
// chosen per file by a HybridPolicy, with cloud retries and a fallback to the local model, which is loaded on
// first use and kept. Local runs are strictly one at a time, each on its caller's thread while it holds the
// permit: the caller is already a thread that may block, and handing the run to a pool the caller belongs to
// would hang that pool once all its threads wait for their runs. Each call takes a stop token: once it is
// requested, the call's local run (or its wait for the permit, or for a cloud retry) gives up within a second
// and answers local_run_stopped_error(); the permit is given back and the next call runs as usual.
//   auto engine = HybridEngine::whisper_only(models_dir / "ggml-base.bin", config, deps);
//   Result<TranscriptionOutput> out = (*engine)->transcribe(wav_path, stop);   // blocks; from the blocking pool
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "orlix/core/clock.h"
#include "orlix/core/steady_clock.h"
#include "orlix/stt/hybrid/transcription_engine.h"
#include "orlix/stt/whisper/whisper_engine.h"
#include "orlix/stt/whisper/whisper_runtime.h"

namespace orlix::stt {

struct HybridPolicy {
  std::uint64_t min_cloud_audio_ms = 3000;  // shorter known audio stays local (unless always_cloud)
  std::uint32_t max_cloud_retries = 2;      // retries after the first cloud attempt
  bool prefer_cloud = false;
  bool local_only = false;
  bool always_cloud = false;
};

// Builds the cloud engine for a non-empty key; null when it cannot be built.
using CloudEngineFactory = std::function<std::shared_ptr<TranscriptionEngine>(const std::string& key,
                                                                              const TranscriptionConfig& config)>;

struct HybridEngineDeps {
  std::shared_ptr<WhisperRuntime> whisper_runtime;  // loads the local model
  time::SteadyClock* steady_clock = nullptr;        // the waits between cloud attempts; null: the system clock
  const time::Clock* clock = &time::system_clock();
  CloudEngineFactory cloud_engine_factory;          // null: the Gladia engine on these clocks
};

// The local model's 99 language codes, in the library's order (en, zh, de, ...).
const std::vector<std::string>& local_whisper_languages();

class HybridEngine final {
 public:
  // A model path that cannot be stat'ed is dropped with a warning, for the life of this engine; a non-empty key
  // builds the cloud engine. Configuration "At least one transcription engine must be available" with neither.
  static Result<std::shared_ptr<HybridEngine>> create(std::optional<std::filesystem::path> model_path,
                                                      const std::string& cloud_key, TranscriptionConfig config,
                                                      HybridPolicy policy, HybridEngineDeps deps);
  // Cloud only, always preferred. Configuration "Gladia API key is required" for an empty key.
  static Result<std::shared_ptr<HybridEngine>> gladia_only(const std::string& cloud_key, TranscriptionConfig config,
                                                           HybridEngineDeps deps);
  // Local only. Not found "Whisper model not found: \"{path}\"" when the file cannot be stat'ed.
  static Result<std::shared_ptr<HybridEngine>> whisper_only(const std::filesystem::path& model_path,
                                                            TranscriptionConfig config, HybridEngineDeps deps);

  // Routes by the policy, the cloud engine's availability and the file's duration (see hybrid_engine.cpp).
  Result<TranscriptionOutput> transcribe(const std::filesystem::path& audio_path, std::stop_token stop);
  // The local model only, never the cloud: service not available "Local Whisper fallback is unavailable"
  // without a model path.
  Result<TranscriptionOutput> transcribe_file_local(const std::filesystem::path& audio_path, std::stop_token stop);
  // A model path, or a cloud engine that answers; the cloud engine is always asked when there is one.
  bool is_available();
  // The cloud engine's codes, else the local model's 99, else none.
  std::vector<std::string> supported_languages() const;

  const std::optional<std::filesystem::path>& whisper_model_path() const { return whisper_model_path_; }
  const HybridPolicy& policy() const { return policy_; }
  bool has_cloud_engine() const { return cloud_ != nullptr; }

  HybridEngine(std::optional<std::filesystem::path> model_path, std::shared_ptr<TranscriptionEngine> cloud,
               std::string cloud_key, TranscriptionConfig config, HybridPolicy policy, HybridEngineDeps deps);

 private:
  struct LocalWhisperSlot {
    std::mutex mu;
    std::condition_variable_any released;
    bool held = false;                      // guarded by mu: the permit of the one local run
    std::shared_ptr<WhisperEngine> engine;  // touched only by the holder of the permit
  };

  Result<TranscriptionOutput> transcribe_with_cloud(const std::filesystem::path& audio_path, std::stop_token stop);
  Result<TranscriptionOutput> transcribe_with_whisper(const std::filesystem::path& audio_path, std::stop_token stop);

  std::optional<std::filesystem::path> whisper_model_path_;
  std::shared_ptr<TranscriptionEngine> cloud_;
  std::string cloud_key_;
  TranscriptionConfig config_;
  HybridPolicy policy_;
  HybridEngineDeps deps_;
  std::shared_ptr<LocalWhisperSlot> local_whisper_slot_ = std::make_shared<LocalWhisperSlot>();
};

}  // namespace orlix::stt
