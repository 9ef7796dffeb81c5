// The entry points of the speech-recognition library that Orlix calls, resolved from libwhisper.so loaded at
// run time (orlix/core/shared_library.h), typed by our declaration of its interface (whisper/whisper_abi.h).
// A process that never recognises speech never maps the library or its libggml.
//   auto library = load_whisper_library(whisper_library_file());
//   whisper_context_params params = library->context_default_params();
#pragma once

#include <filesystem>
#include <string>

#include "orlix/core/expected.h"
#include "whisper/whisper_abi.h"

namespace orlix::stt {

struct WhisperLibrary {
  decltype(&::whisper_context_default_params) context_default_params = nullptr;
  decltype(&::whisper_init_from_file_with_params_no_state) init_from_file = nullptr;
  decltype(&::whisper_init_state) init_state = nullptr;
  decltype(&::whisper_full_default_params) full_default_params = nullptr;
  decltype(&::whisper_full_with_state) full_with_state = nullptr;
  decltype(&::whisper_full_n_segments_from_state) n_segments = nullptr;
  decltype(&::whisper_full_get_segment_text_from_state) segment_text = nullptr;
  decltype(&::whisper_full_get_segment_t0_from_state) segment_t0 = nullptr;
  decltype(&::whisper_full_get_segment_t1_from_state) segment_t1 = nullptr;
  decltype(&::whisper_full_lang_id_from_state) lang_id = nullptr;
  decltype(&::whisper_lang_str) lang_str = nullptr;
  decltype(&::whisper_free_state) free_state = nullptr;
  decltype(&::whisper_free) free = nullptr;
  decltype(&::ggml_backend_load_all_from_path) load_backends_from = nullptr;
  decltype(&::ggml_backend_dev_count) device_count = nullptr;
  // The folder the library was loaded from: the compute backends are installed beside it.
  std::filesystem::path folder;
};

// The product's libwhisper.so: the copy the build fetched, unless a folder of LD_LIBRARY_PATH holds one.
std::filesystem::path whisper_library_file();

// Loads `file` and resolves every entry point. Fails with "cannot load {file}: {reason}" or "{file} lacks
// {entry point}". Loading the same file twice maps it once. Blocks on the file; safe from any thread.
Expected<WhisperLibrary, std::string> load_whisper_library(const std::filesystem::path& file);

}  // namespace orlix::stt
