/*
 * Chooses between a cloud engine and a local Whisper model for each file and can fall back from
 * the first to the second. A factory function checks that at least one of them is usable, then
 * builds the engine; transcribe picks a route from the policy, the key and the clip's length. The
 * cloud route retries with a wait between calls and, when it gives up, runs the local route if a
 * model path is set. Every local run takes the slot's permit first, so runs on one slot go one at
 * a time and reuse the model loaded there.
 */
#include "orlix/stt/hybrid/hybrid_engine.h"

#include <fmt/format.h>

#include <exception>

#include "orlix/core/log.h"
#include "orlix/core/quoted.h"
#include "orlix/stt/gladia/gladia_engine.h"
#include "orlix/stt/whisper/wav_16k.h"

namespace orlix::stt {

namespace {

using error::Error;

constexpr std::string_view kHybridEngineLogTarget = "orlix_stt::hybrid";
// Fixed pause before each cloud retry; it does not grow with the attempt number.
constexpr auto kCloudRetryWait = std::chrono::seconds(2);

// The local slot's permit, taken unless the stop comes first (a stop requested before the wait included, so
// that a stopped run never loads the model), and given back on every way out of a local run.
class SlotPermit {
 public:
  SlotPermit(bool& held, std::mutex& mu, std::condition_variable_any& released, std::stop_token stop)
      : held_(held), mu_(mu), released_(released) {
    std::unique_lock lock(mu_);
    // The predicate is also tested when a stop ends the wait, so wait can return true with a stop
    // already requested; the second test refuses the permit then. The flag is set under the same
    // lock, so two runs cannot both find the slot free.
    taken_ = released_.wait(lock, stop, [this] { return !held_; }) && !stop.stop_requested();
    if (taken_) held_ = true;
  }
  ~SlotPermit() {
    if (!taken_) return;
    {
      std::lock_guard lock(mu_);
      held_ = false;
    }
    released_.notify_one();
  }
  SlotPermit(const SlotPermit&) = delete;
  SlotPermit& operator=(const SlotPermit&) = delete;

  bool taken() const { return taken_; }

