// Device registration through the fake sync service (the reply checks, the realm's first epoch, the request's
// key), the display name, the identity's life cycle in the keyring and the state, and the mapping of
// registration failures for keys the user typed.
#include <gtest/gtest.h>

#include "orlix/sync/url_base64.h"
#include "sync/engine/device_identity.h"
#include "sync/engine/device_registration.h"
#include "sync/engine/recovery_registration_error.h"
#include "sync_engine_fixture.h"

namespace orlix::sync::testing {
namespace {

using Kind = SyncEngineError::Kind;

using DeviceRegistrationTest = SyncEngineTest;

// Follows one registration from the reply to the service's stored device and the request body,
// then repeats it with the same key and with another one.
TEST_F(DeviceRegistrationTest, AFirstDeviceCreatesTheRealmAtEpochOneWithItsKey) {
  auto context = open_context();
  const RootKey key = key_filled(9);
  auto registered = engine::register_device(context.client, key, 1);
  ASSERT_TRUE(registered) << registered.error().code();
  EXPECT_EQ(registered->key_epoch, 1u);
  EXPECT_EQ(registered->device.device_id, context.device_id);
  EXPECT_EQ(sync_.key_epoch(kServiceAccount), 1u);
  // The realm is tied to the key through a commitment made from the key and the epoch, and later
  // registrations at that epoch are measured against it.
  EXPECT_EQ(sync_.key_commitment(kServiceAccount), commitment_of(key, 1));
  const auto device = sync_.device(kServiceAccount, context.device_id);
  ASSERT_TRUE(device);
  EXPECT_EQ(device->public_key, context.client.identity()->signing_key.public_key());
  EXPECT_EQ(device->platform, DevicePlatform::Linux);

  // The request as sent: 43 URL-safe characters of the public key, the build's version.
  auto sent = json::from_text<DeviceRegistrationRequest>(sync_.requests().back().body);
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->auth_public_key, context.auth_public_key);
  // Unpadded base64 carries 6 bits a character, so a 32-byte key of 256 bits takes 43: the first
  // 42 hold 252 bits and the last one the remaining 4.
  EXPECT_EQ(sent->auth_public_key.size(), 43u);
  // Finding no character outside this alphabet also rules out "+", "/" and "=" padding.
  EXPECT_EQ(sent->auth_public_key.find_first_not_of(
                "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
            std::string::npos);
  EXPECT_EQ(sent->app_version, engine::registered_app_version());

  // Registering again at the realm's epoch with the same key succeeds; another key is a mismatch.
  auto again = engine::register_device_at_current_epoch(context.client, key);
  ASSERT_TRUE(again) << again.error().code();
  EXPECT_EQ(again->key_epoch, 1u);
  // Epoch 1 is already bound to the first key, so a different key at the same epoch is refused
  // instead of replacing it.
  auto other = engine::register_device(context.client, key_filled(8), 1);
  ASSERT_FALSE(other);
  EXPECT_EQ(other.error().code(), "recovery_code_mismatch");
  EXPECT_EQ(engine::map_recovery_registration_error(other.error()).kind(), Kind::RecoveryCodeMismatch);
}

TEST_F(DeviceRegistrationTest, RepliesThatDoNotEchoTheRequestAreInvalid) {
  auto context = open_context();
  struct Case {
    const char* name;
    // Each function spoils one field of an otherwise valid reply, so a case fails for that field
    // alone.
    std::function<void(DeviceRegistrationResponse&)> spoil;
  };
  const Case cases[] = {
      {"another epoch", [](auto& r) { r.key_epoch = 2; }},
      {"a negative cursor", [](auto& r) { r.latest_cursor = -1; }},
      {"another device", [](auto& r) { r.device.device_id = kTargetDevice; }},
      {"another name", [](auto& r) { r.device.display_name = "Elsewhere"; }},
      {"another platform", [](auto& r) { r.device.platform = DevicePlatform::Macos; }},
      {"another version", [](auto& r) { r.device.app_version = "9.9.9"; }},
      {"not current", [](auto& r) { r.device.is_current = false; }},
      {"revoked", [](auto& r) { r.device.revoked_at = *time::parse_rfc3339("2025-01-02T00:00:00Z"); }},
      {"an ack cursor beyond the latest", [](auto& r) { r.device.ack_cursor = 5; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The reply is built afresh for every case, so no change carries over. Its latest cursor lies
    // below the 5 that the last case puts into the ack cursor.
    DeviceRegistrationResponse reply = registration_of(context.device_id, 1, 3);
    c.spoil(reply);
    sync_.script("POST", "/devices", json_reply(200, json::to_text(reply)));
    auto registered = engine::register_device(context.client, key_filled(1), 1);
    ASSERT_FALSE(registered);
    EXPECT_EQ(registered.error().code(), "invalid_response");
  }
  // The same reply left unspoiled is accepted, which shows that the refusals above come from the
  // changed fields.
  sync_.script("POST", "/devices", json_reply(200, json::to_text(registration_of(context.device_id, 1, 3))));
  EXPECT_TRUE(engine::register_device(context.client, key_filled(1), 1));
  // Epoch 0 has no commitment: nothing is sent.
  const auto sent = sync_.requests().size();
  // The epoch is checked before the request is built, so the error is a local one and the request
  // count taken above must not move.
  EXPECT_EQ(engine::register_device(context.client, key_filled(1), 0).error().code(), "key_store");
  // Nor without an identity to sign with.
  EXPECT_EQ(engine::register_device(context.client.without_identity(), key_filled(1), 1).error().code(),
            "invalid_response");
  EXPECT_EQ(sync_.requests().size(), sent);
}

TEST_F(DeviceRegistrationTest, TheCurrentEpochComesFromTheStatus) {
  auto context = open_context();
  struct Case {
    const char* name;
    SyncStatusResponse status;
    const char* expected;
  };
  // This status contradicts itself: the realm exists, yet its epoch is 0. It must be refused and
  // not be treated like a missing realm, which would register at epoch 1.
  auto epoch_zero = healthy_status(3);
  epoch_zero.key_epoch = 0;
  const Case cases[] = {
      {"a realm at epoch 3", healthy_status(3), "epoch 3"},
      {"no realm", healthy_status(0), "epoch 1"},
      {"a realm at epoch 0", epoch_zero, "invalid_response"},
      {"unavailable", unavailable_status(3), "service_unavailable"},
      {"revoked", revoked_status(3), "device_revoked"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sync_.script("GET", "/status", status_reply(c.status));
    // An existing realm is joined at its own epoch, and a missing one is founded at epoch 1.
    const std::uint32_t epoch = c.status.realm_exists ? c.status.key_epoch : 1;
    // The expected text doubles as the switch: "epoch 3" means that a registration follows, while
    // an error code means that the status call ends the attempt.
    const bool registers = std::string_view(c.expected).starts_with("epoch");
    if (registers) {
      // A reply is scripted only where a request is expected, since one left unused could answer
      // the POST of a later case.
      sync_.script("POST", "/devices", json_reply(200, json::to_text(registration_of(context.device_id, epoch))));
    }
    const auto sent = requests_to("POST", "/devices");
    auto registered = engine::register_device_at_current_epoch(context.client, key_filled(1));
    EXPECT_EQ(registered ? "epoch " + std::to_string(registered->key_epoch) : std::string(registered.error().code()),
              c.expected);
    // The count is compared with the one taken before the call because the request log runs on
    // through all the cases.
    EXPECT_EQ(requests_to("POST", "/devices"), sent + (registers ? 1 : 0));
    if (registers) {
      auto sent_body = json::from_text<DeviceRegistrationRequest>(sync_.requests().back().body);
      // The registration reply is scripted and would show the right epoch anyway, so the epoch
      // that was really sent is read from the request.
      EXPECT_EQ(sent_body->key_epoch, epoch);
    }
  }
}

TEST(DeviceDisplayName, EnvironmentThenHostNameTrimmedAndCut) {
  struct Case {
    const char* name;
    // An empty optional stands for a variable that is not set, which differs from one that is set
    // but blank.
    std::optional<std::string> computer;
    std::optional<std::string> host;
    std::optional<std::string> system;
    std::string expected;
  };
  const std::string hundred(100, 'n');
  // The order is computer name, host name, system name, then "Linux". A blank computer name counts
  // as found and leads straight to "Linux", while invalid UTF-8 counts as missing and the search
  // goes on. In the mixed case 50 + 40 + 1 = 91 characters are cut to 80, which leaves 50 of the
  // first letter and 30 of the second.
  const Case cases[] = {
      {"computer name trimmed", "  Office PC \t", "host", "sys", "Office PC"},
      {"cut to 80 characters", hundred, std::nullopt, std::nullopt, std::string(80, 'n')},
      {"cut counts characters, not bytes", std::string(50, 'a') + std::string(40, 'e') + "\xc3\xa9", std::nullopt,
       std::nullopt, std::string(50, 'a') + std::string(30, 'e')},
      {"host name next", std::nullopt, "laptop", "sys", "laptop"},
      {"the system's name last", std::nullopt, std::nullopt, "workstation", "workstation"},
      {"nothing at all", std::nullopt, std::nullopt, std::nullopt, "Linux"},
      {"a blank computer name stops the search", "   ", "laptop", "sys", "Linux"},
      {"invalid UTF-8 is skipped", std::string("\xff\xfe"), "laptop", "sys", "laptop"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The lookup is passed in as a function, so the result does not depend on the variables of the
    // machine running the test.
    auto environment = [&c](std::string_view variable) {
      return variable == "COMPUTERNAME" ? c.computer : variable == "HOSTNAME" ? c.host : std::nullopt;
    };
    EXPECT_EQ(engine::device_display_name(environment, c.system), c.expected);
  }
}

TEST_F(DeviceRegistrationTest, AFirstLoadStoresTheNewIdBeforeTheIdentityUsesIt) {
  EXPECT_EQ(state_of("device_id"), std::nullopt);
  auto identity = engine::load_device_identity(db(), &keyring(), kOwner);
  ASSERT_TRUE(identity);
  // The id must be the same in the state, in the returned identity and in the keyring item, as the
  // later loads compare these places.
  EXPECT_EQ(state_of("device_id"), identity->device_id);
  auto stored = key_store::load_device_auth_identity(keyring(), kOwner);
  // Two layers are checked: the outer one says that the keyring could be read, the inner one that
  // an item was there.
  ASSERT_TRUE(stored && *stored);
  EXPECT_EQ((*stored)->device_id, identity->device_id);
  EXPECT_EQ((*stored)->signing_key.public_key(), identity->signing_key.public_key());
}

TEST_F(DeviceRegistrationTest, AnItemWithoutAnIdIsRewrittenWithTheStoredId) {
  // Only the first byte is 7 and the rest are zero; a fixed seed makes the public key comparable
  // after the load.
  const std::array<std::uint8_t, 32> seed{7};
  const DeviceSigningKey key(seed);
  // The item holds nothing but the encoded seed, so the device id has to come from the state.
  keyring().put(key_store::kDeviceAuthService, key_store::account_name(kOwner),
                encode_url_base64(key.seed()));
  set_state("device_id", kTargetDevice);
  auto identity = engine::load_device_identity(db(), &keyring(), kOwner);
  ASSERT_TRUE(identity);
  EXPECT_EQ(identity->device_id, kTargetDevice);
  // Adding the id must not create a new key, because the service knows the device by its public
  // key.
  EXPECT_EQ(identity->signing_key.public_key(), key.public_key());
  auto stored = key_store::load_device_auth_identity(keyring(), kOwner);
  EXPECT_EQ((*stored)->device_id, kTargetDevice);
}

TEST_F(DeviceRegistrationTest, TheStateFollowsTheKeyringExceptDuringAPendingRecovery) {
  const std::string keyring_id = "01953f10-2c4d-7e88-a1b2-c3d4e5f60001";
  const std::string recovery_id = "01953f10-2c4d-7e88-a1b2-c3d4e5f60002";
  ASSERT_TRUE(engine::create_device_identity(&keyring(), kOwner, keyring_id));
  struct Case {
    const char* name;
    const char* pending;
    const char* rotated;
    std::string expected;
  };
  // With a recovery pending and the identity not yet replaced, the state holds the id being
  // recovered and must keep it. In the other two cases the keyring's id overwrites it.
  const Case cases[] = {
      {"no recovery", "false", "false", keyring_id},
      {"recovery pending, identity not replaced", "true", "false", recovery_id},
      {"recovery pending, identity replaced", "true", "true", keyring_id},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts with the state and the keyring in disagreement, because the load before it
    // may have brought them into line.
    set_state("device_id", recovery_id);
    set_state("device_recovery_pending", c.pending);
    set_state("device_auth_rotated", c.rotated);
    auto identity = engine::load_device_identity(db(), &keyring(), kOwner);
    ASSERT_TRUE(identity);
    // The returned identity carries the keyring's id in all three cases; only what happens to the
    // stored id differs.
    EXPECT_EQ(identity->device_id, keyring_id);
    EXPECT_EQ(state_of("device_id"), c.expected);
  }
  // This comes last because it overwrites the item that the cases above load. An unreadable item
  // is an error and is not quietly replaced by a new identity.
  keyring().put(key_store::kDeviceAuthService, key_store::account_name(kOwner), "{not json");
  EXPECT_EQ(engine::load_device_identity(db(), &keyring(), kOwner).error().code(), "key_store");
  // An id that is not a UUID is refused when the identity is created.
  EXPECT_EQ(engine::create_device_identity(&keyring(), kOwner, "not-a-uuid").error().code(), "key_store");
}

TEST(RecoveryRegistrationError, OnlyAMismatchOfTheRealmBecomesTheUsersError) {
  struct Case {
    const char* name;
    SyncEngineError error;
    const char* expected;
  };
  // Wording alone does not turn an error into a mismatch: part of the phrase in a conflict stays a
  // conflict, and the whole phrase in a rejection stays a rejection.
  const Case cases[] = {
      {"the service's mismatch code", SyncEngineError(SyncApiError(SyncApiError::Kind::RecoveryCodeMismatch)),
       "recovery_code_mismatch"},
      {"part of the phrase", SyncEngineError(SyncApiError::conflict("recovery key does not")), "server_conflict"},
      {"an empty message", SyncEngineError(SyncApiError::conflict("")), "server_conflict"},
      {"the phrase in a rejection", SyncEngineError(SyncApiError::rejected("recovery key does not match")),
       "request_rejected"},
      {"offline", SyncEngineError(SyncApiError::network(NetworkErrorKind::Offline)), "offline"},
      {"unavailable", SyncEngineError(SyncApiError(SyncApiError::Kind::TemporarilyUnavailable)),
       "service_unavailable"},
      {"rate limited", SyncEngineError(SyncApiError::rate_limited(30)), "rate_limited"},
      {"an engine error", SyncEngineError(Kind::KeyStore), "key_store"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(engine::map_recovery_registration_error(c.error).code(), c.expected);
  }
  // The whole error is compared and not just its code, so an unrelated failure must pass through
  // unchanged, with its network kind intact.
  const SyncEngineError transient(SyncApiError::network(NetworkErrorKind::Timeout));
  EXPECT_EQ(engine::map_recovery_registration_error(transient), transient);
}

}  // namespace
}  // namespace orlix::sync::testing
