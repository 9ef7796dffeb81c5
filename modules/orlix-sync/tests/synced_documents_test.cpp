/*
 * Pins the JSON text of synced notes, tasks, projects and workouts, in both directions. Small
 * builders make records with few fields set; the tests fill in more, write them and compare texts,
 * so key order, nulls and number forms all count. A second group writes, reads and writes again,
 * and a third feeds hand-made texts to the reader and compares either the rewritten record or the
 * exact error. Free-form columns enter the records mostly through parse_optional_json(), whose own
 * rules are checked last.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "orlix/json/convert.h"
#include "orlix/json/testing/read_case.h"
#include "orlix/sync/note_document.h"
#include "orlix/sync/optional_json.h"
#include "orlix/sync/project_document.h"
#include "orlix/sync/task_document.h"
#include "orlix/sync/workout_document.h"

namespace orlix::sync {
namespace {

using namespace std::chrono_literals;
using json::testing::ReadCase;
using json::testing::read_text;

// A whole second, so it is written without a fraction; tests add 250ms or 123456us to get .250 and
// .123456.
const time::Timestamp kDocumentsAt = time::Timestamp(std::chrono::sys_days{std::chrono::year{2026} / 3 / 1} + 8h + 15min + 30s);

// Fields left alone here keep their defaults, which the golden text shows as null or an empty
// array.
NoteDocument bare_note() {
  NoteDocument note;
  note.sync_id = "n-1";
  note.title = "Standup";
  note.note_type = "meeting";
  note.content_revision = 3;
  note.created_at = kDocumentsAt;
  note.updated_at = kDocumentsAt + 250ms;
  return note;
}

TaskDocument bare_task() {
  TaskDocument task;
  task.sync_id = "t-1";
  task.title = "Call Léa";
  task.status = "pending";
  task.priority = "medium";
  task.review_status = "auto";
  task.action_type = "task";
  task.created_at = kDocumentsAt;
  return task;
}

// Values go in by position. In the written manifest the first 1 is formatVersion, 2 keyEpoch, 10
// plaintextSize, 104 encryptedSize, 65536 chunkSize and the next 1 chunkCount, so reordering the
// struct would put them under other keys.
AudioAssetManifest stored_manifest() {
  return {"a-1", 1, 2, 10, 104, 65536, 1, std::string(64, 'a'), std::string(64, 'b'), "wav"};
}

// Builds two sets that differ in id, number and weight. An empty weight and NaN both end up as
// null in the text, since JSON has no NaN.
WorkoutDocument workout_with_weights(std::optional<float> first, std::optional<float> second) {
  WorkoutDocument workout;
  workout.sync_id = "w-1";
  workout.sport_type = "strength";
  workout.occurred_local_date = time::Date{std::chrono::year{2026} / 3 / 1};
  // Five hours behind UTC: 08:15:30Z is 03:15:30 local time, so the local date set above is still
  // 1 March.
  workout.utc_offset_minutes = -300;
  workout.started_at = kDocumentsAt;
  workout.created_at = kDocumentsAt;
  for (std::optional<float> weight : {first, second}) {
    FitnessSetDocument set;
    // Id and set number both come from the size before push_back, so they start at 1 and stay in
    // step; reading the size afterwards would start them at 2.
    set.sync_id = "s-" + std::to_string(workout.sets.size() + 1);
    set.exercise = {std::string("back_squat"), std::nullopt, "Back squat", "legs", std::nullopt, false};
    set.set_number = static_cast<std::int32_t>(workout.sets.size() + 1);
    set.weight_kg = weight;
    set.created_at = kDocumentsAt;
    workout.sets.push_back(set);
  }
  return workout;
}

TEST(SyncedDocumentText, GoldenTexts) {
  NoteDocument with_lists = bare_note();
  // Keys given as tone, keyPoints are written as keyPoints, tone, because parsed objects come out
  // sorted.
  with_lists.metadata = parse_optional_json(R"({"tone":"calm","keyPoints":["a"]})");
  with_lists.tags = {"atlas", "q2"};
  with_lists.transcriptions = {{"tr-1", "Salut\u0001", "fr", "whisper", 1.0F, std::nullopt, kDocumentsAt}};
  with_lists.recordings = {{"r-1", "tr-1", 1500, 16000, 1, 48000, RecordingAssetState::RemoteEncrypted, "a-1",
                            stored_manifest(), kDocumentsAt, kDocumentsAt, std::nullopt}};
  NoteDocument plain_metadata = bare_note();
  plain_metadata.metadata = parse_optional_json("two words");
  TaskDocument full_task = bare_task();
  full_task.due_date = time::Date{std::chrono::year{2026} / 3 / 2};
  full_task.due_time = time::TimeOfDay{std::chrono::hours{9} + std::chrono::minutes{5}};
  full_task.action_payload = parse_optional_json(R"({"to":"lea@example.org","body":"hi"})");
  // Must be written as 0.8; widening the float to double first would give 0.800000011920929.
  full_task.confidence = 0.8F;
  full_task.completed_at = kDocumentsAt + 123456us;

  struct Case {
    const char* name;
    // The text is made while the table is built, so the records above have to be complete before
    // it.
    std::string written;
    const char* expected;
  };
  // A record writes its keys in one fixed order and keeps unset optional fields as null instead of
  // leaving them out. The substr in the plain metadata row ends at 93 characters, right after the
  // comma that follows metadata, so a change in the length of an earlier field means counting
  // again.
  const Case cases[] = {
      {"note_without_lists_writes_empty_arrays", json::to_text(bare_note()),
       R"({"syncId":"n-1","title":"Standup","summary":null,"noteType":"meeting","metadata":null,"projectSyncId":null,)"
       R"("meetingTemplate":null,"contentRevision":3,"createdAt":"2026-03-01T08:15:30Z",)"
       R"("updatedAt":"2026-03-01T08:15:30.250Z","deletedAt":null,"primaryTranscriptionSyncId":null,"tags":[],)"
       R"("transcriptions":[],"recordings":[]})"},
      {"note_with_lists_embeds_metadata_and_manifest_as_objects", json::to_text(with_lists),
       R"({"syncId":"n-1","title":"Standup","summary":null,"noteType":"meeting",)"
       R"("metadata":{"keyPoints":["a"],"tone":"calm"},"projectSyncId":null,"meetingTemplate":null,"contentRevision":3,)"
       R"("createdAt":"2026-03-01T08:15:30Z","updatedAt":"2026-03-01T08:15:30.250Z","deletedAt":null,)"
       R"("primaryTranscriptionSyncId":null,"tags":["atlas","q2"],"transcriptions":[{"syncId":"tr-1",)"
       R"("text":"Salut\u0001","language":"fr","provider":"whisper","confidence":1.0,"wordTimestamps":null,)"
       R"("createdAt":"2026-03-01T08:15:30Z"}],"recordings":[{"syncId":"r-1","transcriptionSyncId":"tr-1",)"
       R"("durationMs":1500,"sampleRate":16000,"channels":1,"fileSizeBytes":48000,"assetState":"remote_encrypted",)"
       R"("remoteAssetId":"a-1","assetManifest":{"assetId":"a-1","formatVersion":1,"keyEpoch":2,"plaintextSize":10,)"
       R"("encryptedSize":104,"chunkSize":65536,"chunkCount":1,)"
       R"("plaintextSha256":"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",)"
       R"("ciphertextSha256":"bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",)"
       R"("originalFileExtension":"wav"},"createdAt":"2026-03-01T08:15:30Z","updatedAt":"2026-03-01T08:15:30Z",)"
       R"("deletedAt":null}]})"},
      {"metadata_that_is_not_json_is_a_string", json::to_text(plain_metadata).substr(0, 93),
       R"({"syncId":"n-1","title":"Standup","summary":null,"noteType":"meeting","metadata":"two words",)"},
      {"task_with_every_optional_column_null_writes_21_keys", json::to_text(bare_task()),
       R"({"syncId":"t-1","noteSyncId":null,"projectSyncId":null,"title":"Call Léa","description":null,)"
       R"("status":"pending","priority":"medium","assignee":null,"dueDate":null,"dueTime":null,"nextAction":null,)"
       R"("reviewStatus":"auto","actionType":"task","actionPayload":null,"scheduledAt":null,"sourceText":null,)"
       R"("confidence":null,"createdAt":"2026-03-01T08:15:30Z","updatedAt":null,"completedAt":null,"deletedAt":null})"},
      {"task_with_date_time_payload_and_fraction", json::to_text(full_task),
       R"({"syncId":"t-1","noteSyncId":null,"projectSyncId":null,"title":"Call Léa","description":null,)"
       R"("status":"pending","priority":"medium","assignee":null,"dueDate":"2026-03-02","dueTime":"09:05:00",)"
       R"("nextAction":null,"reviewStatus":"auto","actionType":"task",)"
       R"("actionPayload":{"body":"hi","to":"lea@example.org"},"scheduledAt":null,"sourceText":null,)"
       R"("confidence":0.8,"createdAt":"2026-03-01T08:15:30Z","updatedAt":null,)"
       R"("completedAt":"2026-03-01T08:15:30.123456Z","deletedAt":null})"},
      {"project", json::to_text(ProjectDocument{"p-1", "Atlas", std::nullopt, "on_hold", "yellow", "🚀", kDocumentsAt, kDocumentsAt + 1s,
                                                std::nullopt}),
       R"({"syncId":"p-1","name":"Atlas","description":null,"status":"on_hold","health":"yellow","icon":"🚀",)"
       R"("createdAt":"2026-03-01T08:15:30Z","updatedAt":"2026-03-01T08:15:31Z","archivedAt":null})"},
      {"workout_weights_80_and_nan", json::to_text(workout_with_weights(80.0F, std::numeric_limits<float>::quiet_NaN())),
       R"({"syncId":"w-1","noteSyncId":null,"name":null,"sportType":"strength","occurredLocalDate":"2026-03-01",)"
       R"("timezoneId":null,"utcOffsetMinutes":-300,"startedAt":"2026-03-01T08:15:30Z","endedAt":null,)"
       R"("durationSeconds":null,"notes":null,"createdAt":"2026-03-01T08:15:30Z","sets":[{"syncId":"s-1",)"
       R"("exercise":{"catalogId":"back_squat","customSyncId":null,"name":"Back squat","category":"legs",)"
       R"("equipment":null,"isCustom":false},"setNumber":1,"blockIndex":null,"blockLabel":null,"roundNumber":null,)"
       R"("sequenceNumber":null,"reps":null,"weightKg":80.0,"rpe":null,"rir":null,"tempo":null,)"
       R"("durationSeconds":null,"distanceMeters":null,"heightMeters":null,"paceSecPerKm":null,"speedKmh":null,)"
       R"("splitTimeSeconds":null,"restSeconds":null,"heartRateAvg":null,"heartRateMax":null,"powerWatts":null,)"
       R"("calories":null,"cadenceRpm":null,"strokeRate":null,"strokeCount":null,"swolf":null,"rowingSpm":null,)"
       R"("dragFactor":null,"isWarmup":false,"isFailed":false,"notes":null,"createdAt":"2026-03-01T08:15:30Z",)"
       R"("deletedAt":null},{"syncId":"s-2","exercise":{"catalogId":"back_squat","customSyncId":null,)"
       R"("name":"Back squat","category":"legs","equipment":null,"isCustom":false},"setNumber":2,"blockIndex":null,)"
       R"("blockLabel":null,"roundNumber":null,"sequenceNumber":null,"reps":null,"weightKg":null,"rpe":null,)"
       R"("rir":null,"tempo":null,"durationSeconds":null,"distanceMeters":null,"heightMeters":null,)"
       R"("paceSecPerKm":null,"speedKmh":null,"splitTimeSeconds":null,"restSeconds":null,"heartRateAvg":null,)"
       R"("heartRateMax":null,"powerWatts":null,"calories":null,"cadenceRpm":null,"strokeRate":null,)"
       R"("strokeCount":null,"swolf":null,"rowingSpm":null,"dragFactor":null,"isWarmup":false,"isFailed":false,)"
       R"("notes":null,"createdAt":"2026-03-01T08:15:30Z","deletedAt":null}]})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.written, c.expected);
  }
  EXPECT_EQ(json::to_text(with_lists), json::to_text(with_lists)) << "writing twice gives the same bytes";
}

// Every written document reads back into a record that writes the same bytes again.
TEST(SyncedDocumentText, WrittenDocumentsReadBackByteForByte) {
  // T is the document's own type without const and reference, so one lambda serves all the record
  // types. Texts are compared instead of records, which also covers fields that no assertion
  // names.
  auto check = [](const auto& document) {
    using T = std::remove_cvref_t<decltype(document)>;
    const std::string text = json::to_text(document);
    auto read = json::from_text<T>(text);
    // A failed ASSERT leaves only this lambda, before the result is dereferenced; the later check
    // calls still run.
    ASSERT_TRUE(read) << text << " " << read.error().to_string();
    EXPECT_EQ(json::to_text(*read), text);
  };
  NoteDocument note = bare_note();
  // Nested arrays, a null, a fraction and unsorted keys: the first write sorts the keys, and
  // reading must not disturb that order.
  note.metadata = parse_optional_json(R"({"b":[1,2.5,null],"a":{"z":true}})");
  note.tags = {"a"};
  note.transcriptions = {{"tr", "t", "en", "p", 0.91F, json::Value::parse("[{\"w\":1}]"), kDocumentsAt}};
  note.recordings = {{"r", "tr", 1, 16000, 2, 9, RecordingAssetState::Deleted, std::nullopt, stored_manifest(), kDocumentsAt,
                      kDocumentsAt, kDocumentsAt + 1ms}};
  check(bare_note());
  check(note);
  TaskDocument task = bare_task();
  // Text that does not parse becomes a JSON string. It has to come back as that string and not be
  // parsed again.
  task.action_payload = parse_optional_json("not json {");
  task.due_time = time::TimeOfDay{std::chrono::hours{23} + std::chrono::minutes{59} + std::chrono::seconds{59} +
                                  std::chrono::milliseconds{500}};
  // 0.1 has no exact binary form, so writer and reader have to agree on the digits that stand for
  // this float.
  task.confidence = 0.1F;
  check(bare_task());
  check(task);
  // The archive time lies one nanosecond past a whole second; the text written for it must read
  // back to the same text.
  check(ProjectDocument{"p", "n", "d", "active", "green", std::nullopt, kDocumentsAt, std::nullopt, kDocumentsAt + 1ns});
  check(workout_with_weights(72.5F, std::nullopt));
}

// Each row brings its own read function, so one fixture can serve several document types.
class SyncedDocumentRead : public ::testing::TestWithParam<ReadCase> {};
// The result is a text: "ok:" with the record written again, or "err:" with the message and its
// position.
TEST_P(SyncedDocumentRead, ReadsAsDeclared) { EXPECT_EQ(GetParam().read(GetParam().input), GetParam().expect); }

// A macro, because the compiler joins adjacent string literals but not named constants. This head
// leaves the object open after a comma and is 64 characters long, which the expected columns count
// on: 64 plus the 11 of "tags":null is column 75.
#define NOTE_HEAD R"({"syncId":"n","title":"t","noteType":"Done","contentRevision":1,)"
// Ends without a comma or a brace, so it has to supply the last pairs of an object that the row
// then closes.
#define NOTE_TIMES R"("createdAt":"2026-03-01T08:15:30Z","updatedAt":"2026-03-01T08:15:30Z")"

// A wrong value stops reading at once, while a missing field is noticed only at the closing brace:
// the row with null tags also lacks createdAt but reports the null. Unknown keys are skipped. A
// note may lack its lists, though null is refused; a workout must have sets. Status, type and
// priority stay free text, whereas assetState must be one of the listed names. Times with an
// offset are turned to UTC, so 08:15:30+01:00 is rewritten as 07:15:30Z.
const ReadCase kReadCases[] = {
    {"note_lists_absent_are_empty_and_type_is_a_text", read_text<NoteDocument>, NOTE_HEAD R"("extra":[1],)" NOTE_TIMES "}",
     R"(ok:{"syncId":"n","title":"t","summary":null,"noteType":"Done","metadata":null,"projectSyncId":null,)"
     R"("meetingTemplate":null,"contentRevision":1,"createdAt":"2026-03-01T08:15:30Z",)"
     R"("updatedAt":"2026-03-01T08:15:30Z","deletedAt":null,"primaryTranscriptionSyncId":null,"tags":[],)"
     R"("transcriptions":[],"recordings":[]})"},
    {"note_without_updated_at", read_text<NoteDocument>, NOTE_HEAD R"("createdAt":"2026-03-01T08:15:30Z"})",
     "err:missing field `updatedAt` at line 1 column 99"},
    {"note_tags_null", read_text<NoteDocument>, NOTE_HEAD R"("tags":null})",
     "err:invalid type: null, expected a sequence at line 1 column 75"},
    {"note_with_unknown_asset_state", read_text<NoteDocument>,
     NOTE_HEAD R"("recordings":[{"syncId":"r","transcriptionSyncId":"t","durationMs":1,"sampleRate":1,"channels":1,)"
     R"("fileSizeBytes":1,"assetState":"lost"}]})",
     "err:unknown variant `lost`, expected one of `local_only`, `upload_queued`, `uploading`, `remote_encrypted`, "
     "`downloading`, `local_and_remote`, `on_other_device`, `pruned_local`, `deleted`, `failed_retryable`, "
     "`unavailable` at line 1 column 198"},
    {"note_as_array", read_text<NoteDocument>, R"(["n","t"])",
     "err:invalid type: sequence, expected struct NoteDocument at line 1 column 0"},
    {"note_title_twice", read_text<NoteDocument>, R"({"title":"a","title":"b"})",
     "err:duplicate field `title` at line 1 column 20"},
    {"task_status_kept_as_text", read_text<TaskDocument>,
     R"({"syncId":"t","title":"x","status":"Done","priority":"urgent","reviewStatus":"?","actionType":"fax",)"
     R"("dueDate":"2026-03-02","dueTime":"07:30:00","createdAt":"2026-03-01T08:15:30+01:00"})",
     R"(ok:{"syncId":"t","noteSyncId":null,"projectSyncId":null,"title":"x","description":null,"status":"Done",)"
     R"("priority":"urgent","assignee":null,"dueDate":"2026-03-02","dueTime":"07:30:00","nextAction":null,)"
     R"("reviewStatus":"?","actionType":"fax","actionPayload":null,"scheduledAt":null,"sourceText":null,)"
     R"("confidence":null,"createdAt":"2026-03-01T07:15:30Z","updatedAt":null,"completedAt":null,"deletedAt":null})"},
    {"task_due_date_unparsable", read_text<TaskDocument>, R"({"dueDate":"02/03/2026"})",
     "err:input contains invalid characters at line 1 column 23"},
    {"project_without_health", read_text<ProjectDocument>,
     R"({"syncId":"p","name":"n","status":"active","createdAt":"2026-03-01T08:15:30Z"})",
     "err:missing field `health` at line 1 column 78"},
    {"workout_without_sport_and_sets", read_text<WorkoutDocument>,
     R"({"syncId":"w","startedAt":"2026-03-01T08:15:30Z","createdAt":"2026-03-01T08:15:30Z"})",
     "err:missing field `sets` at line 1 column 84"},
    {"workout_without_sport", read_text<WorkoutDocument>,
     R"({"syncId":"w","startedAt":"2026-03-01T08:15:30Z","createdAt":"2026-03-01T08:15:30Z","sets":[]})",
     R"(ok:{"syncId":"w","noteSyncId":null,"name":null,"sportType":null,"occurredLocalDate":null,"timezoneId":null,)"
     R"("utcOffsetMinutes":null,"startedAt":"2026-03-01T08:15:30Z","endedAt":null,"durationSeconds":null,)"
     R"("notes":null,"createdAt":"2026-03-01T08:15:30Z","sets":[]})"},
};
// gtest needs names that are unique and made of letters, digits and underscores; case_name
// supplies one for each row.
INSTANTIATE_TEST_SUITE_P(Documents, SyncedDocumentRead, ::testing::ValuesIn(kReadCases), json::testing::case_name);

TEST(StoredJsonColumns, ParsedOrKeptAsText) {
  struct Case {
    const char* name;
    std::optional<std::string> stored;
    std::optional<std::string> embedded;  // the value written compactly
  };
  // Text that parses becomes its JSON value, and text that does not, the empty one included, is
  // kept as a string. A column that holds valid JSON by chance changes type too: 12 becomes a
  // number. An unset column stays unset, unlike the text null, which gives a JSON null that is
  // present.
  const Case cases[] = {
      {"null_column", std::nullopt, std::nullopt},
      {"object_keys_sorted", R"( {"b":1, "a":[true]} )", R"({"a":[true],"b":1})"},
      {"empty_object", "{}", "{}"},
      {"array", "[]", "[]"},
      {"json_null_text", "null", "null"},
      {"number", "12", "12"},
      {"two_words", "two words", R"("two words")"},
      {"empty_text", "", R"("")"},
      {"truncated_object", R"({"a":)", R"("{\"a\":")"},
      {"repeated_key_keeps_the_last", R"({"a":1,"a":2})", R"({"a":2})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<json::Value> value = parse_optional_json(c.stored);
    EXPECT_EQ(json::value_to_json_text_opt(value), c.embedded);
  }
}

}  // namespace
}  // namespace orlix::sync
