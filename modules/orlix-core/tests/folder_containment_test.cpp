/*
 * Checks which paths count as inside a folder once symlinks and dot-dots are resolved. A fixture
 * builds a small tree with links in both directions, and a table then asks inside_folder and
 * ResolvedFolder about the same paths, so the free function and the reusable object must agree.
 */
#include "orlix/core/folder_containment.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "orlix/core/testing/temp_dir.h"

namespace orlix::files {
namespace {

namespace fs = std::filesystem;
using orlix::testing::TempDir;
using orlix::testing::write_file;

// A recordings folder with a file, links inside it to the outside and to the inside, a link outside it to the
// inside, and a sibling whose name starts with the folder's.
class FolderContainmentTest : public ::testing::Test {
 protected:
  // The folders come first because write_file neither creates them nor reports a failure. Each
  // test gets its own tree, as gtest builds a new fixture per test.
  void SetUp() override {
    fs::create_directories(root() / "rec" / "day");
    fs::create_directories(root() / "recordings");
    write_file(root() / "rec" / "a.wav", "a");
    write_file(root() / "secret.txt", "s");
    fs::create_symlink(root() / "secret.txt", root() / "rec" / "out.wav");
    fs::create_directory_symlink(root() / "rec", root() / "alias");
    fs::create_symlink(root() / "rec" / "a.wav", root() / "rec" / "again.wav");
    fs::create_directory_symlink(root() / "recordings", root() / "rec" / "elsewhere");
  }
  fs::path root() const { return dir_.path(); }

  TempDir dir_;
};

TEST_F(FolderContainmentTest, OnlyPathsThatResolveBelowTheFolderAreInside) {
  struct Case {
    const char* name;
    fs::path path;
    bool inside;
  };
  // Plain text comparison would get several rows wrong: rec/elsewhere/x.wav starts with rec but
  // resolves to recordings/x.wav, while alias/a.wav does not and resolves to rec/a.wav. The folder
  // is not inside itself, and files that do not exist yet still get an answer.
  const Case kCases[] = {
      {"a file in it", root() / "rec" / "a.wav", true},
      {"a file not written yet", root() / "rec" / "day" / "new.wav", true},
      {"a file not written yet right in it", root() / "rec" / "new.wav", true},
      {"a folder in it", root() / "rec" / "day", true},
      {"a link inside that leads out", root() / "rec" / "out.wav", false},
      {"a link inside that leads inside", root() / "rec" / "again.wav", true},
      {"a link inside to a folder outside", root() / "rec" / "elsewhere" / "x.wav", false},
      {"a link outside that leads in", root() / "alias" / "a.wav", true},
      {"dot-dot out of it", root() / "rec" / ".." / "secret.txt", false},
      {"the folder itself", root() / "rec", false},
      {"the folder itself, with a dot", root() / "rec" / ".", false},
      {"dot-dot right after it", root() / "rec" / "..", false},
      {"a relative path", fs::path("rec") / "a.wav", false},
      {"a sibling starting with its name", root() / "recordings" / "a.wav", false},
      {"the empty path", fs::path(), false},
  };
  const ResolvedFolder folder(root() / "rec");
  // A trailing slash gives a std::filesystem path an empty last element, which must not affect the
  // answer.
  const ResolvedFolder with_slash(root() / "rec/");
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(inside_folder(c.path, root() / "rec"), c.inside);
    EXPECT_EQ(folder.contains(c.path), c.inside);
    EXPECT_EQ(with_slash.contains(c.path), c.inside);
  }
}

TEST_F(FolderContainmentTest, AFolderReachedThroughALinkHoldsWhatItsTargetHolds) {
  const ResolvedFolder through_link(root() / "alias");
  // The folder's own path is resolved too: alias stands for rec, so a path spelled through rec is
  // inside it.
  EXPECT_TRUE(through_link.contains(root() / "rec" / "a.wav"));
  EXPECT_FALSE(through_link.contains(root() / "rec" / "out.wav"));
  EXPECT_FALSE(ResolvedFolder(fs::path()).contains(root() / "rec" / "a.wav")) << "no folder holds anything";
}

}  // namespace
}  // namespace orlix::files
