// The per-account sync lock: exclusive within this process and against another process, one private file per
// account named by the digest of its scope in a private folder, and a database error (not "sync_busy") when the folder cannot be made.
#include "sync/engine/account_sync_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "orlix/sync/digest.h"
#include "test_support.h"

namespace orlix::sync::engine {
namespace {

std::string code_of(const EngineResult<AccountSyncLock>& lock) {
  return lock ? "locked" : std::string(lock.error().code());
}

TEST(AccountSyncLock, ASecondHolderIsBusyUntilTheFirstLetsGo) {
  orlix::testing::ScopedUmask usual(022);
  orlix::testing::TempDir dir;
  const auto folder = dir.path() / "data" / "sync-locks";  // missing, with a missing parent
  {
    auto first = try_acquire_account_sync_file_lock(folder, "auth:a");
    ASSERT_TRUE(first);
    EXPECT_EQ(code_of(try_acquire_account_sync_file_lock(folder, "auth:a")), "sync_busy");
  }
  EXPECT_EQ(code_of(try_acquire_account_sync_file_lock(folder, "auth:a")), "locked");
  // The file stays, empty.
  const auto file = folder / (sha256_hex("auth:a") + ".lock");
  ASSERT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(std::filesystem::file_size(file), 0u);
  EXPECT_EQ(orlix::testing::mode_of(folder), 0700) << "private to the user, whatever the creation mask";
  EXPECT_EQ(orlix::testing::mode_of(file), 0600);
}

TEST(AccountSyncLock, TwoAccountsLockTwoFilesNamedByTheirDigests) {
  orlix::testing::TempDir dir;
  auto a = try_acquire_account_sync_file_lock(dir.path(), "auth:https://clerk.example:user_1");
  auto b = try_acquire_account_sync_file_lock(dir.path(), "email:someone@example.com");
  ASSERT_TRUE(a);
  ASSERT_TRUE(b);
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) names.insert(entry.path().filename());
  EXPECT_EQ(names, (std::set<std::string>{sha256_hex("auth:https://clerk.example:user_1") + ".lock",
                                          sha256_hex("email:someone@example.com") + ".lock"}));
  EXPECT_EQ(account_sync_lock_file_name("x").size(), 64u + 5u);
}

TEST(AccountSyncLock, AFolderThatCannotBeMadeIsADatabaseError) {
  orlix::testing::TempDir dir;
  std::ofstream(dir.path() / "sync-locks") << "a plain file";
  EXPECT_EQ(code_of(try_acquire_account_sync_file_lock(dir.path() / "sync-locks", "auth:a")), "database");
  EXPECT_EQ(code_of(try_acquire_account_sync_file_lock({}, "auth:a")), "database");
}

TEST(AccountSyncLock, ALockHeldByAnotherProcessIsBusy) {
  orlix::testing::TempDir dir;
  // A lock file left by an earlier run is simply opened again.
  ASSERT_TRUE(try_acquire_account_sync_file_lock(dir.path(), "auth:a"));
  const std::string file = (dir.path() / account_sync_lock_file_name("auth:a")).string();
  int ready[2];
  int release[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(release), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Only system calls in the child: it holds the lock until the parent writes.
    const int fd = ::open(file.c_str(), O_RDWR);
    char byte = ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'y' : 'n';
    (void)!::write(ready[1], &byte, 1);
    (void)!::read(release[0], &byte, 1);
    ::_exit(0);
  }
  char locked = 0;
  ASSERT_EQ(::read(ready[0], &locked, 1), 1);
  ASSERT_EQ(locked, 'y');
  EXPECT_EQ(code_of(try_acquire_account_sync_file_lock(dir.path(), "auth:a")), "sync_busy");
  EXPECT_EQ(code_of(try_acquire_account_sync_file_lock(dir.path(), "auth:b")), "locked");
  (void)!::write(release[1], "x", 1);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_EQ(code_of(try_acquire_account_sync_file_lock(dir.path(), "auth:a")), "locked");
  for (int fd : {ready[0], ready[1], release[0], release[1]}) ::close(fd);
}

}  // namespace
}  // namespace orlix::sync::engine