 private:
  bool& held_;
  std::mutex& mu_;
  std::condition_variable_any& released_;
  bool taken_ = false;
};

// The deps' factory, else the Gladia engine on the deps' clocks; null when it cannot be built.
std::shared_ptr<TranscriptionEngine> build_cloud_engine(const HybridEngineDeps& deps, const std::string& key,
                                                        const TranscriptionConfig& config) {
  if (deps.cloud_engine_factory) return deps.cloud_engine_factory(key, config);
  // Runs before the HybridEngine constructor puts in default clocks, so these pointers may still
  // be null.
  auto engine = GladiaEngine::create(key, config, {.steady_clock = deps.steady_clock, .clock = deps.clock});
  if (!engine) {
    log::warn(kHybridEngineLogTarget, "Gladia engine unavailable: {}", engine.error().to_string());
    return nullptr;
  }
  return std::move(*engine);
}

}  // namespace

const std::vector<std::string>& local_whisper_languages() {
  static const std::vector<std::string> codes = {
      "en", "zh", "de", "es", "ru", "ko", "fr", "ja", "pt", "tr", "pl", "ca", "nl", "ar", "sv", "it", "id",
      "hi", "fi", "vi", "he", "uk", "el", "ms", "cs", "ro", "da", "hu", "ta", "no", "th", "ur", "hr", "bg",
      "lt", "la", "mi", "ml", "cy", "sk", "te", "fa", "lv", "bn", "sr", "az", "sl", "kn", "et", "mk", "br",
      "eu", "is", "hy", "ne", "mn", "bs", "kk", "sq", "sw", "gl", "mr", "pa", "si", "km", "sn", "yo", "so",
      "af", "oc", "ka", "be", "tg", "sd", "gu", "am", "yi", "lo", "uz", "fo", "ht", "ps", "tk", "nn", "mt",
      "sa", "lb", "my", "bo", "tl", "mg", "as", "tt", "haw", "ln", "ha", "ba", "jw", "su"};
  return codes;
}

HybridEngine::HybridEngine(std::optional<std::filesystem::path> model_path, std::shared_ptr<TranscriptionEngine> cloud,
                           std::string cloud_key, TranscriptionConfig config, HybridPolicy policy,
                           HybridEngineDeps deps)
    : whisper_model_path_(std::move(model_path)),
      cloud_(std::move(cloud)),
      cloud_key_(std::move(cloud_key)),
      config_(std::move(config)),
      policy_(policy),
      deps_(std::move(deps)) {
  // Later code uses the clocks without a null test. They are held by raw pointer, so a caller's
  // clock must outlive the engine.
  if (deps_.steady_clock == nullptr) deps_.steady_clock = &time::system_steady_clock();
  if (deps_.clock == nullptr) deps_.clock = &time::system_clock();
}

Result<std::shared_ptr<HybridEngine>> HybridEngine::create(std::optional<std::filesystem::path> model_path,
                                                           const std::string& cloud_key, TranscriptionConfig config,
                                                           HybridPolicy policy, HybridEngineDeps deps) {
  // A missing model is tolerated here as long as a cloud engine can be built; whisper_only treats
  // it as an error.
  if (model_path && !can_stat(*model_path)) {
    log::warn(kHybridEngineLogTarget, "Whisper model not found at startup, local fallback disabled until model is present");
    model_path.reset();
  }
  std::shared_ptr<TranscriptionEngine> cloud;
  if (!cloud_key.empty()) cloud = build_cloud_engine(deps, cloud_key, config);
  if (!model_path && !cloud) return Error::configuration("At least one transcription engine must be available");
  return std::make_shared<HybridEngine>(std::move(model_path), std::move(cloud), cloud_key, std::move(config), policy,
                                        std::move(deps));
}

Result<std::shared_ptr<HybridEngine>> HybridEngine::gladia_only(const std::string& cloud_key,
                                                                TranscriptionConfig config, HybridEngineDeps deps) {
  if (cloud_key.empty()) return Error::configuration("Gladia API key is required");
  auto cloud = build_cloud_engine(deps, cloud_key, config);
  if (!cloud) return Error::configuration("The cloud transcription engine could not be created");
  // The key is not empty here, so always_cloud skips the length test in transcribe and
  // min_cloud_audio_ms has no effect. Two retries mean up to three calls per file.
  const HybridPolicy policy{.min_cloud_audio_ms = 5000, .max_cloud_retries = 2, .prefer_cloud = true,
                            .local_only = false, .always_cloud = true};
  return std::make_shared<HybridEngine>(std::nullopt, std::move(cloud), cloud_key, std::move(config), policy,
                                        std::move(deps));
}

Result<std::shared_ptr<HybridEngine>> HybridEngine::whisper_only(const std::filesystem::path& model_path,
                                                                 TranscriptionConfig config, HybridEngineDeps deps) {
  if (!can_stat(model_path)) {
    return Error::not_found(fmt::format("Whisper model not found: {}", text::quoted(model_path)));
  }
  // local_only is tested first in transcribe, so the cloud settings beside it play no part.
  const HybridPolicy policy{.min_cloud_audio_ms = 5000, .max_cloud_retries = 2, .prefer_cloud = true,
                            .local_only = true, .always_cloud = true};
  return std::make_shared<HybridEngine>(model_path, nullptr, "", std::move(config), policy, std::move(deps));
}

// A file whose WAV header cannot be read has no duration; that skips the length test below but is
// no error here.
Result<TranscriptionOutput> HybridEngine::transcribe(const std::filesystem::path& audio_path, std::stop_token stop) {
  const std::optional<std::uint64_t> duration_ms = wav_duration_ms(audio_path);
  // The order of tests matters: always_cloud wins over length, and length over prefer_cloud. With
  // a 5000 ms minimum and always_cloud off, a 3200 ms clip goes local, while 5000 ms or an unknown
  // length follows prefer_cloud.
  const bool use_cloud = [&] {
    if (policy_.local_only || !cloud_) return false;
    if (!cloud_->is_available()) return false;
    if (!cloud_key_.empty() && policy_.always_cloud) return true;
    if (duration_ms && *duration_ms < policy_.min_cloud_audio_ms) return false;
    return policy_.prefer_cloud;
  }();
  if (use_cloud) return transcribe_with_cloud(audio_path, std::move(stop));
  if (!whisper_model_path_) return Error::service_unavailable("No transcription engine available");
  log::info(kHybridEngineLogTarget, "Using local Whisper for transcription");
  return transcribe_with_whisper(audio_path, std::move(stop));
}

// Tries the cloud engine up to max_cloud_retries + 1 times, whatever the error, then hands over to
// transcribe_with_whisper if there is a model path.
Result<TranscriptionOutput> HybridEngine::transcribe_with_cloud(const std::filesystem::path& audio_path,
                                                                std::stop_token stop) {
  log::info(kHybridEngineLogTarget, "Using Gladia for transcription");
  std::optional<Error> last_error;
  for (std::uint32_t attempt = 0; attempt <= policy_.max_cloud_retries; ++attempt) {
    if (attempt >= 1) {
      log::warn(kHybridEngineLogTarget, "Gladia retry attempt {}", attempt);
      const auto retry_at = deps_.steady_clock->now() + kCloudRetryWait;
      // False means the wait was cut short. A requested stop ends the run with its own error;
      // otherwise only the retries end and the fallback below still applies.
      if (!deps_.steady_clock->sleep_until(retry_at, stop)) {
        if (stop.stop_requested()) return local_run_stopped_error();
        break;  // shutting down
      }
    }
    auto out = cloud_->transcribe(audio_path);
    if (out) return out;
    log::warn(kHybridEngineLogTarget, "Gladia attempt {} failed: {}", attempt + 1, out.error().to_string());
    // Only the latest failure is kept; without a model path it is what the caller gets.
    last_error = out.error();
  }
  const Error error = last_error.value_or(Error::service_unavailable("No transcription engine available"));
  log::warn(kHybridEngineLogTarget, "Gladia failed, checking for fallback: {}", error.to_string());
  if (!whisper_model_path_) return error;
  log::info(kHybridEngineLogTarget, "Falling back to local Whisper");
  return transcribe_with_whisper(audio_path, std::move(stop));
}

Result<TranscriptionOutput> HybridEngine::transcribe_file_local(const std::filesystem::path& audio_path,
                                                                std::stop_token stop) {
  log::info(kHybridEngineLogTarget, "Using forced local Whisper transcription");
  return transcribe_with_whisper(audio_path, std::move(stop));
}

Result<TranscriptionOutput> HybridEngine::transcribe_with_whisper(const std::filesystem::path& audio_path,
                                                                  std::stop_token stop) {
  if (!whisper_model_path_) return Error::service_unavailable("Local Whisper fallback is unavailable");

  LocalWhisperSlot& slot = *local_whisper_slot_;
  // Declared outside the try block, so the slot is held through loading and transcription and
  // given back after either returns or throws. slot.engine may be touched only while the permit is
  // held.
  SlotPermit permit(slot.held, slot.mu, slot.released, stop);
  if (!permit.taken()) return local_run_stopped_error();
  try {
    // The model is loaded by the first run that needs it. The slot is filled only on success, so
    // after a failed load the next run tries again.
    if (!slot.engine) {
      log::info(kHybridEngineLogTarget, "Loading local Whisper model on demand: {}", text::quoted(*whisper_model_path_));
      if (!deps_.whisper_runtime) {
        return Error::audio("Failed to load Whisper model: no recognition library in this build");
      }
      auto engine = WhisperEngine::create(deps_.whisper_runtime, *whisper_model_path_, config_, stop, *deps_.clock);
      if (!engine) return engine.error();
      slot.engine = std::move(*engine);
    }
    return slot.engine->transcribe_file_blocking(audio_path, std::move(stop));
  } catch (const std::exception& e) {
    return Error::audio(fmt::format("Whisper worker stopped unexpectedly: {}", e.what()));
  }
}

// A model path is enough, even with the cloud engine down; the file itself is not checked again
// here.
bool HybridEngine::is_available() {
  const bool cloud_available = cloud_ && cloud_->is_available();
  return whisper_model_path_.has_value() || cloud_available;
}

// The cloud engine's list wins even when a model path is set too.
std::vector<std::string> HybridEngine::supported_languages() const {
  if (cloud_) return cloud_->supported_languages();
  if (whisper_model_path_) return local_whisper_languages();
  return {};
}

}  // namespace orlix::stt
