// The keyring store on a real Secret Service: a private session bus with a gnome-keyring daemon unlocked with a
// fixed password, HOME and XDG_DATA_HOME inside a temporary folder. libsecret keeps its connection to the bus
// for the life of the process, so the checks run in a child of this test binary started on that bus.
#include "platform/linux/credential_store_libsecret.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "sync/engine/account_sync_data_cleanup.h"
#include "app/testing/log_capture.h"
#include "auth_store/auth_log.h"
#include "auth_store/clerk_transport_store.h"
#include "sync/key_store.h"
#include "sync/key_store_tasks.h"
#include "test_support.h"

namespace orlix::platform::linux_desktop {
namespace {

constexpr const char* kOnPrivateKeyringVariable = "ORLIX_TEST_ON_PRIVATE_KEYRING";
constexpr const char* kWithoutBusVariable = "ORLIX_TEST_WITHOUT_BUS";
constexpr std::string_view kAccount = "auth:https://clerk.example:user_1";

bool on_private_keyring() { return std::getenv(kOnPrivateKeyringVariable) != nullptr; }

// Locks the login collection through the Secret Service's own Lock call, as a screen locker does.
void lock_login_collection() {
  ASSERT_EQ(std::system("gdbus call --session --dest org.freedesktop.secrets --object-path /org/freedesktop/secrets "
                        "--method org.freedesktop.Secret.Service.Lock "
                        "\"['/org/freedesktop/secrets/collection/login']\" >/dev/null"),
            0);
}

// Run only as the child below, on the private bus, before the collection is locked.
TEST(LibsecretOnPrivateKeyring, TheSyncKeyStoreKeepsARootKeyAndAnIdentity) {
  if (!on_private_keyring()) GTEST_SKIP() << "runs in the child of KeyringProcess.LockedCollection";
  LibsecretCredentialStore store({.call_time_limit = std::chrono::milliseconds(5'000)});
  const std::string scope(kAccount);
  const std::string device_id = "01953f10-2c4d-7e88-a1b2-c3d4e5f60718";
  const sync::RootKey key = sync::RootKey::generate();
  ASSERT_TRUE(sync::key_store::save_root_key(store, scope, sync::key_store::kRootKeyService, key));
  auto created = sync::key_store::create_device_identity_task(store, scope, device_id);
  ASSERT_TRUE(created);
  EXPECT_TRUE(store.persistent());

  auto loaded = sync::key_store::load_active_root_key_task(store, scope);
  ASSERT_TRUE(loaded && *loaded);
  EXPECT_TRUE(std::ranges::equal((*loaded)->bytes(), key.bytes()));
  auto identity = sync::key_store::load_device_identity_task(store, scope);
  ASSERT_TRUE(identity && *identity);
  EXPECT_EQ((*identity)->device_id, device_id);
  EXPECT_EQ((*identity)->signing_key.public_key(), created->public_key());
  auto raw = store.load(sync::key_store::kRootKeyService, sync::key_store::account_name(scope));
  ASSERT_TRUE(raw && *raw) << "the item sits under the digest of the scope";
  EXPECT_FALSE(*store.load(sync::key_store::kRootKeyService, scope));
}

// Run only as the child below, on the private bus.
TEST(LibsecretOnPrivateKeyring, AnItemOfALockedCollectionIsLockedNotMissing) {
  if (!on_private_keyring()) GTEST_SKIP() << "runs in the child of KeyringProcess.LockedCollection";
  LibsecretCredentialStore store({.call_time_limit = std::chrono::milliseconds(5'000)});
  ASSERT_TRUE(store.save(auth::kClerkTransportService, auth::kClerkTransportAccount, "Bearer kept"));
  const std::string key_account = sync::key_store::account_name(kAccount);
  ASSERT_TRUE(store.save(sync::key_store::kRootKeyService, key_account, "root key"));
  auto loaded = store.load(auth::kClerkTransportService, auth::kClerkTransportAccount);
  ASSERT_TRUE(loaded && *loaded) << "the unlocked keyring answers";
  EXPECT_EQ(**loaded, "Bearer kept");

  lock_login_collection();
  app::testing::LogCapture logs(std::string(auth::kAuthTarget));
  const struct {
    const char* name;
    std::string_view service, account;
    bool present;
  } items[] = {
      {"the transport header", auth::kClerkTransportService, auth::kClerkTransportAccount, true},
      {"the root key", sync::key_store::kRootKeyService, key_account, true},
      {"an item never stored", sync::key_store::kDeviceAuthService, kAccount, false},
  };
  for (const auto& item : items) {
    SCOPED_TRACE(item.name);
    auto load = store.load(item.service, item.account);
    auto remove = store.remove(item.service, item.account);
    if (item.present) {
      ASSERT_FALSE(load) << "a locked item read as missing";
      EXPECT_EQ(load.error().to_string().find("the desktop keyring is locked"), std::string("Service not available: ").size())
          << load.error().to_string();
      ASSERT_FALSE(remove) << "a locked item read as removed or missing";
    } else {
      ASSERT_TRUE(load);
      EXPECT_FALSE(*load);
      ASSERT_TRUE(remove);
      EXPECT_FALSE(*remove);
    }
  }
  // Nothing moved to memory: the store still asks the keyring, which still holds the items.
  EXPECT_FALSE(store.load(auth::kClerkTransportService, auth::kClerkTransportAccount));

  // Sign-out's removal warns; account deletion's cleanup fails, so it reports the credentials as not removed.
  auth::ClerkTransportStore(&store).clear();
  EXPECT_TRUE(logs.has_starting_with("Clerk transport header could not be removed from the Keychain error="));
  orlix::testing::TempDir locks;
  EXPECT_FALSE(sync::engine::make_account_sync_data_cleanup({.credentials = &store, .sync_locks_dir = locks.path()})
                   ->remove_account_sync_data(kAccount));
}

TEST(KeyringProcess, LockedCollection) {
  if (on_private_keyring()) GTEST_SKIP() << "the child itself";
  if (std::system("command -v dbus-run-session >/dev/null && command -v gnome-keyring-daemon >/dev/null && "
                  "command -v gdbus >/dev/null") != 0) {
    GTEST_SKIP() << "dbus-run-session, gnome-keyring-daemon or gdbus is not installed";
  }
  orlix::testing::TempDir home;
  const auto script = home.path() / "keyring.sh";
  std::ofstream(script) << "set -e\n"
                           "printf 'test-password' | gnome-keyring-daemon --unlock --components=secrets >/dev/null\n"
                           "exec \"$1\" --gtest_filter=LibsecretOnPrivateKeyring.*\n";
  // libsecret's search leaves a few bytes behind for each item it finds (gio's asynchronous set-up of the item
  // object), outside anything this code holds. The library has no frame pointers: only the slow unwinder sees
  // the frame the suppression names.
  const auto suppressions = home.path() / "lsan.supp";
  std::ofstream(suppressions) << "leak:secret_item_new_for_dbus_path\n";
  const auto self = std::filesystem::read_symlink("/proc/self/exe");
  const auto r = orlix::testing::run_process(
      "/usr/bin/dbus-run-session", {"--", "/bin/sh", script.string(), self.string()},
      {{"HOME", home.path().string()},
       {"XDG_DATA_HOME", (home.path() / "data").string()},
       {"XDG_RUNTIME_DIR", std::nullopt},
       {"DISPLAY", std::nullopt},
       {"DBUS_SESSION_BUS_ADDRESS", std::nullopt},
       {"ASAN_OPTIONS", "detect_leaks=1:fast_unwind_on_malloc=0"},
       {"LSAN_OPTIONS", "suppressions=" + suppressions.string()},
       {kOnPrivateKeyringVariable, "1"}},
      home.path());
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("[  PASSED  ] 2 tests"), std::string::npos) << r.out << r.err;
  EXPECT_EQ(r.out.find("SKIPPED"), std::string::npos) << r.out;
}

// Run only as the child below, where no session bus can be reached: the store falls back to memory, and the
// sync key store keeps nothing there.
TEST(LibsecretWithoutBus, TheSyncKeyStoreRefusesTheMemoryFallback) {
  if (std::getenv(kWithoutBusVariable) == nullptr) GTEST_SKIP() << "runs in the child of KeyringProcess.NoBus";
  LibsecretCredentialStore store({.call_time_limit = std::chrono::milliseconds(2'000)});
  const sync::RootKey key = sync::RootKey::generate();
  auto saved = sync::key_store::save_root_key(store, kAccount, sync::key_store::kRootKeyService, key);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), sync::KeyStoreError::Storage);
  EXPECT_FALSE(store.persistent());
  auto loaded = sync::key_store::load_active_root_key_task(store, std::string(kAccount));
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error(), sync::KeyStoreError::Storage);
}

TEST(KeyringProcess, NoBus) {
  if (std::getenv(kWithoutBusVariable) != nullptr || on_private_keyring()) GTEST_SKIP() << "the child itself";
  orlix::testing::TempDir home;
  const auto self = std::filesystem::read_symlink("/proc/self/exe");
  const auto r = orlix::testing::run_process(
      self.string(), {"--gtest_filter=LibsecretWithoutBus.*"},
      {{"HOME", home.path().string()},
       {"XDG_DATA_HOME", (home.path() / "data").string()},
       {"XDG_RUNTIME_DIR", std::nullopt},
       {"DISPLAY", std::nullopt},
       {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (home.path() / "no-bus").string()},
       {kWithoutBusVariable, "1"}},
      home.path());
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("[  PASSED  ] 1 test"), std::string::npos) << r.out << r.err;
}

}  // namespace
}  // namespace orlix::platform::linux_desktop
