/*
 * Feeds JSON text to the readers of the sync documents and checks either the record they build or
 * the exact error they give. Each case holds a reading function, an input and one expected string:
 * "ok:" followed by the record written out again, or "err:" followed by the message with its
 * position. Five tables run through a single parameterised test. Because success is judged by the
 * rewritten text, these cases depend on the writers as well as the readers. Shared fragments are
 * macros, since only literals can be joined at compile time by placing them side by side.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "orlix/json/testing/read_case.h"
#include "orlix/sync/asset.h"
#include "orlix/sync/exercise_document.h"
#include "orlix/sync/fitness_set_document.h"
#include "orlix/sync/recording_document.h"
#include "orlix/sync/transcription_document.h"

namespace orlix::sync {
namespace {

using json::testing::ReadCase;
using json::testing::read_bytes;
using json::testing::read_text;

// Needs no state of its own: everything a run uses comes from its ReadCase.
class DocumentRead : public ::testing::TestWithParam<ReadCase> {};
// Each case carries its own reading function, so one body serves lists, single documents and
// different record types. Comparing a single string covers success and failure alike.
TEST_P(DocumentRead, ReadsAsDeclared) { EXPECT_EQ(GetParam().read(GetParam().input), GetParam().expect); }

using Transcriptions = std::vector<TranscriptionDocument>;
using Recordings = std::vector<RecordingDocument>;
using Sets = std::vector<FitnessSetDocument>;

const ReadCase kTranscriptionCases[] = {
    {"transcription", read_bytes<Transcriptions>,
     R"([{"syncId":"01954a3c-8f2e-7b31-9d4a-2f6c1e0b7a60","text":"On valide le budget.","language":"fr","provider":"whisper-local",
         "confidence":0.91,"wordTimestamps":[{"word":"On","start":0.0,"end":0.2}],"createdAt":"2025-03-01T08:31:00.500Z"}])",
     R"(ok:[{"syncId":"01954a3c-8f2e-7b31-9d4a-2f6c1e0b7a60","text":"On valide le budget.","language":"fr","provider":"whisper-local","confidence":0.91,"wordTimestamps":[{"end":0.2,"start":0.0,"word":"On"}],"createdAt":"2025-03-01T08:31:00.500Z"}])"},
    {"empty_list", read_bytes<Transcriptions>, "[]", "ok:[]"},
    {"list_null", read_bytes<Transcriptions>, "null", "err:invalid type: null, expected a sequence at line 1 column 4"},
    {"word_timestamps_null_and_absent", read_bytes<Transcriptions>,
     R"([{"syncId":"s","text":"t","language":"en","provider":"cloud","wordTimestamps":null,"createdAt":"2025-03-01T08:31:00Z"},
         {"syncId":"s2","text":"t","language":"en","provider":"cloud","createdAt":"2025-03-01T08:31:00Z"}])",
     R"(ok:[{"syncId":"s","text":"t","language":"en","provider":"cloud","confidence":null,"wordTimestamps":null,"createdAt":"2025-03-01T08:31:00Z"},{"syncId":"s2","text":"t","language":"en","provider":"cloud","confidence":null,"wordTimestamps":null,"createdAt":"2025-03-01T08:31:00Z"}])"},
    {"word_timestamps_empty_kept", read_bytes<Transcriptions>,
     R"([{"syncId":"s","text":"t","language":"en","provider":"cloud","wordTimestamps":[],"createdAt":"2025-03-01T08:31:00Z"},
         ["s2","t","en","cloud",1,{},"2025-03-01T08:31:00Z"]])",
     R"(ok:[{"syncId":"s","text":"t","language":"en","provider":"cloud","confidence":null,"wordTimestamps":[],"createdAt":"2025-03-01T08:31:00Z"},{"syncId":"s2","text":"t","language":"en","provider":"cloud","confidence":1.0,"wordTimestamps":{},"createdAt":"2025-03-01T08:31:00Z"}])"},
    {"confidence_as_text", read_bytes<Transcriptions>, R"([{"confidence":"0.9"}])",
     R"(err:invalid type: string "0.9", expected f32 at line 1 column 20)"},
    {"language_null", read_bytes<Transcriptions>, R"([{"syncId":"s","text":"t","language":null}])",
     "err:invalid type: null, expected a string at line 1 column 41"},
    {"element_as_text", read_bytes<Transcriptions>, R"(["s"])",
     R"(err:invalid type: string "s", expected struct TranscriptionDocument at line 1 column 4)"},
    {"array_form_short", read_bytes<Transcriptions>, R"([["s","t","en","cloud",null,null]])",
     "err:invalid length 6, expected struct TranscriptionDocument with 7 elements at line 1 column 33"},
};
// The last argument makes the test name from a case. GoogleTest wants those names unique within a
// table and built only from letters, digits and underscores, so a new case name must follow suit.
INSTANTIATE_TEST_SUITE_P(Transcription, DocumentRead, ::testing::ValuesIn(kTranscriptionCases), json::testing::case_name);

// Opens a recording object and ends with a comma, so another member must come next. The object is
// left open for the case to finish.
#define RECORDING_START                                                                                       \
  R"({"syncId":"01954a3c-8f2e-7b31-9d4a-2f6c1e0b7a61","transcriptionSyncId":"01954a3c-8f2e-7b31-9d4a-2f6c1e0b7a60",)" \
  R"("durationMs":1834200,"sampleRate":16000,"channels":1,"fileSizeBytes":58694444,)"
// Supplies the last members and the closing brace. It has no leading comma, so whatever stands
// before it must end with one.
#define RECORDING_TIMES R"("createdAt":"2025-03-01T08:00:00Z","updatedAt":"2025-03-01T08:40:00Z","deletedAt":null})"
// A complete object with its members in written order, so the same text serves as input and as
// expected output. The numbers fit together: 58694444 bytes in chunks of 8388608 need 7 chunks, as
// six hold only 50331648. It ends without a comma, which is why cases add one before the closing
// fragment.
#define MANIFEST                                                                                                  \
  R"({"assetId":"01954b10-aaaa-7bbb-8ccc-ddddeeeeffff","formatVersion":1,"keyEpoch":2,"plaintextSize":58694444,)" \
  R"("encryptedSize":58694826,"chunkSize":8388608,"chunkCount":7,)"                                               \
  R"("plaintextSha256":"2c26b46b68ffc68ff99b453c1d30413413422d706483bfa0f98a5e886266e7ae",)"                      \
  R"("ciphertextSha256":"fcde2b2edba56bf408601fb721fe9b5c338d10ee429ea04fae5511b68fbf8fb9","originalFileExtension":"wav"})"

// A missing member is noticed only at the closing brace of its object, so those columns shift
// whenever the shared fragments change length. An empty manifest object is not the same as null:
// it is read as a manifest and fails on its first required member. A state may be a name or an
// object with that name as key and null as value, yet is written back as the plain name; upper
// case is refused. Negative sizes and durations are accepted, while 2147483648, one above the i32
// maximum, is not.
const ReadCase kRecordingCases[] = {
    {"uploaded_recording", read_bytes<Recordings>,
     "[" RECORDING_START R"("assetState":"local_and_remote","remoteAssetId":"01954b10-aaaa-7bbb-8ccc-ddddeeeeffff","assetManifest":)" MANIFEST
     "," RECORDING_TIMES "]",
     "ok:[" RECORDING_START R"("assetState":"local_and_remote","remoteAssetId":"01954b10-aaaa-7bbb-8ccc-ddddeeeeffff","assetManifest":)" MANIFEST
     "," RECORDING_TIMES "]"},
    {"local_recording", read_bytes<Recordings>, "[" RECORDING_START R"("assetState":"local_only",)" RECORDING_TIMES "]",
     "ok:[" RECORDING_START R"("assetState":"local_only","remoteAssetId":null,"assetManifest":null,)" RECORDING_TIMES "]"},
    {"manifest_null", read_bytes<Recordings>,
     "[" RECORDING_START R"("assetState":"on_other_device","assetManifest":null,)" RECORDING_TIMES "]",
     "ok:[" RECORDING_START R"("assetState":"on_other_device","remoteAssetId":null,"assetManifest":null,)" RECORDING_TIMES "]"},
    {"state_in_object_form", read_bytes<Recordings>, "[" RECORDING_START R"("assetState":{"uploading":null},)" RECORDING_TIMES "]",
     "ok:[" RECORDING_START R"("assetState":"uploading","remoteAssetId":null,"assetManifest":null,)" RECORDING_TIMES "]"},
    {"state_capitalised", read_bytes<Recordings>, "[" RECORDING_START R"("assetState":"Uploading",)" RECORDING_TIMES "]",
     "err:unknown variant `Uploading`, expected one of `local_only`, `upload_queued`, `uploading`, `remote_encrypted`, "
     "`downloading`, `local_and_remote`, `on_other_device`, `pruned_local`, `deleted`, `failed_retryable`, `unavailable` "
     "at line 1 column 213"},
    {"without_state", read_bytes<Recordings>, "[" RECORDING_START RECORDING_TIMES "]",
     "err:missing field `assetState` at line 1 column 276"},
    {"empty_manifest", read_bytes<Recordings>,
     "[" RECORDING_START R"("assetState":"remote_encrypted","assetManifest":{},)" RECORDING_TIMES "]",
     "err:missing field `assetId` at line 1 column 239"},
    {"transcription_sync_id_null", read_bytes<Recordings>, R"([{"syncId":"s","transcriptionSyncId":null}])",
     "err:invalid type: null, expected a string at line 1 column 41"},
    {"without_transcription_sync_id", read_bytes<Recordings>,
     R"([{"syncId":"s","durationMs":1,"sampleRate":16000,"channels":1,"fileSizeBytes":1,"assetState":"deleted",)" RECORDING_TIMES "]",
     "err:missing field `transcriptionSyncId` at line 1 column 190"},
    {"no_lower_bounds", read_bytes<Recordings>,
     R"([["s","t",-5,-1,0,-7,"failed_retryable",null,null,"2025-03-01T08:00:00Z","2025-03-01T08:00:00Z",null]])",
     R"(ok:[{"syncId":"s","transcriptionSyncId":"t","durationMs":-5,"sampleRate":-1,"channels":0,"fileSizeBytes":-7,"assetState":"failed_retryable","remoteAssetId":null,"assetManifest":null,"createdAt":"2025-03-01T08:00:00Z","updatedAt":"2025-03-01T08:00:00Z","deletedAt":null}])"},
    {"recordings_null", read_bytes<Recordings>, "null", "err:invalid type: null, expected a sequence at line 1 column 4"},
    {"sample_rate_above_i32", read_bytes<Recordings>, R"([{"sampleRate":2147483648}])",
     "err:invalid value: integer `2147483648`, expected i32 at line 1 column 25"},
};
// The prefix must differ from those of the other tables, because all of them are attached to the
// same fixture.
INSTANTIATE_TEST_SUITE_P(Recording, DocumentRead, ::testing::ValuesIn(kRecordingCases), json::testing::case_name);

// The extension may be missing from an object, and is then left out of the output too. The array
// form goes by position, so nine values are one short and fail. 4294967296 and 65536 are each one
// above the largest u32 and u16. The missing chunk count is reported at column 147, the closing
// brace.
const ReadCase kManifestCases[] = {
    {"stored_manifest", read_text<AudioAssetManifest>, MANIFEST, "ok:" MANIFEST},
    {"without_extension", read_text<AudioAssetManifest>,
     R"(["a",1,2,10,58,65536,1,"p","c"])", "err:invalid length 9, expected struct AudioAssetManifest with 10 elements at line 1 column 31"},
    {"extension_absent", read_text<AudioAssetManifest>,
     R"({"assetId":"a","formatVersion":1,"keyEpoch":2,"plaintextSize":10,"encryptedSize":58,"chunkSize":65536,"chunkCount":1,"plaintextSha256":"p","ciphertextSha256":"c"})",
     R"(ok:{"assetId":"a","formatVersion":1,"keyEpoch":2,"plaintextSize":10,"encryptedSize":58,"chunkSize":65536,"chunkCount":1,"plaintextSha256":"p","ciphertextSha256":"c"})"},
    {"key_epoch_above_u32", read_text<AudioAssetManifest>, R"({"keyEpoch":4294967296})",
     "err:invalid value: integer `4294967296`, expected u32 at line 1 column 22"},
    {"format_version_above_u16", read_text<AudioAssetManifest>, R"({"formatVersion":65536})",
     "err:invalid value: integer `65536`, expected u16 at line 1 column 22"},
    {"without_chunk_count", read_text<AudioAssetManifest>,
     R"({"assetId":"a","formatVersion":1,"keyEpoch":2,"plaintextSize":10,"encryptedSize":58,"chunkSize":65536,"plaintextSha256":"p","ciphertextSha256":"c"})",
     "err:missing field `chunkCount` at line 1 column 147"},
};
INSTANTIATE_TEST_SUITE_P(Manifest, DocumentRead, ::testing::ValuesIn(kManifestCases), json::testing::case_name);

// A complete exercise in written order, usable on both sides of a case. It carries no comma, so
// the piece that follows begins with one.
#define SQUAT R"({"catalogId":"back_squat","customSyncId":null,"name":"Back squat","category":"legs","equipment":"barbell","isCustom":false})"

// Only float members gain a fraction on output: weight 100 becomes 100.0 and speed 12 becomes
// 12.0, while a pace of 150 stays whole. An integer member refuses 2.0 although its value is
// whole. In the array form the exercise is itself an array of six, and dropping just the final
// null leaves 33 of 34 elements, which is an error. In the object form optional members may be
// absent, but isWarmup has no default and must be given. Inputs that expect an error stay on one
// line, as a line break would move the reported position.
const ReadCase kSetCases[] = {
    {"strength_set", read_bytes<Sets>,
     R"([{"syncId":"01954c00-0000-7000-8000-000000000001","exercise":)" SQUAT R"(,"setNumber":2,"blockIndex":0,"blockLabel":"A",
         "reps":5,"weightKg":100,"rpe":8.5,"rir":2,"tempo":"3-1-1","restSeconds":180,"isWarmup":false,"isFailed":false,
         "notes":"solide","createdAt":"2025-03-01T18:05:00Z"}])",
     R"(ok:[{"syncId":"01954c00-0000-7000-8000-000000000001","exercise":)" SQUAT R"(,"setNumber":2,"blockIndex":0,"blockLabel":"A","roundNumber":null,"sequenceNumber":null,"reps":5,"weightKg":100.0,"rpe":8.5,"rir":2,"tempo":"3-1-1","durationSeconds":null,"distanceMeters":null,"heightMeters":null,"paceSecPerKm":null,"speedKmh":null,"splitTimeSeconds":null,"restSeconds":180,"heartRateAvg":null,"heartRateMax":null,"powerWatts":null,"calories":null,"cadenceRpm":null,"strokeRate":null,"strokeCount":null,"swolf":null,"rowingSpm":null,"dragFactor":null,"isWarmup":false,"isFailed":false,"notes":"solide","createdAt":"2025-03-01T18:05:00Z","deletedAt":null}])"},
    {"cardio_set_in_array_form", read_bytes<Sets>,
     R"([["s",["c2_row",null,"Rowing","rowing","rower",false],1,null,null,null,null,null,null,null,null,null,600,2000,null,150,12,null,null,152,171,210,140,null,28,null,null,28,120,false,false,null,"2025-03-01T07:00:00Z",null]])",
     R"(ok:[{"syncId":"s","exercise":{"catalogId":"c2_row","customSyncId":null,"name":"Rowing","category":"rowing","equipment":"rower","isCustom":false},"setNumber":1,"blockIndex":null,"blockLabel":null,"roundNumber":null,"sequenceNumber":null,"reps":null,"weightKg":null,"rpe":null,"rir":null,"tempo":null,"durationSeconds":600,"distanceMeters":2000.0,"heightMeters":null,"paceSecPerKm":150,"speedKmh":12.0,"splitTimeSeconds":null,"restSeconds":null,"heartRateAvg":152,"heartRateMax":171,"powerWatts":210,"calories":140,"cadenceRpm":null,"strokeRate":28,"strokeCount":null,"swolf":null,"rowingSpm":28,"dragFactor":120,"isWarmup":false,"isFailed":false,"notes":null,"createdAt":"2025-03-01T07:00:00Z","deletedAt":null}])"},
    {"array_of_33", read_bytes<Sets>,
     R"([["s",["c2_row",null,"Rowing","rowing","rower",false],1,null,null,null,null,null,null,null,null,null,600,2000,null,150,12,null,null,152,171,210,140,null,28,null,null,28,120,false,false,null,"2025-03-01T07:00:00Z"]])",
     "err:invalid length 33, expected struct FitnessSetDocument with 34 elements at line 1 column 213"},
    {"without_is_warmup", read_bytes<Sets>,
     R"([{"syncId":"s","exercise":)" SQUAT R"(,"setNumber":1,"isFailed":false,"createdAt":"2025-03-01T18:05:00Z"}])",
     "err:missing field `isWarmup` at line 1 column 216"},
    {"reps_null_and_absent", read_bytes<Sets>,
     R"([{"syncId":"s","exercise":)" SQUAT R"(,"setNumber":1,"reps":null,"isWarmup":true,"isFailed":false,"createdAt":"2025-03-01T18:05:00Z"}])",
     R"(ok:[{"syncId":"s","exercise":)" SQUAT R"(,"setNumber":1,"blockIndex":null,"blockLabel":null,"roundNumber":null,"sequenceNumber":null,"reps":null,"weightKg":null,"rpe":null,"rir":null,"tempo":null,"durationSeconds":null,"distanceMeters":null,"heightMeters":null,"paceSecPerKm":null,"speedKmh":null,"splitTimeSeconds":null,"restSeconds":null,"heartRateAvg":null,"heartRateMax":null,"powerWatts":null,"calories":null,"cadenceRpm":null,"strokeRate":null,"strokeCount":null,"swolf":null,"rowingSpm":null,"dragFactor":null,"isWarmup":true,"isFailed":false,"notes":null,"createdAt":"2025-03-01T18:05:00Z","deletedAt":null}])"},
    {"set_number_with_fraction", read_bytes<Sets>, R"([{"syncId":"s","exercise":)" SQUAT R"(,"setNumber":2.0}])",
     "err:invalid type: floating point `2.0`, expected i32 at line 1 column 165"},
    {"weight_as_text", read_bytes<Sets>, R"([{"weightKg":"80"}])", R"(err:invalid type: string "80", expected f32 at line 1 column 17)"},
    {"sets_null", read_bytes<Sets>, "null", "err:invalid type: null, expected a sequence at line 1 column 4"},
};
INSTANTIATE_TEST_SUITE_P(FitnessSet, DocumentRead, ::testing::ValuesIn(kSetCases), json::testing::case_name);

// These cases read one document, not a list, so columns count from the object itself. The key
// catalogKey is accepted in place of catalogId and written back as catalogId. Giving both is a
// duplicate even when the values match, reported at column 38, the end of the second key, before
// its value is read. An array needs all six places, though an object may leave out the ids and the
// equipment.
const ReadCase kExerciseCases[] = {
    {"catalogue_exercise", read_bytes<ExerciseDocument>, SQUAT, "ok:" SQUAT},
    {"older_catalogue_key", read_bytes<ExerciseDocument>,
     R"({"catalogKey":"back_squat","name":"Back squat","category":"legs","isCustom":false})",
     R"(ok:{"catalogId":"back_squat","customSyncId":null,"name":"Back squat","category":"legs","equipment":null,"isCustom":false})"},
    {"both_catalogue_keys", read_bytes<ExerciseDocument>,
     R"({"catalogId":"back_squat","catalogKey":"back_squat","name":"Back squat","category":"legs","isCustom":false})",
     "err:duplicate field `catalogId` at line 1 column 38"},
    {"custom_exercise", read_bytes<ExerciseDocument>,
     R"({"customSyncId":"01954c00-0000-7000-8000-0000000000aa","name":"Sled push","category":"hyrox","isCustom":true})",
     R"(ok:{"catalogId":null,"customSyncId":"01954c00-0000-7000-8000-0000000000aa","name":"Sled push","category":"hyrox","equipment":null,"isCustom":true})"},
    {"array_of_five", read_bytes<ExerciseDocument>, R"([null,null,"Plank","core",null])",
     "err:invalid length 5, expected struct ExerciseDocument with 6 elements at line 1 column 31"},
    {"without_category", read_bytes<ExerciseDocument>, R"({"name":"Plank","isCustom":true})",
     "err:missing field `category` at line 1 column 32"},
};
INSTANTIATE_TEST_SUITE_P(Exercise, DocumentRead, ::testing::ValuesIn(kExerciseCases), json::testing::case_name);

}  // namespace
}  // namespace orlix::sync
