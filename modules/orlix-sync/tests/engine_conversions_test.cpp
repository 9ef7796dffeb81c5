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
  if (!r) return "err:" + std::string(r.error().code());
  return "ok:" + json::to_text(*r);
}

#define MANIFEST_START                                                                                    \
  R"({"assetId":"01954b10-aaaa-7bbb-8ccc-ddddeeeeffff","formatVersion":1,"keyEpoch":3,"plaintextSize":1000,)" \
  R"("encryptedSize":1094,"chunkSize":8388608,"chunkCount":1,)"
#define DIGESTS                                                                  \
  R"("plaintextSha256":"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",)" \
  R"("ciphertextSha256":"bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb")"

TEST(ParseStoredAssetManifest, UnreadableTextIsAnIntegrityFailure) {
  struct Case {
    const char* name;
    Expected<std::string, SyncEngineError> stored;
    std::string expect;
  };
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
  EXPECT_EQ(outcome(parse_stored_asset_manifest(ok_or_sync_error(std::nullopt, integrity))), "err:audio_integrity");
  EXPECT_EQ(outcome(parse_stored_asset_manifest(ok_or_sync_error("not a manifest", integrity))),
            "err:audio_integrity");
}

TEST(OkOrSyncError, PresentTextWinsOverTheError) {
  const Expected<std::string, SyncEngineError> present = ok_or_sync_error("text", SyncEngineError(Kind::KeyStore));
  ASSERT_TRUE(present);
  EXPECT_EQ(*present, "text");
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
  const Case cases[] = {
      {Kind::KeyStore, "key_store", "secure sync key storage failed"},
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

}  // namespace
}  // namespace orlix::sync
