// The seam between the local engine and the speech-recognition library: loading a model file and running one
// recognition over 16 kHz mono samples. The product runs the library in a worker process of its own
// (orlix-stt-whisper, whisper_worker_runtime()); the library binding itself (whisper_library_runtime()) is what
// that worker runs. Tests of everything above use an in-memory recogniser instead, so that they need neither the
// library nor a model file. Everything here blocks: call it from the blocking pool.
//   std::shared_ptr<WhisperRuntime> runtime = stt::whisper_worker_runtime();
//   auto model = runtime->load_model(path, stop);           // error: the library's error name, or lost
//   RecognitionRun run = (*model)->recognize({.samples = pcm, .language = "auto", .stop = stop});
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

#include "orlix/core/expected.h"

namespace orlix::stt {

// One run's settings; the strings are free of NUL characters (the engine refuses them before calling).
struct RecognitionRequest {
  std::span<const float> samples;               // 16 kHz mono, nominally -1..1, never empty
  std::optional<std::string> initial_prompt;    // the vocabulary prompt, if any
  std::string language = "auto";                // a code, or "auto" to detect
  bool token_timestamps = false;
  // Once requested, the run gives up at the library's next check (between two steps of its model, well within
  // a second); what it answers then is no transcript.
  std::stop_token stop{};
};

struct RawSegment {
  std::optional<std::string> text;  // the library's bytes as given (not necessarily UTF-8); absent: null text
  std::int64_t t0 = 0;              // centiseconds
  std::int64_t t1 = 0;
};

struct RecognitionRun {
  bool state_created = true;  // false: the library could not create a recognition state; nothing ran
  int return_code = 0;        // the library's result; 0 is success
  std::vector<RawSegment> segments;
  std::optional<std::string> language;  // the code of the detected or used language; absent when unknown
  // The recogniser ended before it answered (its process crashed or was killed, or it answered garbage): nothing
  // else here holds. Not set for a run ended by its stop.
  bool lost = false;
};

// Why a model did not load: the library's error name, or `lost` as in RecognitionRun (its name then says how).
struct ModelLoadFailure {
  std::string name;
  bool lost = false;
};

// A loaded model. Each recognize() creates and frees its own recognition state, so calls may overlap.
class WhisperModelHandle {
 public:
  virtual ~WhisperModelHandle() = default;
  virtual RecognitionRun recognize(const RecognitionRequest& request) = 0;
};

class WhisperRuntime {
 public:
  virtual ~WhisperRuntime() = default;
  // Loads `model_path` (a NUL-free path). The error's name is the text behind "Failed to load Whisper model: ",
  // "InitError" when the library returns no context. Once `stop` is requested a load under way gives up within a
  // second where the runtime can stop it; what it answers then is no model.
  virtual Expected<std::shared_ptr<WhisperModelHandle>, ModelLoadFailure> load_model(
      const std::filesystem::path& model_path, std::stop_token stop) = 0;
};

}  // namespace orlix::stt
