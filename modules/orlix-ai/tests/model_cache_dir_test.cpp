/*
 * Checks which folder is chosen for cached models, using a temporary home and changed environment
 * variables. A variable that is not blank wins, then the XDG cache folder, then .cache in the home
 * folder. If that folder cannot be made, a folder in the temporary directory takes over, and these
 * tests pin its name, mode and owner. The environment belongs to the whole process, so these tests
 * must not run in parallel threads.
 */
#include "orlix/ai/model_cache_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <optional>

#include "orlix/core/testing/log_capture.h"
#include "orlix/core/testing/temp_dir.h"

namespace orlix::ai {
namespace {

namespace fs = std::filesystem;
using orlix::testing::TempDir;

// Sets environment variables for one test and puts the old values back.
class EnvScope {
 public:
  void set(const std::string& name, std::optional<std::string> value) {
    // Only the first call for a name saves the old value. A later call would otherwise save what
    // the test itself had set, and the destructor would restore that.
    if (!saved_.count(name)) {
      const char* old = std::getenv(name.c_str());
      // The text is copied at once, because the setenv below may invalidate the pointer from
      // getenv.
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    // No value removes the variable, while an empty string sets it to empty. The tests need both
    // states.
    value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
  }
  ~EnvScope() {
    for (const auto& [name, value] : saved_) value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

class ModelCacheDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(home_ / "home");
    fs::create_directories(home_ / "tmp");
    env_.set("HOME", (home_ / "home").string());
    env_.set("TMPDIR", (home_ / "tmp").string());
    env_.set("XDG_CACHE_HOME", std::nullopt);
    env_.set("ORLIX_EMBEDDING_CACHE_DIR", std::nullopt);
  }
  fs::path fallback() const { return home_ / "tmp" / ("orlix-onnx-models-" + std::to_string(::geteuid())); }

  // Declared before env_ and so destroyed after it: the variables are restored before the folder
  // they point to is removed.
  TempDir home_;
  EnvScope env_;
};

TEST_F(ModelCacheDirTest, TheVariableWinsOnlyWhenNotBlank) {
  struct Case {
    const char* name;
    std::optional<std::string> value;
    bool is_default;
  };
  // The blank value ends in a no-break space, so a check for ASCII white space alone would not
  // treat it as blank.
  const Case cases[] = {
      {"unset", std::nullopt, true},
      {"empty", "", true},
      {"blank", " \t\u00A0", true},
      {"padded value is kept untrimmed", "  /srv/models ", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    env_.set("ORLIX_EMBEDDING_CACHE_DIR", c.value);
    log::testing::LogCapture logs("orlix_ai");
    const auto dir = resolve_model_cache_dir();
    if (c.is_default) {
      EXPECT_EQ(dir, home_ / "home/.cache/orlix/onnx-models");
      EXPECT_TRUE(fs::is_directory(dir));
    } else {
      EXPECT_EQ(dir.string(), *c.value);
      // A folder named by the variable is returned as given and not created, unlike the default
      // one.
      EXPECT_FALSE(fs::exists(*c.value));
    }
    EXPECT_TRUE(logs.lines().empty());
  }
}

TEST_F(ModelCacheDirTest, FollowsTheXdgCacheFolder) {
  env_.set("XDG_CACHE_HOME", (home_ / "xdg").string());
  EXPECT_EQ(resolve_model_cache_dir(), home_ / "xdg/orlix/onnx-models");
}

TEST_F(ModelCacheDirTest, AHomeThatCannotHoldTheFolderFallsBackToAPrivateTemporaryOne) {
  // A plain file in the way blocks the folder even for root, whom permission bits would not stop.
  orlix::testing::write_file(home_ / "home/.cache", "a file where the folder should be");
  log::testing::LogCapture logs("orlix_ai");
  const auto dir = resolve_model_cache_dir();
  EXPECT_EQ(dir, fallback());
  struct stat st {};
  ASSERT_EQ(::stat(dir.c_str(), &st), 0);
  // The mask drops the file type bits but keeps the setuid, setgid and sticky bits in the
  // comparison.
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  ASSERT_EQ(logs.lines().size(), 1u);
  EXPECT_EQ(logs.lines()[0].level, log::Level::Warn);
  EXPECT_TRUE(logs.lines()[0].message.starts_with("Could not create model cache dir: ")) << logs.lines()[0].message;
  EXPECT_NE(logs.lines()[0].message.find("; falling back to temp dir"), std::string::npos);

  // An existing fallback of this user is reused and tightened.
  ::chmod(dir.c_str(), 0755);
  EXPECT_EQ(resolve_model_cache_dir(), fallback());
  ASSERT_EQ(::stat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
}

TEST_F(ModelCacheDirTest, AFallbackThatIsNotThisUsersOwnFolderIsRefused) {
  orlix::testing::write_file(home_ / "home/.cache", "a file where the folder should be");
  fs::create_directories(home_ / "elsewhere");
  // The link leads to a real folder of this user, so a check that follows links would accept it.
  fs::create_directory_symlink(home_ / "elsewhere", fallback());  // planted by someone else
  const auto dir = resolve_model_cache_dir();
  EXPECT_NE(dir, fallback());
  EXPECT_TRUE(dir.filename().string().starts_with(fallback().filename().string() + "-"));
  struct stat st {};
  // lstat looks at the returned path itself, where stat would report the target of a link.
  ASSERT_EQ(::lstat(dir.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_uid, ::geteuid());
  EXPECT_EQ(st.st_mode & 07777, 0700u);
}

TEST_F(ModelCacheDirTest, AFallbackOwnedByAnotherUserIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a folder to another user needs root";
  orlix::testing::write_file(home_ / "home/.cache", "a file where the folder should be");
  fs::create_directory(fallback());
  // Root could write to this folder anyway, so only a check of the owner can turn it down.
  ASSERT_EQ(::chown(fallback().c_str(), 65534, 65534), 0);
  EXPECT_NE(resolve_model_cache_dir(), fallback());
}

}  // namespace
}  // namespace orlix::ai
