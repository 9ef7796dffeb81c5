// A model cache folder filled with the stand-in models that the build wrote, and ORLIX_EMBEDDING_CACHE_DIR
// pointing at it for the life of the object.
//   TextModelCache cache("reranker-without-token-types", "bge-reranker-v2-m3");   // fixture, cache folder
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "orlix/core/testing/temp_dir.h"

namespace orlix::ai::onnx::testing {

inline std::filesystem::path fixture_folder(const std::string& name) {
  return std::filesystem::path(ORLIX_TEST_TEXT_MODELS) / name;
}

// The raw little-endian floats of a fixture file.
inline std::vector<float> read_floats(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<float> values;
  float v = 0;
  while (in.read(reinterpret_cast<char*>(&v), sizeof v)) values.push_back(v);
  return values;
}

class TextModelCache {
 public:
  // An empty cache folder.
  TextModelCache() { point_at_cache(); }
  // The fixture folder `fixture` copied to the cache as the model folder `folder`.
  TextModelCache(const std::string& fixture, const std::string& folder) {
    std::filesystem::copy(fixture_folder(fixture), dir_.path() / folder);
    point_at_cache();
  }
  ~TextModelCache() {
    if (previous_) {
      ::setenv("ORLIX_EMBEDDING_CACHE_DIR", previous_->c_str(), 1);
    } else {
      ::unsetenv("ORLIX_EMBEDDING_CACHE_DIR");
    }
  }
  const std::filesystem::path& path() const { return dir_.path(); }

 private:
  void point_at_cache() {
    if (const char* old = std::getenv("ORLIX_EMBEDDING_CACHE_DIR")) previous_ = old;
    ::setenv("ORLIX_EMBEDDING_CACHE_DIR", dir_.path().c_str(), 1);
  }

  orlix::testing::TempDir dir_;
  std::optional<std::string> previous_;
};

}  // namespace orlix::ai::onnx::testing
