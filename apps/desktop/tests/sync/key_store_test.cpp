/*
 * Runs the key store against a fake credential store and checks both the results and the exact
 * texts left behind. The fixture's put() and peek() go straight to the fake under the hashed
 * account name, so a test can plant malformed items and see what a call really stored. Some tests
 * call the plain functions and others the task functions, which take the scope as an owned string.
 * Errors fall into two groups here: InvalidData for unacceptable content or ids, Storage for a
 * blank scope or a keyring that fails or does not persist.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "orlix/sync/url_base64.h"
#include "platform/testing/fake_credential_store.h"
#include "sync/key_store.h"
#include "sync/key_store_tasks.h"
#include "sync/sync_api_test_support.h"

namespace orlix::sync::key_store {
namespace {

constexpr std::string_view kScope = "auth:https://clerk.example:user_1";
constexpr std::string_view kDevice = "01953f10-2c4d-7e88-a1b2-c3d4e5f60718";

// 32 bytes encode to 43 characters without padding. Different fill values give different keys, so
// a test can tell by the text alone which key is in which entry.
std::string key_text(std::uint8_t fill) {
  std::array<std::uint8_t, 32> bytes{};
  bytes.fill(fill);
  return encode_url_base64(bytes);
}

class KeyStoreOnTheFake : public ::testing::Test {
 protected:
  void put(std::string_view service, std::string text) { store_.put(service, account_name(kScope), std::move(text)); }
  std::optional<std::string> peek(std::string_view service) { return store_.peek(service, account_name(kScope)); }

  platform::testing::FakeCredentialStore store_;
};

TEST_F(KeyStoreOnTheFake, AccountNamesHashTheExactScope) {
  // The expected name is written out, not computed. If the derivation changed, items already
  // stored under the old names would no longer be found, and this line would fail.
  EXPECT_EQ(account_name("a"), "account-ca978112ca1bbdcafac231b39a23dc4da786eff8147c4e72b9807785afee48bb");
  // The scope is hashed exactly as given: neither case nor a leading space is normalized, so each
  // variant has its own entry.
  EXPECT_NE(account_name("Auth:x"), account_name("auth:x"));
  EXPECT_NE(account_name(" auth:x"), account_name("auth:x"));
  // The last text is a tab followed by a no-break space, so the blank check has to know more than
  // ASCII whitespace.
  for (std::string_view blank : {"", "   ", "\t\u00A0"}) {
    auto entry = open_entry(store_, blank, kRootKeyService);
    ASSERT_FALSE(entry);
    EXPECT_EQ(entry.error(), KeyStoreError::Storage);
  }
  EXPECT_EQ(store_.calls(), 0) << "a blank scope never reaches the keyring";
}

TEST_F(KeyStoreOnTheFake, RootKeyTexts) {
  struct Case {
    const char* name;
    std::string stored;
    bool loads;
  };
  const std::string good = key_text(5);
  // A trailing newline is tolerated, padding is not. The "+" and "/" texts have the 43 characters
  // of a real key, so it is not their length that refuses them. The 31-byte text is well encoded
  // but one byte short.
  const Case cases[] = {
      {"canonical", good, true},
      {"trailing_newline", good + "\n", true},
      {"padded", good + "=", false},
      {"standard_alphabet", std::string(42, 'A') + "+", false},
      {"slash", std::string(42, 'A') + "/", false},
      {"31_bytes", encode_url_base64(std::vector<std::uint8_t>(31, 1)), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    put(kRootKeyService, c.stored);
    auto loaded = load_root_key(store_, kScope, kRootKeyService);
    if (c.loads) {
      ASSERT_TRUE(loaded && *loaded);
      // Encoding the loaded key again gives the canonical text, also for the item stored with a
      // newline.
      EXPECT_EQ(encode_url_base64((*loaded)->bytes()), good);
    } else {
      ASSERT_FALSE(loaded);
      EXPECT_EQ(loaded.error(), KeyStoreError::InvalidData);
      EXPECT_EQ(peek(kRootKeyService), c.stored) << "an unreadable item stays";
    }
  }
}

TEST_F(KeyStoreOnTheFake, NothingStoredLoadsAsNoneAndDeletes) {
  // The star unwraps the result, so what is tested is the optional inside: the load succeeded and
  // found nothing. Absence is not an error, and the deletes below treat it as success too.
  EXPECT_FALSE(*load_active_root_key_task(store_, std::string(kScope)));
  EXPECT_FALSE(*load_staged_root_key_task(store_, std::string(kScope)));
  EXPECT_FALSE(*load_device_identity_task(store_, std::string(kScope)));
  EXPECT_TRUE(delete_root_keys_task(store_, std::string(kScope)));
  EXPECT_TRUE(delete_device_identity_task(store_, std::string(kScope)));
}

TEST_F(KeyStoreOnTheFake, DeviceIdentityTexts) {
  const std::string seed = key_text(9);
  struct Case {
    const char* name;
    std::string stored;
    // The two optionals are read together. An error means the load must fail; no error and no
    // device_id means it must succeed with an identity that lacks an id.
    std::optional<KeyStoreError> error;
    std::optional<std::string> device_id;
  };
  // A JSON object needs version 1, a UUID and the key, while unknown members and outer spaces are
  // ignored. A text that is just the key also loads, but without a device id.
  const Case cases[] = {
      {"stored_form", R"({"version":1,"deviceId":")" + std::string(kDevice) + R"(","signingKey":")" + seed + R"("})",
       std::nullopt, std::string(kDevice)},
      {"extra_keys", R"( {"label":"old","version":1,"deviceId":")" + std::string(kDevice) + R"(","signingKey":")" + seed +
                         R"(","x":[1]} )",
       std::nullopt, std::string(kDevice)},
      {"version_2", R"({"version":2,"deviceId":")" + std::string(kDevice) + R"(","signingKey":")" + seed + R"("})",
       KeyStoreError::InvalidData, std::nullopt},
      {"device_id_not_uuid", R"({"version":1,"deviceId":"desk","signingKey":")" + seed + R"("})",
       KeyStoreError::InvalidData, std::nullopt},
      {"without_key", R"({"version":1,"deviceId":")" + std::string(kDevice) + R"("})", KeyStoreError::InvalidData,
       std::nullopt},
      {"bare_key", seed, std::nullopt, std::nullopt},
      {"bare_key_with_newline", "\n" + seed + "\n", std::nullopt, std::nullopt},
      {"empty", "", KeyStoreError::InvalidData, std::nullopt},
      {"array_is_no_object", R"([1,")" + std::string(kDevice) + R"(",")" + seed + R"("])", KeyStoreError::InvalidData,
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    put(kDeviceAuthService, c.stored);
    auto loaded = load_device_auth_identity(store_, kScope);
    if (c.error) {
      ASSERT_FALSE(loaded);
      EXPECT_EQ(loaded.error(), *c.error);
      // A failed load holds no identity, so the checks below must be skipped.
      continue;
    }
    ASSERT_TRUE(loaded && *loaded);
    EXPECT_EQ((*loaded)->device_id, c.device_id);
    EXPECT_EQ(encode_url_base64((*loaded)->signing_key.seed()), seed);
  }
}

// Follows one identity from a bare key to the JSON form. The bare item is loaded, its key is saved
// together with an id, and the stored text must match character for character.
TEST_F(KeyStoreOnTheFake, SavedIdentityIsCompactJsonWithTheIdAsGiven) {
  const std::string seed = key_text(9);
  put(kDeviceAuthService, seed);
  auto bare = load_device_identity_task(store_, std::string(kScope));
  ASSERT_TRUE(bare && *bare && !(*bare)->device_id);
  // Upper case shows that the id is stored as given and not rewritten in lower case.
  const std::string upper = "01953F10-2C4D-7E88-A1B2-C3D4E5F60718";
  // The signing key is moved out of the loaded identity, so bare must not be used for its key
  // afterwards.
  ASSERT_TRUE(save_device_identity_task(store_, std::string(kScope), upper, std::move((*bare)->signing_key)));
  EXPECT_EQ(peek(kDeviceAuthService), R"({"version":1,"deviceId":")" + upper + R"(","signingKey":")" + seed + R"("})");

  // Earlier steps have already used the store, so the count is taken here and compared after the
  // refusal. It stays the same because the id "abc" is rejected before any keyring call.
  const int calls = store_.calls();
  auto refused = create_device_identity_task(store_, std::string(kScope), "abc");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), KeyStoreError::InvalidData);
  EXPECT_EQ(store_.calls(), calls) << "the keyring is not touched";

  auto created = create_device_identity_task(store_, std::string(kScope), std::string(kDevice));
  ASSERT_TRUE(created);
  auto reloaded = load_device_identity_task(store_, std::string(kScope));
  ASSERT_TRUE(reloaded && *reloaded);
  // Equal public keys show that the key handed back by the creation is the one that was stored.
  EXPECT_EQ((*reloaded)->signing_key.public_key(), created->public_key());
}

// Staging writes to an entry of its own, so key 1 stays active next to key 2 until the promotion,
// which writes the active entry first and then removes the staged one.
TEST_F(KeyStoreOnTheFake, RotationKeepsTheActiveKeyUntilPromoted) {
  ASSERT_TRUE(store_active_root_key_task(store_, std::string(kScope), *RootKey::from_storage(key_text(1))));
  ASSERT_TRUE(stage_root_key_task(store_, std::string(kScope), *RootKey::from_storage(key_text(2))));
  EXPECT_EQ(peek(kRootKeyService), key_text(1));
  EXPECT_EQ(peek(kStagedRootKeyService), key_text(2));

  store_.set_failing_saves(true);
  auto failed = promote_staged_root_key_task(store_, std::string(kScope), *RootKey::from_storage(key_text(2)));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), KeyStoreError::Storage);
  EXPECT_EQ(peek(kRootKeyService), key_text(1)) << "a failed first write changes nothing";
  EXPECT_EQ(peek(kStagedRootKeyService), key_text(2));

  store_.set_failing_saves(false);
  // The result holds an optional, which holds the key: two stars reach the key, and the move hands
  // it to the promotion.
  auto staged = load_staged_root_key_task(store_, std::string(kScope));
  ASSERT_TRUE(staged && *staged);
  ASSERT_TRUE(promote_staged_root_key_task(store_, std::string(kScope), std::move(**staged)));
  EXPECT_EQ(peek(kRootKeyService), key_text(2));
  EXPECT_FALSE(peek(kStagedRootKeyService));
  // Deleting succeeds although the staged entry is already gone after the promotion.
  ASSERT_TRUE(delete_root_keys_task(store_, std::string(kScope)));
  EXPECT_FALSE(peek(kRootKeyService));
}

TEST_F(KeyStoreOnTheFake, FailuresOfTheKeyring) {
  put(kRootKeyService, key_text(1));
  // Unlike set_failing_saves(), this makes loads and deletes fail as well.
  store_.set_failing(true);
  EXPECT_EQ(load_root_key(store_, kScope, kRootKeyService).error(), KeyStoreError::Storage);
  EXPECT_EQ(delete_entry(store_, kScope, kRootKeyService).error(), KeyStoreError::Storage);
  store_.set_failing(false);

  // A keyring that fell back to memory would forget the key at exit: nothing is kept there.
  store_.set_persistent(false);
  EXPECT_EQ(save_root_key(store_, kScope, kRootKeyService, *RootKey::from_storage(key_text(3))).error(),
            KeyStoreError::Storage);
  // Loading is refused too, although key 1 is still in the store. The peek below shows that the
  // refused save of key 3 did not overwrite it.
  EXPECT_EQ(load_root_key(store_, kScope, kRootKeyService).error(), KeyStoreError::Storage);
  EXPECT_EQ(peek(kRootKeyService), key_text(1));
}

}  // namespace
}  // namespace orlix::sync::key_store
