// The local speech engine: one loaded model file, recognising WAV files or 16 kHz samples on the machine.
// Immutable once created; every run makes and frees its own recognition state. Everything blocks and belongs on
// the blocking pool.
//   auto engine = WhisperEngine::create(runtime, models_dir / "ggml-base.bin", config);
//   Result<TranscriptionOutput> out = (*engine)->transcribe_file_blocking(wav_path, stop);
//   if (!out && is_local_run_stopped(out.error())) ...   // `stop` was requested: no transcript
#pragma once

#include <filesystem>
#include <memory>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>

#include "orlix/core/clock.h"
#include "orlix/core/result.h"
#include "orlix/stt/transcription_output.h"
#include "orlix/stt/whisper/whisper_model.h"
#include "orlix/stt/whisper/whisper_runtime.h"

namespace orlix::stt {

class WhisperEngine {
 public:
  // Loads the model through `runtime`. Fails with not found "Whisper model not found: \"{path}\"", with Audio
  // "Failed to load Whisper model: {}" (the runtime's error name), and with Audio "Whisper input contains a NUL
  // character: {what}" when the path, the language or a vocabulary term cannot be handed to the library. A load
  // stopped by `stop` answers local_run_stopped_error(), one whose recogniser was lost local_model_lost_error().
  static Result<std::shared_ptr<WhisperEngine>> create(std::shared_ptr<WhisperRuntime> runtime,
                                                       std::filesystem::path model_path, TranscriptionConfig config,
                                                       std::stop_token stop = {},
                                                       const time::Clock& clock = time::system_clock());

  // Recognises 16 kHz mono samples. Audio "Whisper transcription failed: NoSamples" for none, the library's
  // failure name ("UnableToCalculateSpectrogram", "FailedToEncode", "FailedToDecode", "GenericError(n)")
  // otherwise, and "Failed to create Whisper state: InitError" when no state could be made. Once `stop` is
  // requested the run gives up within a second and answers local_run_stopped_error(), whatever the library
  // made of it; a run asked to stop before it began does not begin. A run whose recogniser was lost (its
  // process ended or answered garbage) answers local_model_lost_error().
  Result<TranscriptionOutput> transcribe_samples(std::span<const float> samples, std::stop_token stop) const;

  // Reads the WAV file (read_wav_16k_mono and its errors), recognises it and reports the header's duration.
  Result<TranscriptionOutput> transcribe_file_blocking(const std::filesystem::path& wav_path,
                                                       std::stop_token stop) const;

  const std::filesystem::path& model_path() const { return model_path_; }
  WhisperModel model() const { return model_; }
  const TranscriptionConfig& config() const { return config_; }

  WhisperEngine(std::filesystem::path model_path, TranscriptionConfig config, WhisperModel model,
                std::shared_ptr<WhisperModelHandle> handle, const time::Clock& clock);

 private:
  std::filesystem::path model_path_;
  TranscriptionConfig config_;
  WhisperModel model_;
  std::shared_ptr<WhisperModelHandle> handle_;
  const time::Clock* clock_;
};

// The answer of a local run whose stop was requested, Transcription "Local transcription was stopped": no
// transcript and no failure of the engine, so its callers keep the audio for a later run. Told apart as a whole
// value, like the duration limit, so that rewording it cannot change a decision.
error::Error local_run_stopped_error();
bool is_local_run_stopped(const error::Error& e);

// The answer of a local run, or a model load, whose recogniser ended before it answered (the speech library
// crashed, the kernel killed its process, or it answered garbage), Transcription with kLocalModelLost: the audio
// is kept for a later run, which starts the recogniser anew. Told apart as a whole value.
inline constexpr std::string_view kLocalModelLost =
    "The speech model stopped unexpectedly. The audio was saved and can be retried.";
error::Error local_model_lost_error();
bool is_local_model_lost(const error::Error& e);

// "Vocabulary: a, b, c." cut to its first 200 characters (code points); nothing for an absent or empty list.
std::optional<std::string> vocabulary_prompt(const std::optional<std::vector<std::string>>& vocabulary);

// The name of a library return code: -1 "UnableToCalculateSpectrogram", 7 "FailedToEncode", 8 "FailedToDecode",
// anything else "GenericError(n)".
std::string recognition_failure_name(int return_code);

}  // namespace orlix::stt
