/*
 * Checks which paths come out of HOME and XDG_DATA_HOME, and that a slot holds on to one layout.
 * The resolving tests put their variables in place through ScopedEnv before the call, then compare
 * the whole layout. In the tables an absent value stands for an unset variable and "" for one that
 * is set but empty; both must lead to the same fallback.
 */
#include "app/paths.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include "test_support.h"

namespace orlix::paths {
namespace {

using orlix::testing::ScopedEnv;
using orlix::testing::TempDir;

// Asks the user database and not HOME, so the fallback cases have an expectation that does not
// depend on the variable under test. An account without an entry or home gives an empty path,
// which the test refuses before building its table.
std::filesystem::path account_home() {
  const passwd* entry = getpwuid(getuid());
  return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "";
}

TEST(Paths, HomeIsHomeWhenSetAndTheAccountsHomeOtherwise) {
  ASSERT_FALSE(account_home().empty()) << "the test account needs a home in the user database";
  const struct {
    const char* name;
    std::optional<std::string> home;
    std::filesystem::path expected;
  } cases[] = {
      {"set", "/home/someone", "/home/someone"},
      {"empty_falls_back", "", account_home()},
      {"unset_falls_back", std::nullopt, account_home()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnv home("HOME", c.home);
    auto layout = resolve();
    ASSERT_TRUE(layout) << layout.error().to_string();
    // The extra parentheses keep the commas of the braced layout from splitting the macro's
    // arguments.
    EXPECT_EQ(*layout, (StorageLayout{c.expected / ".orlix/agent.toml", c.expected / ".orlix/logs",
                                      c.expected / ".orlix/models"}));
  }
}

TEST(Paths, AppDataFollowsAnAbsoluteXdgDataHomeOnly) {
  const struct {
    const char* name;
    std::optional<std::string> xdg;
    std::filesystem::path expected_root;
  } cases[] = {
      {"unset", std::nullopt, "/home/someone/.local/share/com.orlix.desktop"},
      {"empty", "", "/home/someone/.local/share/com.orlix.desktop"},
      {"relative_is_ignored", "data/xdg", "/home/someone/.local/share/com.orlix.desktop"},
      {"absolute", "/srv/xdg", "/srv/xdg/com.orlix.desktop"},
  };
  // Fixed for the whole table, so the three fallback cases share one root: "data/xdg" is dropped,
  // not joined to HOME.
  ScopedEnv home("HOME", "/home/someone");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
    auto layout = resolve_app_data();
    ASSERT_TRUE(layout) << layout.error().to_string();
    const auto& root = c.expected_root;
    EXPECT_EQ(*layout, (AppDataLayout{root, root / "orlix.db", root / "orlix/audio", root / "logs"}));
  }
}

TEST(Paths, ResolvingCreatesNothing) {
  TempDir home_dir;
  ScopedEnv home("HOME", home_dir.path().string());
  // Unset, so app data also resolves under the temporary home and the emptiness check covers both
  // calls.
  ScopedEnv xdg("XDG_DATA_HOME", std::nullopt);
  ASSERT_TRUE(resolve());
  ASSERT_TRUE(resolve_app_data());
  EXPECT_TRUE(std::filesystem::is_empty(home_dir.path()));
}

TEST(StorageLayoutSlot, IsEmptyUntilSetAndKeepsTheFirstLayout) {
  StorageLayoutSlot slot;
  auto empty = slot.get();
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().kind(), error::ErrorKind::Configuration);
  EXPECT_EQ(empty.error().message(), "Storage layout not initialized");

  const StorageLayout first{"/a/.orlix/agent.toml", "/a/.orlix/logs", "/a/.orlix/models"};
  const StorageLayout second{"/b/.orlix/agent.toml", "/b/.orlix/logs", "/b/.orlix/models"};
  EXPECT_TRUE(slot.set(first));
  EXPECT_FALSE(slot.set(second));
  auto stored = slot.get();
  ASSERT_TRUE(stored);
  EXPECT_EQ(*stored, first);
}

}  // namespace
}  // namespace orlix::paths
