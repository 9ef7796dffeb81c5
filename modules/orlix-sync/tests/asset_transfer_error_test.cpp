/*
 * Runs one table of transfer errors through two checks: the code and text of the error itself, and
 * the same values after it is wrapped in a SyncEngineError. A transfer error either wraps a
 * service error, which api() then returns, or is a local database, file or integrity failure, for
 * which api() is null. A new error kind needs a row in the table to be covered by both checks.
 */
#include "orlix/sync/asset_transfer_error.h"

#include <gtest/gtest.h>

#include "orlix/sync/sync_engine_error.h"

namespace orlix::sync {
namespace {

using A = SyncApiError::Kind;
using T = AssetTransferError::Kind;

struct Case {
  AssetTransferError error;
  const char* code;
  // Compared just for errors without a service error inside; for the others the expected text
  // comes from api(), so null is allowed here.
  const char* text;
};

// Every transfer error, its audio code and display text. A service error keeps its own text.
const Case kCases[] = {
    {AssetTransferError(SyncApiError(A::AuthenticationExpired)), "session_expired", "authentication expired"},
    {AssetTransferError(SyncApiError(A::DeviceRevoked)), "device_revoked", nullptr},
    {AssetTransferError(SyncApiError(A::DeviceNotRegistered)), "device_unregistered", nullptr},
    {AssetTransferError(SyncApiError(A::RecoveryRequired)), "recovery_required", nullptr},
    {AssetTransferError(SyncApiError(A::RecoveryCodeMismatch)), "recovery_code_mismatch", nullptr},
    {AssetTransferError(SyncApiError(A::DeviceForbidden)), "device_forbidden", nullptr},
    {AssetTransferError(SyncApiError(A::TemporarilyUnavailable)), "audio_storage_unavailable", nullptr},
    {AssetTransferError(SyncApiError::rate_limited(30)), "rate_limited", nullptr},
    {AssetTransferError(SyncApiError::conflict("busy")), "audio_conflict", nullptr},
    {AssetTransferError(SyncApiError::rejected("too big")), "audio_rejected", nullptr},
    {AssetTransferError(SyncApiError::network(NetworkErrorKind::Timeout)), "offline", nullptr},
    {AssetTransferError(SyncApiError::network(NetworkErrorKind::Offline)), "offline", nullptr},
    {AssetTransferError(SyncApiError::network(NetworkErrorKind::Transport)), "offline", nullptr},
    {AssetTransferError(SyncApiError(A::InvalidResponse)), "audio_invalid_response", nullptr},
    {AssetTransferError(T::Database), "audio_database", "encrypted audio database error"},
    {AssetTransferError(T::Io), "audio_io", "encrypted audio filesystem error"},
    {AssetTransferError(T::Integrity), "audio_integrity", "encrypted audio verification failed"},
};

TEST(AssetTransferErrorCode, FollowsTheKindAndTheServiceErrorKind) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.code);
    // Several errors may share a code: timeout, offline and transport failures all report
    // "offline".
    EXPECT_EQ(c.error.code(), c.code);
    if (c.error.api()) {
      EXPECT_EQ(c.error.to_string(), c.error.api()->to_string());
    } else {
      EXPECT_EQ(c.error.to_string(), c.text);
    }
  }
  // A local failure has no service error to return, so callers must test the pointer before using
  // it.
  EXPECT_EQ(AssetTransferError(T::Io).api(), nullptr);
}

// The engine's error made from a transfer error reports the same code and text, gives the transfer error back
// unchanged, and is never mistaken for a failure of the sync service itself.
TEST(AssetTransferErrorCode, TheEngineErrorCarriesTheTransferError) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.code);
    const SyncEngineError engine(c.error);
    EXPECT_EQ(engine.code(), c.code);
    EXPECT_EQ(engine.to_string(), c.error.to_string());
    // Stops the test when the optional is empty, because the next line dereferences it.
    ASSERT_TRUE(engine.audio().has_value());
    EXPECT_EQ(*engine.audio(), c.error);
    // Holds even when the transfer error wraps a service error. Code that reacts to remote() or
    // is_remote(), for example to an expired sign-in, therefore does not react to the same failure
    // of an audio transfer; it has to look at audio().
    EXPECT_EQ(engine.remote(), nullptr);
    if (c.error.api()) {
      EXPECT_FALSE(engine.is_remote(c.error.api()->kind()));
    }
  }
  // A local transfer failure and the engine's own audio kind are equal, so either spelling can be
  // compared with the other.
  EXPECT_EQ(SyncEngineError(AssetTransferError(T::Io)), SyncEngineError(SyncEngineError::Kind::AudioIo));
  // The reverse direction: a service error given to the engine directly is not an audio error, and
  // neither is a plain database error.
  EXPECT_FALSE(SyncEngineError(SyncApiError(A::Conflict)).audio().has_value());
  EXPECT_FALSE(SyncEngineError(SyncEngineError::Kind::Database).audio().has_value());
}

}  // namespace
}  // namespace orlix::sync
