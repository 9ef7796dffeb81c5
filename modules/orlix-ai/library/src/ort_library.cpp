/*
 * Finds the ONNX Runtime shared library, opens it and asks its one entry point for the function
 * table matching the headers' API version.
 */
#include "ort_library.h"

#include <onnxruntime_c_api.h>

#include <fmt/format.h>

#include "orlix/core/shared_library.h"

namespace orlix::ai::onnx {

std::filesystem::path ort_library_file() {
  return SharedLibrary::locate(ORLIX_ONNXRUNTIME_FOLDER, "libonnxruntime.so.1");
}

Expected<const OrtApi*, std::string> load_ort_api(const std::filesystem::path& file) {
  auto library = SharedLibrary::open(file.string());
  if (!library) return library.error();
  // The type comes from the header's declaration, but decltype does not evaluate it, so no
  // link-time reference to the library arises.
  decltype(&::OrtGetApiBase) api_base = nullptr;
  if (!library->resolve("OrtGetApiBase", api_base)) return file.string() + " lacks OrtGetApiBase";
  const OrtApiBase* base = api_base();
  // GetApi returns null for a version the library does not support.
  const OrtApi* api = base != nullptr ? base->GetApi(ORT_API_VERSION) : nullptr;
  if (api == nullptr) {
    return fmt::format("ONNX Runtime {} does not offer API version {}",
                       base != nullptr ? base->GetVersionString() : "(unknown)", ORT_API_VERSION);
  }
  return api;
}

}  // namespace orlix::ai::onnx
