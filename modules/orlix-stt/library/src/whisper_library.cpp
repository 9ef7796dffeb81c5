/*
 * Fills a table of function pointers by looking up each name in the opened library, and hands the
 * table out only when every lookup succeeded, so callers need not test a pointer for null.
 */
#include "whisper_library.h"

#include "orlix/core/shared_library.h"

namespace orlix::stt {

std::filesystem::path whisper_library_file() {
  return SharedLibrary::locate(ORLIX_WHISPER_LIBRARY_FOLDER, "libwhisper.so");
}

Expected<WhisperLibrary, std::string> load_whisper_library(const std::filesystem::path& file) {
  auto library = SharedLibrary::open(file.string());
  if (!library) return library.error();
  WhisperLibrary w;
  std::string missing;
  // Generic in `out` because the entry points differ in type. Lookups go on after a failure, but
  // the first missing name is kept: without whisper_init_state and whisper_free, the error names
  // whisper_init_state.
  const auto need = [&](const char* name, auto& out) {
    if (!library->resolve(name, out) && missing.empty()) missing = name;
  };
  need("whisper_context_default_params", w.context_default_params);
  need("whisper_init_from_file_with_params_no_state", w.init_from_file);
  need("whisper_init_state", w.init_state);
  need("whisper_full_default_params", w.full_default_params);
  need("whisper_full_with_state", w.full_with_state);
  need("whisper_full_n_segments_from_state", w.n_segments);
  need("whisper_full_get_segment_text_from_state", w.segment_text);
  need("whisper_full_get_segment_t0_from_state", w.segment_t0);
  need("whisper_full_get_segment_t1_from_state", w.segment_t1);
  need("whisper_full_lang_id_from_state", w.lang_id);
  need("whisper_lang_str", w.lang_str);
  need("whisper_free_state", w.free_state);
  need("whisper_free", w.free);
  // libggml's, found through libwhisper.so's own dependencies.
  need("ggml_backend_load_all_from_path", w.load_backends_from);
  need("ggml_backend_dev_count", w.device_count);
  if (!missing.empty()) return file.string() + " lacks " + missing;
  // The runtime loads the compute backends from here when it was given no folder of its own.
  w.folder = library->folder();
  return w;
}

}  // namespace orlix::stt
