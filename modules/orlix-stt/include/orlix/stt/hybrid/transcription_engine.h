// The operations of a batch cloud speech-to-text engine, the one the hybrid engine routes to (the Gladia engine,
// or a test's scripted one). All of them may block on the network: call them from the blocking pool. Safe from
// any thread.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "orlix/core/result.h"
#include "orlix/stt/transcription_output.h"

namespace orlix::stt {

class TranscriptionEngine {
 public:
  virtual ~TranscriptionEngine() = default;
  // Transcribes the WAV file at `audio_path`.
  virtual Result<TranscriptionOutput> transcribe(const std::filesystem::path& audio_path) = 0;
  // Whether a transcription could run now (the cloud engine asks its service).
  virtual bool is_available() = 0;
  // The language codes the engine accepts.
  virtual std::vector<std::string> supported_languages() const = 0;
};

}  // namespace orlix::stt
