// ONNX Runtime loaded at run time rather than linked: a process that never runs a local text model never maps
// its 28 MB, and one without the library (or with a broken copy) still starts and fails its first model load
// with the loader's reason.
//   auto api = load_ort_api(ort_library_file());   // the function table every other call goes through
#pragma once

#include <filesystem>
#include <string>

#include "orlix/core/expected.h"

struct OrtApi;

namespace orlix::ai::onnx {

// The library file the product loads: the copy the build fetched, unless a folder of LD_LIBRARY_PATH holds a
// libonnxruntime.so.1.
std::filesystem::path ort_library_file();

// Loads `file` and returns its function table for the API version of the headers we build with. Fails with
// "cannot load {file}: {reason}", "{file} lacks OrtGetApiBase", or "ONNX Runtime {version} does not offer API
// version {n}". Loading the same file twice maps it once. Blocks on the file; safe from any thread.
Expected<const OrtApi*, std::string> load_ort_api(const std::filesystem::path& file);

}  // namespace orlix::ai::onnx
