/*
 * Pins down how key store failures, service errors and stored manifest text turn into one engine
 * error type, and which codes and texts come out. Manifest text enters parse_stored_asset_manifest
 * as an Expected, so an error already in it passes through unchanged, while text that cannot be
 * read becomes audio_integrity there. ok_or_sync_error builds such an Expected from optional text.
 * The table tests then fix code() and to_string() for local kinds and for wrapped service errors,
 * where audio_error_code gives some kinds a second code. The tests share no state.
 */
#include "orlix/sync/engine_conversions.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "orlix/json/record.h"

namespace orlix::sync {
namespace {

using Kind = SyncEngineError::Kind;

// "ok:<manifest written back>" or "err:<engine error code>".
std::string outcome(const Expected<AudioAssetManifest, SyncEngineError>& r) {
  // The prefixes keep success and failure apart within one string, so a single comparison per row
  // also catches a result that lands on the wrong side.
  if (!r) return "err:" + std::string(r.error().code());
  return "ok:" + json::to_text(*r);
}

// Macros rather than constants, because the compiler joins neighbouring literals: "ok:"
// MANIFEST_START DIGESTS "}" becomes one string. This half opens the object and ends in a comma,
// so another member has to follow it.
#define MANIFEST_START                                                                                    \
  R"({"assetId":"01954b10-aaaa-7bbb-8ccc-ddddeeeeffff","formatVersion":1,"keyEpoch":3,"plaintextSize":1000,)" \
  R"("encryptedSize":1094,"chunkSize":8388608,"chunkCount":1,)"
// Ends without a comma, so either the closing brace or a further member with its own leading comma
// can come next.
#define DIGESTS                                                                  \
  R"("plaintextSha256":"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",)" \
  R"("ciphertextSha256":"bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb")"

TEST(ParseStoredAssetManifest, UnreadableTextIsAnIntegrityFailure) {
  struct Case {
    const char* name;
    // Holds either text or an earlier error, which lets the last two rows feed a failure into the
    // parser.
    Expected<std::string, SyncEngineError> stored;
    std::string expect;
  };
  // The accepted rows come back in compact form: the white space around the object is gone, and
  // the extension is written only where it was given. Refusals cover broken syntax, empty text, an
  // absent ciphertextSha256, a number where text belongs, leftovers after the closing brace and an
  // array of two elements. The last two rows show that key_store and audio_io are not rewritten to
  // audio_integrity.
  const Case cases[] = {
      {"nine_members", std::string(MANIFEST_START DIGESTS "}"), "ok:" MANIFEST_START DIGESTS "}"},
      {"with_extension", std::string(MANIFEST_START DIGESTS R"(,"originalFileExtension":"wav"})"),
       "ok:" MANIFEST_START DIGESTS R"(,"originalFileExtension":"wav"})"},
      {"surrounding_white_space", std::string(" \n" MANIFEST_START DIGESTS "}\n"), "ok:" MANIFEST_START DIGESTS "}"},
      {"not_json", std::string("{"), "err:audio_integrity"},
      {"empty_text", std::string(), "err:audio_integrity"},
      {"missing_digest", std::string(MANIFEST_START R"("plaintextSha256":"aa"})"), "err:audio_integrity"},
      {"wrong_member_type", std::string(R"({"assetId":7})"), "err:audio_integrity"},
      {"text_after_the_object", std::string(MANIFEST_START DIGESTS "} x"), "err:audio_integrity"},
      {"array_form_too_short", std::string(R"(["01954b10-aaaa-7bbb-8ccc-ddddeeeeffff",1])"), "err:audio_integrity"},
      {"error_passed_on", SyncEngineError(Kind::KeyStore), "err:key_store"},
      {"io_error_passed_on", SyncEngineError(Kind::AudioIo), "err:audio_io"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(outcome(parse_stored_asset_manifest(c.stored)), c.expect);
  }
}

TEST(ParseStoredAssetManifest, MissingAndUnreadableManifestsFailAlike) {
  const SyncEngineError integrity(Kind::AudioIntegrity);
  // No text at all: ok_or_sync_error puts the given error in the Expected, and the parser hands it
  // on.
  EXPECT_EQ(outcome(parse_stored_asset_manifest(ok_or_sync_error(std::nullopt, integrity))), "err:audio_integrity");
  // Text is present here, so the supplied error is dropped and the same code arises from the
  // failed parse instead.
  EXPECT_EQ(outcome(parse_stored_asset_manifest(ok_or_sync_error("not a manifest", integrity))),
            "err:audio_integrity");
}

TEST(OkOrSyncError, PresentTextWinsOverTheError) {
  const Expected<std::string, SyncEngineError> present = ok_or_sync_error("text", SyncEngineError(Kind::KeyStore));
  ASSERT_TRUE(present);
  EXPECT_EQ(*present, "text");
  // Presence decides, not length: an empty string is still a value and must not turn into the
  // error.
  const Expected<std::string, SyncEngineError> empty = ok_or_sync_error("", SyncEngineError(Kind::KeyStore));
  ASSERT_TRUE(empty);
  EXPECT_EQ(*empty, "");
  const Expected<std::string, SyncEngineError> absent = ok_or_sync_error(std::nullopt, SyncEngineError(Kind::AudioIo));
  ASSERT_FALSE(absent);
  EXPECT_EQ(absent.error(), SyncEngineError(Kind::AudioIo));
}

TEST(KeyStoreValueOrError, EveryKeyStoreFailureIsTheKeyStoreCode) {
  const Expected<int, SyncEngineError> value = key_store_value_or_error(Expected<int, KeyStoreError>(42));
  ASSERT_TRUE(value);
  EXPECT_EQ(*value, 42);
  // Both causes collapse into one code, so a caller that sees only the engine error cannot tell
  // Storage from InvalidData.
  for (KeyStoreError failure : {KeyStoreError::Storage, KeyStoreError::InvalidData}) {
    SCOPED_TRACE(static_cast<int>(failure));
    const Expected<int, SyncEngineError> r = key_store_value_or_error(Expected<int, KeyStoreError>(failure));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().code(), "key_store");
  }
}

TEST(SyncEngineErrorCode, CodesAndTexts) {
  struct Case {
    Kind kind;
    const char* code;
    const char* text;
  };
  // Kind::Remote has no row, since its code and text come from the service error it carries; the
  // next test covers it.
  const Case cases[] = {
      {Kind::NotAuthenticated, "not_authenticated", "not authenticated"},
      {Kind::AccountChanged, "account_changed", "the authenticated account changed while the action was open"},
      {Kind::Disabled, "disabled", "encrypted sync is disabled"},
      {Kind::RecoveryRequired, "recovery_required", "sync recovery key is required"},
      {Kind::RecoveryCodeMismatch, "recovery_code_mismatch", "the recovery code does not match this encrypted realm"},
      {Kind::KeyStore, "key_store", "secure sync key storage failed"},
      {Kind::KeyAlreadyConfigured, "key_already_configured", "a sync recovery key is already configured"},
      {Kind::CannotRevokeCurrentDevice, "cannot_revoke_current_device", "the current device cannot revoke itself"},
      {Kind::DeviceNotRevoked, "device_not_revoked", "the current sync device is not revoked"},
      {Kind::RotationNotReady, "rotation_not_ready", "resolve pending sync work before rotating the recovery key"},
      {Kind::SyncBusy, "sync_busy", "another ORLIX process is updating encrypted sync"},
      {Kind::Database, "database", "sync database error"},
      {Kind::AudioDatabase, "audio_database", "encrypted audio database error"},
      {Kind::AudioIo, "audio_io", "encrypted audio filesystem error"},
      {Kind::AudioIntegrity, "audio_integrity", "encrypted audio verification failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(SyncEngineError(c.kind).code(), c.code);
    EXPECT_EQ(SyncEngineError(c.kind).to_string(), c.text);
  }
}

// A service error keeps its own code inside the engine's error, and a request given up stays given up there; an
// audio transfer reports four of the kinds as failures of the audio storage.
TEST(SyncEngineErrorCode, RemoteAndAudioCodesFollowTheServiceErrorKind) {
  using A = SyncApiError::Kind;
  struct Case {
    SyncApiError error;
    const char* remote;
    const char* audio;
  };
  // The columns differ where audio storage is blamed: conflict("busy") is server_conflict for the
  // engine but audio_conflict for a transfer. Timeout and GivenUp share the code offline, so only
  // given_up() separates them.
  const Case cases[] = {
      {SyncApiError(A::AuthenticationExpired), "session_expired", "session_expired"},
      {SyncApiError(A::DeviceRevoked), "device_revoked", "device_revoked"},
      {SyncApiError(A::DeviceNotRegistered), "device_unregistered", "device_unregistered"},
      {SyncApiError(A::RecoveryRequired), "recovery_required", "recovery_required"},
      {SyncApiError(A::RecoveryCodeMismatch), "recovery_code_mismatch", "recovery_code_mismatch"},
      {SyncApiError(A::DeviceForbidden), "device_forbidden", "device_forbidden"},
      {SyncApiError(A::TemporarilyUnavailable), "service_unavailable", "audio_storage_unavailable"},
      {SyncApiError::rate_limited(60), "rate_limited", "rate_limited"},
      {SyncApiError::conflict("busy"), "server_conflict", "audio_conflict"},
      {SyncApiError::rejected("no"), "request_rejected", "audio_rejected"},
      {SyncApiError::network(NetworkErrorKind::Timeout), "offline", "offline"},
      {SyncApiError::network(NetworkErrorKind::GivenUp), "offline", "offline"},
      {SyncApiError(A::InvalidResponse), "invalid_response", "audio_invalid_response"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.remote);
    const SyncEngineError remote(c.error);
    EXPECT_EQ(remote.kind(), Kind::Remote);
    EXPECT_EQ(remote.code(), c.remote);
    EXPECT_EQ(remote.to_string(), c.error.to_string());
    ASSERT_NE(remote.remote(), nullptr);
    EXPECT_TRUE(remote.is_remote(c.error.kind()));
    // Both conditions must hold, so the Timeout row expects false and the GivenUp row true.
    EXPECT_EQ(remote.given_up(), c.error.network_kind() == NetworkErrorKind::GivenUp && c.error.kind() == A::Network);
    EXPECT_EQ(audio_error_code(c.error.kind()), c.audio);
  }
  // A local kind carries no service error, so remote() is null and has to be tested before it is
  // followed; given_up() can be asked regardless.
  EXPECT_EQ(SyncEngineError(Kind::Database).remote(), nullptr);
  EXPECT_FALSE(SyncEngineError(Kind::Database).given_up());
}

}  // namespace
}  // namespace orlix::sync
