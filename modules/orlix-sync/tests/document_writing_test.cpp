/*
 * Fixes the exact JSON text of the sync records: member order, null members, number and time
 * formats, and enumeration names. Small builders supply sample records that the tests share and
 * then vary. One test compares the written text with literals, another reads it back and writes it
 * again, and the rest check enumeration names and the start of a spooled change. A change in any
 * expected literal means a change of the format that other readers see.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "orlix/json/convert.h"
#include "orlix/sync/asset.h"
#include "orlix/sync/device_summary.h"
#include "orlix/sync/fitness_set_document.h"
#include "orlix/sync/protocol.h"
#include "orlix/sync/pull_response.h"
#include "orlix/sync/recording_document.h"
#include "orlix/sync/sync_status_records.h"
#include "orlix/sync/transcription_document.h"

namespace orlix::sync {
namespace {

using namespace std::chrono_literals;

// A whole second, so it is written without a fraction. Tests add 250ms or 1500us to get the other
// forms: ".250" with three digits and ".001500" with six.
const time::Timestamp kAt = time::Timestamp(std::chrono::sys_days{std::chrono::year{2025} / 3 / 1} + 8h + 30min);

// Only the extension varies, because it is the one member here that is left out when absent
// instead of being written as null.
AudioAssetManifest manifest(std::optional<std::string> extension) {
  return {"asset-1", 1, 2, 10, 58, 65536, 1, std::string(64, 'a'), std::string(64, 'b'), std::move(extension)};
}

// The update time is 250ms after the creation time, so one record shows both time formats, and
// swapping the two members would be noticed.
RecordingDocument recording(std::optional<AudioAssetManifest> m) {
  return {"rec-1", "tr-1", 1500, 16000, 1, 48000, RecordingAssetState::RemoteEncrypted, std::nullopt, std::move(m),
          kAt, kAt + 250ms, std::nullopt};
}

// Leaves the optional members unset, so the expected text shows each of them as null. Tests that
// need a value set it on their own copy.
FitnessSetDocument bare_set() {
  FitnessSetDocument set;
  set.sync_id = "set-1";
  set.exercise = {std::string("squat"), std::nullopt, "Squat", "strength", std::nullopt, false};
  set.set_number = 1;
  set.created_at = kAt;
  return set;
}

// The numbers 3, 4, 5 and 6 differ on purpose in effect: schema version, base revision, revision
// and key epoch cannot change places without altering the text. Header and payload are separate
// parts here but are written as one flat object.
SyncEnvelope envelope() {
  return {{1, "obj-1", SyncObjectKind::AudioManifest, 3, 4, 5, 6, "dev-1", kAt, false}, {"bm9uY2U", "Y2lwaGVy", "cc"}};
}

TEST(SyncDocumentText, GoldenTexts) {
  struct Case {
    const char* name;
    std::string written;
    const char* expected;
  };
  FitnessSetDocument nan_weight = bare_set();
  // JSON has no notation for NaN, so the writer has to replace it; the check after the loop shows
  // with what.
  nan_weight.weight_kg = std::numeric_limits<float>::quiet_NaN();
  SyncSummary summary{3, 2, 1, 0, 1, 0, std::nullopt, true, kAt + 1500us};

  // The texts are produced while this table is built, and the loop below only compares them. Word
  // timestamps go in as word, start, end and come out as end, start, word, so keys of a free JSON
  // value are sorted while record members keep their declared order. A confidence of 0.1F must
  // appear as 0.1, not as the longer decimal of its widened double. The reply with a run is cut to
  // 40 characters, exactly the length of its expected prefix.
  const Case cases[] = {
      {"manifest_without_extension_has_nine_members", json::to_text(manifest(std::nullopt)),
       R"({"assetId":"asset-1","formatVersion":1,"keyEpoch":2,"plaintextSize":10,"encryptedSize":58,"chunkSize":65536,)"
       R"("chunkCount":1,"plaintextSha256":"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",)"
       R"("ciphertextSha256":"bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"})"},
      {"manifest_with_extension_last", json::to_text(manifest("wav")),
       R"({"assetId":"asset-1","formatVersion":1,"keyEpoch":2,"plaintextSize":10,"encryptedSize":58,"chunkSize":65536,)"
       R"("chunkCount":1,"plaintextSha256":"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",)"
       R"("ciphertextSha256":"bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb","originalFileExtension":"wav"})"},
      {"recording_without_manifest", json::to_text(recording(std::nullopt)),
       R"({"syncId":"rec-1","transcriptionSyncId":"tr-1","durationMs":1500,"sampleRate":16000,"channels":1,)"
       R"("fileSizeBytes":48000,"assetState":"remote_encrypted","remoteAssetId":null,"assetManifest":null,)"
       R"("createdAt":"2025-03-01T08:30:00Z","updatedAt":"2025-03-01T08:30:00.250Z","deletedAt":null})"},
      {"transcription_with_word_timestamps",
       json::to_text(TranscriptionDocument{"tr-1", "Bonjour \"toi\"", "fr", "whisper", 0.1F,
                                           json::Value::parse(R"([{"word":"Bonjour","start":0.0,"end":0.5}])"), kAt}),
       R"({"syncId":"tr-1","text":"Bonjour \"toi\"","language":"fr","provider":"whisper","confidence":0.1,)"
       R"("wordTimestamps":[{"end":0.5,"start":0.0,"word":"Bonjour"}],"createdAt":"2025-03-01T08:30:00Z"})"},
      {"transcription_without_optionals",
       json::to_text(TranscriptionDocument{"tr-1", "t", "en", "p", std::nullopt, std::nullopt, kAt}),
       R"({"syncId":"tr-1","text":"t","language":"en","provider":"p","confidence":null,"wordTimestamps":null,)"
       R"("createdAt":"2025-03-01T08:30:00Z"})"},
      {"exercise", json::to_text(bare_set().exercise),
       R"({"catalogId":"squat","customSyncId":null,"name":"Squat","category":"strength","equipment":null,"isCustom":false})"},
      {"set_with_nothing_optional", json::to_text(bare_set()),
       R"({"syncId":"set-1","exercise":{"catalogId":"squat","customSyncId":null,"name":"Squat","category":"strength",)"
       R"("equipment":null,"isCustom":false},"setNumber":1,"blockIndex":null,"blockLabel":null,"roundNumber":null,)"
       R"("sequenceNumber":null,"reps":null,"weightKg":null,"rpe":null,"rir":null,"tempo":null,"durationSeconds":null,)"
       R"("distanceMeters":null,"heightMeters":null,"paceSecPerKm":null,"speedKmh":null,"splitTimeSeconds":null,)"
       R"("restSeconds":null,"heartRateAvg":null,"heartRateMax":null,"powerWatts":null,"calories":null,)"
       R"("cadenceRpm":null,"strokeRate":null,"strokeCount":null,"swolf":null,"rowingSpm":null,"dragFactor":null,)"
       R"("isWarmup":false,"isFailed":false,"notes":null,"createdAt":"2025-03-01T08:30:00Z","deletedAt":null})"},
      {"envelope_header_then_payload", json::to_text(envelope()),
       R"({"protocolVersion":1,"objectId":"obj-1","kind":"audio_manifest","schemaVersion":3,"baseRevision":4,)"
       R"("revision":5,"keyEpoch":6,"deviceId":"dev-1","modifiedAt":"2025-03-01T08:30:00Z","deleted":false,)"
       R"("nonce":"bm9uY2U","ciphertext":"Y2lwaGVy","ciphertextSha256":"cc"})"},
      {"runtime_idle", json::to_text(SyncRuntimeStatus{}),
       R"({"phase":"idle","lastErrorCode":null,"lastStartedAt":null,"lastCompletedAt":null})"},
      {"runtime_error", json::to_text(SyncRuntimeStatus{SyncPhase::Error, "network", kAt, std::nullopt}),
       R"({"phase":"error","lastErrorCode":"network","lastStartedAt":"2025-03-01T08:30:00Z","lastCompletedAt":null})"},
      {"summary", json::to_text(summary),
       R"({"pushed":3,"pulled":2,"conflicts":1,"pending":0,"audioUploaded":1,"audioFailed":0,"audioErrorCode":null,)"
       R"("fitnessChanged":true,"completedAt":"2025-03-01T08:30:00.001500Z"})"},
      {"storage_status", json::to_text(AssetStorageStatusResponse{1, true, 10, 20, 1073741824}),
       R"({"protocolVersion":1,"available":true,"usedBytes":10,"reservedBytes":20,"limitBytes":1073741824})"},
      {"no_storage_status", json::to_text(std::optional<AssetStorageStatusResponse>{}), "null"},
      {"recovery_reply_without_run", json::to_text(SyncRecoveryReply{"ABCD-EFGH", std::nullopt, "key_store"}),
       R"({"recoveryCode":"ABCD-EFGH","sync":null,"syncErrorCode":"key_store"})"},
      {"recovery_reply_with_run", json::to_text(SyncRecoveryReply{std::nullopt, summary, std::nullopt}).substr(0, 40),
       R"({"recoveryCode":null,"sync":{"pushed":3,)"},
      {"conflict_listed",
       json::to_text(SyncConflictResponse{9, "obj-1", "note", 4, 6, std::nullopt, std::nullopt, std::nullopt, true,
                                          false, kAt}),
       R"({"id":9,"objectId":"obj-1","kind":"note","localRevision":4,"remoteRevision":6,"localDocument":null,)"
       R"("localSnapshotSha256":null,"remoteDocument":null,"remoteDeleted":true,"documentsLoaded":false,)"
       R"("createdAt":"2025-03-01T08:30:00Z"})"},
      {"empty_spool_lists", json::to_text(std::vector<std::uint64_t>{}), "[]"},
      {"spool_list", json::to_text(std::vector<std::uint64_t>{0, 18446744073709551615ULL}), "[0,18446744073709551615]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.written, c.expected);
  }
  const std::string nan_text = json::to_text(nan_weight);
  // A NaN weight is written just like an absent one, so reading the text back cannot tell the two
  // apart. Only this member is searched for, as the rest is covered by the full text above.
  EXPECT_NE(nan_text.find(R"("weightKg":null,)"), std::string::npos);
}

TEST(SyncDocumentText, EnumerationWireNames) {
  // Pairs each kind with its lower-case name; AudioManifest shows that two words are joined with
  // an underscore.
  const std::vector<std::pair<SyncObjectKind, const char*>> kinds = {
      {SyncObjectKind::Note, "note"},         {SyncObjectKind::Task, "task"},
      {SyncObjectKind::Project, "project"},   {SyncObjectKind::Workout, "workout"},
      {SyncObjectKind::Exercise, "exercise"}, {SyncObjectKind::Template, "template"},
      {SyncObjectKind::Settings, "settings"}, {SyncObjectKind::AudioManifest, "audio_manifest"}};
  for (const auto& [kind, name] : kinds) EXPECT_EQ(json::enum_name(kind), name);
  EXPECT_EQ(json::enum_name(RecordingAssetState::LocalOnly), "local_only");
  EXPECT_EQ(json::enum_name(RecordingAssetState::Unavailable), "unavailable");
  EXPECT_EQ(json::enum_name(SyncPhase::Applying), "applying");
  EXPECT_EQ(json::enum_name(DevicePlatform::Linux), "linux");
}

// What the writers produce, the readers take back unchanged.
TEST(SyncDocumentText, WrittenDocumentsReadBack) {
  // Compares texts, so the records need no equality operator. A failed ASSERT_TRUE leaves only
  // this lambda, which avoids touching *read without a value and lets the later calls still run.
  // The type is stripped of const and reference because from_text needs the plain record type.
  auto check = [](const auto& record) {
    using T = std::remove_cvref_t<decltype(record)>;
    const std::string text = json::to_text(record);
    auto read = json::from_text<T>(text);
    ASSERT_TRUE(read) << text << " " << read.error().to_string();
    EXPECT_EQ(json::to_text(*read), text);
  };
  check(recording(std::nullopt));
  // Nested without an extension, the manifest lacks that key altogether, and the reader must
  // accept the gap.
  check(recording(manifest(std::nullopt)));
  check(recording(manifest("m4a")));
  check(manifest(std::nullopt));
  FitnessSetDocument full = bare_set();
  // 72.5 and 8.0 are exact in binary floating point, so rounding plays no part in this round trip.
  full.weight_kg = 72.5F;
  full.rpe = 8.0F;
  full.notes = "ok";
  full.deleted_at = kAt + 1s;
  full.drag_factor = 120;
  check(bare_set());
  check(full);
  check(envelope());
  check(CursorEnvelope{42, envelope()});
  check(TranscriptionDocument{"tr", "t", "en", "p", 0.5F, json::Value::parse("[1,2]"), kAt});
  // Reads the header on its own, without the payload members that follow it in an envelope.
  check(SyncHeader{envelope().header});
}

TEST(SyncDocumentText, SpooledChangeIsCursorThenEnvelope) {
  const std::string text = json::to_text(CursorEnvelope{-7, envelope()});
  // The envelope stays a nested object beside the cursor, while its own header is flattened into
  // it. The cursor is negative to show that its sign survives.
  EXPECT_TRUE(text.starts_with(R"({"cursor":-7,"envelope":{"protocolVersion":1,)")) << text;
}

}  // namespace
}  // namespace orlix::sync
