/*
 * Turns 16 kHz speech samples or a WAV file into text with a locally loaded Whisper model. An
 * engine is made by create(), which checks the inputs, loads the model through the runtime and
 * keeps the resulting handle with the configuration. Each transcription builds a request from that
 * configuration, runs it on the handle and joins the raw segments into one output. A stop and a
 * lost recogniser come back as fixed errors that callers tell apart with the matching is_
 * functions, so these outcomes are tested before ordinary failures.
 */
#include "orlix/stt/whisper/whisper_engine.h"

#include <fmt/format.h>

#include <chrono>

#include "orlix/core/log.h"
#include "orlix/core/quoted.h"
#include "orlix/core/utf8.h"
#include "orlix/core/white_space.h"
#include "orlix/core/words.h"
#include "orlix/stt/whisper/wav_16k.h"

namespace orlix::stt {

namespace {

using error::Error;

constexpr std::string_view kWhisperEngineLogTarget = "orlix_stt::whisper";
// A fixed figure, not a measurement: every segment and the whole output carry this same value.
constexpr float kLocalConfidence = 0.95f;
constexpr std::size_t kPromptMaxChars = 200;

bool has_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

// The library takes C strings: a NUL inside would silently cut the text short.
std::optional<Error> nul_input_error(const std::filesystem::path& model_path, const TranscriptionConfig& config) {
  const auto refuse = [](std::string_view what) {
    return Error::audio(fmt::format("Whisper input contains a NUL character: {}", what));
  };
  if (has_nul(model_path.native())) return refuse("model path");
  if (config.language && has_nul(*config.language)) return refuse("language");
  if (config.custom_vocabulary) {
    for (const auto& term : *config.custom_vocabulary) {
      if (has_nul(term)) return refuse("vocabulary term");
    }
  }
  return std::nullopt;
}

}  // namespace

// Builds the initial prompt from the configured terms: {"Ann", "Bob"} gives "Vocabulary: Ann,
// Bob." A missing or empty list gives no prompt at all. The limit covers the whole sentence, so
// the 12 characters of "Vocabulary: " leave 188 for the terms, and a cut prompt loses its end,
// full stop included.
std::optional<std::string> vocabulary_prompt(const std::optional<std::vector<std::string>>& vocabulary) {
  if (!vocabulary || vocabulary->empty()) return std::nullopt;
  std::string prompt = fmt::format("Vocabulary: {}.", fmt::join(*vocabulary, ", "));
  // pos is a byte offset while chars counts code points, so the cut falls between characters: 188
  // two-byte letters after the prefix keep 388 bytes. Cutting at byte 200 could split a letter and
  // leave invalid UTF-8.
  std::size_t pos = 0;
  for (std::size_t chars = 0; chars < kPromptMaxChars && pos < prompt.size(); ++chars) text::utf8::next(prompt, pos);
  prompt.resize(pos);
  return prompt;
}

error::Error local_run_stopped_error() { return Error::transcription("Local transcription was stopped"); }

// Compares against a freshly built error, so the text is the identity: adding a detail such as the
// elapsed time to one returned error would stop it from being recognised here.
bool is_local_run_stopped(const error::Error& e) { return e == local_run_stopped_error(); }

error::Error local_model_lost_error() { return Error::transcription(std::string(kLocalModelLost)); }

bool is_local_model_lost(const error::Error& e) { return e == local_model_lost_error(); }

// Names the codes handled here and keeps the number of any other, so 3 becomes "GenericError(3)".
// The caller has already dealt with 0, which means success.
std::string recognition_failure_name(int return_code) {
  switch (return_code) {
    case -1: return "UnableToCalculateSpectrogram";
    case 7: return "FailedToEncode";
    case 8: return "FailedToDecode";
    default: return fmt::format("GenericError({})", return_code);
  }
}

// Only the address of the clock is kept, so the clock must outlive the engine.
WhisperEngine::WhisperEngine(std::filesystem::path model_path, TranscriptionConfig config, WhisperModel model,
                             std::shared_ptr<WhisperModelHandle> handle, const time::Clock& clock)
    : model_path_(std::move(model_path)),
      config_(std::move(config)),
      model_(model),
      handle_(std::move(handle)),
      clock_(&clock) {}

Result<std::shared_ptr<WhisperEngine>> WhisperEngine::create(std::shared_ptr<WhisperRuntime> runtime,
                                                             std::filesystem::path model_path,
                                                             TranscriptionConfig config, std::stop_token stop,
                                                             const time::Clock& clock) {
  // Comes before the first file system access, so a path with a NUL is reported as such and not as
  // a missing model.
  if (auto refused = nul_input_error(model_path, config)) return *refused;
  if (!can_stat(model_path)) return Error::not_found(fmt::format("Whisper model not found: {}", text::quoted(model_path)));

  const WhisperModel model = model_from_file_name(model_path);
  log::info(kWhisperEngineLogTarget, "Initializing Whisper engine with model: {} ({})", text::quoted(model_path),
            model_entry(model).display_name);
  if (stop.stop_requested()) return local_run_stopped_error();
  auto handle = runtime->load_model(model_path, stop);
  // A stop can itself make the load fail, so it is tested before the failure is read; otherwise a
  // cancelled load would be reported as a broken model. A load that succeeded despite a late stop
  // is still used.
  if (!handle && stop.stop_requested()) {
    log::info(kWhisperEngineLogTarget, "Whisper model load stopped");
    return local_run_stopped_error();
  }
  // Kept apart from the general failure below so that callers can recognise it with
  // is_local_model_lost().
  if (!handle && handle.error().lost) {
    log::warn(kWhisperEngineLogTarget, "Whisper model load lost its recogniser: {}", handle.error().name);
    return local_model_lost_error();
  }
  if (!handle) return Error::audio(fmt::format("Failed to load Whisper model: {}", handle.error().name));
  log::info(kWhisperEngineLogTarget, "Whisper model loaded successfully");
  return std::make_shared<WhisperEngine>(std::move(model_path), std::move(config), model, std::move(*handle), clock);
}

Result<TranscriptionOutput> WhisperEngine::transcribe_samples(std::span<const float> samples,
                                                              std::stop_token stop) const {
  const auto started = std::chrono::steady_clock::now();
  if (samples.empty()) return Error::audio("Whisper transcription failed: NoSamples");
  // Spares a run that is already unwanted; empty input is refused first, even when a stop is
  // pending.
  if (stop.stop_requested()) {
    log::info(kWhisperEngineLogTarget, "Whisper transcription stopped before it began");
    return local_run_stopped_error();
  }

  // The request only views the samples, so the caller's buffer must stay valid until recognize()
  // returns. Without a configured language it asks for "auto".
  RecognitionRequest request{
      .samples = samples,
      .initial_prompt = vocabulary_prompt(config_.custom_vocabulary),
      .language = config_.language.value_or("auto"),
      .token_timestamps = config_.word_timestamps,
      .stop = stop,
  };
  RecognitionRun run = handle_->recognize(request);
  // A stop outranks whatever the run returned: even a finished transcript is dropped, and the
  // failure code of an interrupted run is not mistaken for a real error.
  if (stop.stop_requested()) {
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
    log::info(kWhisperEngineLogTarget, "Whisper transcription stopped after {:.6f}s", elapsed.count());
    return local_run_stopped_error();
  }
  if (run.lost) {
    log::warn(kWhisperEngineLogTarget, "Whisper transcription lost its recogniser");
    return local_model_lost_error();
  }
  if (!run.state_created) return Error::audio("Failed to create Whisper state: InitError");
  if (run.return_code != 0) {
    return Error::audio(fmt::format("Whisper transcription failed: {}", recognition_failure_name(run.return_code)));
  }

  std::string transcript;
  std::vector<TranscriptionSegment> segments;
  for (const RawSegment& raw : run.segments) {
    // A segment without text is left out of both the transcript and the segment list.
    if (!raw.text) continue;
    const std::string segment_text = text::utf8::replace_invalid(*raw.text);
    // Adds a space only where the segment brings none: " Hello" then "world" and " Hello" then "
    // world" both give " Hello world". The leading space stays until the final trim.
    if (!transcript.empty() && (segment_text.empty() || segment_text.front() != ' ')) transcript.push_back(' ');
    transcript += segment_text;
    // Raw times count hundredths of a second, so a t1 of 150 becomes 1500 ms.
    segments.push_back(TranscriptionSegment{
        .start_ms = static_cast<std::uint64_t>(raw.t0) * 10,
        .end_ms = static_cast<std::uint64_t>(raw.t1) * 10,
        .text = std::string(text::trim_white_space(segment_text)),
        .confidence = kLocalConfidence,
    });
  }
  // The language the run reports wins, then the configured one, then "en".
  std::string language = run.language ? *run.language : config_.language.value_or("en");

  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
  log::info(kWhisperEngineLogTarget, "Whisper transcription completed in {:.6f}s ({} segments, {} chars)", elapsed.count(),
            segments.size(), text::count_code_points(transcript));

  TranscriptionOutput out;
  out.text = std::string(text::trim_white_space(transcript));
  out.language = std::move(language);
  out.segments = std::move(segments);
  // 16 samples make a millisecond, so 24000 samples give 1500 ms; a fraction is dropped.
  out.duration_ms = static_cast<std::uint64_t>(static_cast<float>(samples.size()) / 16.0f);
  out.created_at = clock_->now();
  out.confidence = kLocalConfidence;
  out.from_cloud = false;
  return out;
}

Result<TranscriptionOutput> WhisperEngine::transcribe_file_blocking(const std::filesystem::path& wav_path,
                                                                    std::stop_token stop) const {
  auto wav = read_wav_16k_mono(wav_path);
  if (!wav) return wav.error();
  auto out = transcribe_samples(wav->samples, std::move(stop));
  if (!out) return out.error();
  // The duration read from the file replaces the one derived from the sample count.
  out->duration_ms = wav->duration_ms;
  return out;
}

}  // namespace orlix::stt
