// The speech-recognition library itself (libwhisper with its libggml compute backends) behind WhisperRuntime.
// The library is loaded at run time by the first load_model(), not at start: a process that never recognises
// speech never maps it, and one without it (or with a broken copy) still starts and fails each model load with
// the loader's reason. The speech worker (orlix-stt-worker) runs it; the application reaches it through that
// worker (whisper_worker_runtime.h), so that a stop can end a pass of the library at once and a crash in it
// cannot end the application. Only binaries that recognise speech link this target (orlix-stt-whisper). The
// shared objects are the ones the build fetched into its folder.
//   auto model = stt::whisper_library_runtime()->load_model(model_path, {});
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "orlix/stt/whisper/whisper_runtime.h"

namespace orlix::stt {

// The process-wide runtime. Its first load_model() loads libwhisper.so (the build's copy, or the first one in
// a folder of LD_LIBRARY_PATH) and the compute backends found beside it. Every load then fails with the same
// reason when the library did not load ("cannot load {file}: {loader's reason}", "{file} lacks {entry point}")
// or when there is no backend ("no compute backend in {folder}"; the library would abort). A model
// file that ends before its weights is refused with "the model file holds no weights": the library would load
// it and crash in its first recognition. Safe from any thread.
std::shared_ptr<WhisperRuntime> whisper_library_runtime();

// A runtime that loads the compute backends from `backend_folder` instead of the library's own folder, for
// checking what a machine without backends gets. Backends are registered process-wide, so a process that
// already loaded them through another runtime still has them.
std::shared_ptr<WhisperRuntime> whisper_library_runtime_with_backends_in(std::filesystem::path backend_folder);

// A runtime over the library file `library_file` (a path, or a name the loader searches) instead of
// libwhisper.so, for checking what a machine without the library, or with a broken one, gets.
std::shared_ptr<WhisperRuntime> whisper_library_runtime_loaded_from(std::string library_file);

}  // namespace orlix::stt
