// ONNX Runtime is loaded by the first model load rather than at start: a missing or broken library file gives
// that load the loader's reason, and the process goes on.
#include "ort_library.h"

#include <gtest/gtest.h>

#include <string>

#include "orlix/core/testing/temp_dir.h"

namespace orlix::ai::onnx {
namespace {

TEST(OrtLibrary, TheBuildsLibraryOffersOurApiVersion) {
  auto api = load_ort_api(ort_library_file());
  ASSERT_TRUE(api) << api.error();
  EXPECT_NE(*api, nullptr);
}

TEST(OrtLibrary, AnUnloadableFileGivesTheLoadersReason) {
  orlix::testing::TempDir dir;
  const auto garbage = dir.path() / "libonnxruntime.so.1";
  orlix::testing::write_file(garbage, "not a shared object");
  const auto missing = (dir.path() / "absent" / "libonnxruntime.so.1").string();
  const struct {
    const char* name;
    std::string file;
    std::string expect;
  } cases[] = {
      {"a missing file", missing,
       "cannot load " + missing + ": cannot open shared object file: No such file or directory"},
      {"a file that is no shared object", garbage.string(), "cannot load " + garbage.string() + ": "},
      {"another library", "libm.so.6", "libm.so.6 lacks OrtGetApiBase"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto api = load_ort_api(c.file);
    ASSERT_FALSE(api);
    EXPECT_TRUE(api.error().starts_with(c.expect)) << api.error();
  }
}

}  // namespace
}  // namespace orlix::ai::onnx
