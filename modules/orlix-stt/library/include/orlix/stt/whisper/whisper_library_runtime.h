// The speech-recognition library itself (libwhisper with its libggml compute backends) behind WhisperRuntime.
// Only binaries that really recognise speech link this target (orlix-stt-whisper): the application and the
// engine's own tests. The shared objects live in the build folder, found through the binaries' RUNPATH.
//   auto engine = WhisperEngine::create(stt::whisper_library_runtime(), model_path, config);
#pragma once

#include <filesystem>
#include <memory>

#include "orlix/stt/whisper/whisper_runtime.h"

namespace orlix::stt {

// The process-wide runtime. Its first load_model() loads the compute backends found beside libwhisper.so and
// refuses every load with "no compute backend in {folder}" when there is none (the library would abort). A
// model file that ends before its weights is refused with "the model file holds no weights": the library would
// load it and crash in its first recognition. Safe from any thread.
std::shared_ptr<WhisperRuntime> whisper_library_runtime();

// A runtime that loads the compute backends from `backend_folder` instead of the library's own folder, for
// checking what a machine without backends gets. Backends are registered process-wide, so a process that
// already loaded them through another runtime still has them.
std::shared_ptr<WhisperRuntime> whisper_library_runtime_with_backends_in(std::filesystem::path backend_folder);

}  // namespace orlix::stt
