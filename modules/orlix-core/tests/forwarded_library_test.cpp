// Entry points of a library loaded at run time: every one found, or none usable and the reason why.
#include "orlix/core/forwarded_library.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "orlix/core/testing/temp_dir.h"

// Declared for its type only: no library defines it.
extern "C" std::size_t orlix_test_entry_no_library_has(const char*);

namespace orlix::testing {
namespace {

// Each X pairs a struct member with the library symbol behind it. The same list declares the
// members and resolves them, so an entry added here keeps both in step.
#define ORLIX_TEST_FOUND_ENTRY_POINTS(X) X(length, strlen)
#define ORLIX_TEST_PARTLY_MISSING_ENTRY_POINTS(X) X(length, strlen) X(missing, orlix_test_entry_no_library_has)

struct FoundEntryPoints {
  ORLIX_TEST_FOUND_ENTRY_POINTS(ORLIX_ENTRY_POINT_MEMBER)
};
struct PartlyMissingEntryPoints {
  ORLIX_TEST_PARTLY_MISSING_ENTRY_POINTS(ORLIX_ENTRY_POINT_MEMBER)
};

// The callback resolves the list into entry and returns nullptr when nothing is missing. Its
// parameters must keep the names library and entry, which the macro's expansion refers to.
LoadedEntryPoints<FoundEntryPoints> load_found(const std::string& file) {
  return load_entry_points<FoundEntryPoints>(file, [](const SharedLibrary& library, FoundEntryPoints& entry)
                                                       -> const char* {
    ORLIX_TEST_FOUND_ENTRY_POINTS(ORLIX_RESOLVE_ENTRY_POINT)
    return nullptr;
  });
}

TEST(ForwardedLibrary, CallsGoThroughOnlyWhenEveryEntryPointWasFound) {
  const auto found = load_found("libc.so.6");
  EXPECT_EQ(found.problem, std::nullopt);
  // strlen("four") is 4, so a result of 99 would mean that the fallback was returned instead of a
  // real call.
  EXPECT_EQ((forward_or<&FoundEntryPoints::length>(found, std::size_t{99}, "four")), 4u);

  // One missing entry point leaves the others unusable too: a half-loaded library is never called.
  const auto partly = load_entry_points<PartlyMissingEntryPoints>(
      "libc.so.6", [](const SharedLibrary& library, PartlyMissingEntryPoints& entry) -> const char* {
        ORLIX_TEST_PARTLY_MISSING_ENTRY_POINTS(ORLIX_RESOLVE_ENTRY_POINT)
        return nullptr;
      });
  EXPECT_EQ(partly.problem, "libc.so.6 lacks orlix_test_entry_no_library_has");
  // strlen does exist in the C library, so a null member shows that one missing symbol discards
  // the found ones as well.
  EXPECT_EQ(partly.entry.length, nullptr);
  EXPECT_EQ((forward_or<&PartlyMissingEntryPoints::length>(partly, std::size_t{99}, "four")), 99u);
}

TEST(ForwardedLibrary, AFileTheLoaderRefusesGivesItsReasonAndTheFallbacks) {
  TempDir dir;
  const auto file = dir.path() / "libbroken.so.1";
  // The file exists but holds plain text, so the loader refuses its content; the second load below
  // has no file at all.
  write_file(file, "not a shared object");
  const auto broken = load_found(file.string());
  ASSERT_TRUE(broken.problem);
  // Only the start is compared, since the rest is the loader's own wording.
  EXPECT_TRUE(broken.problem->starts_with("cannot load " + file.string() + ": ")) << *broken.problem;
  EXPECT_EQ((forward_or<&FoundEntryPoints::length>(broken, std::size_t{99}, "four")), 99u);

  const auto absent = load_found((dir.path() / "libabsent.so.1").string());
  ASSERT_TRUE(absent.problem);
  EXPECT_NE(absent.problem->find("No such file"), std::string::npos) << *absent.problem;
}

}  // namespace
}  // namespace orlix::testing
