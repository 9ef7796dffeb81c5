/*
 * Checks which received plaintexts are accepted as documents and which kind of error the others
 * give. Each table case starts from a valid document, changes it as JSON, writes it out as text
 * and decodes it under a header with the matching object id. Text that cannot be read into the
 * document's structure gives a Json error; a document that can be read but breaks a rule gives
 * InvalidRemoteObject. The separate tests at the end cover what the table cannot express: headers
 * for deletions and unsupported kinds, raw text that is not one JSON object, and validators called
 * directly on structures.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "orlix/json/convert.h"
#include "sync/domain/decoding.h"
#include "sync/domain/document_enums.h"
#include "sync/remote_document_fixtures.h"

namespace orlix::sync::domain {
namespace {

using namespace sync::testing;
using Kind = SyncDomainError::Kind;
using Json = nlohmann::json;

// One received plaintext: a valid fixture of `kind`, changed by `mutate`, and what decoding it gives
// (nullopt: accepted).
struct DecodeCase {
  std::string_view name;
  SyncObjectKind kind;
  // Works on generic JSON and not on the typed document, so a case can drop a key, give a wrong
  // type or replace the whole document.
  std::function<void(Json&)> mutate;
  std::optional<Kind> expected;
};

// Writes the typed fixture as text and parses it again, so the cases start from what a sender
// would produce. Every kind not listed falls to the custom exercise, so a new kind in the table
// needs its own branch here and in object_id().
Json fixture(SyncObjectKind kind) {
  switch (kind) {
    case SyncObjectKind::Project: return Json::parse(json::to_text(project_document()));
    case SyncObjectKind::Note: return Json::parse(json::to_text(note_document()));
    case SyncObjectKind::Task: return Json::parse(json::to_text(task_document()));
    case SyncObjectKind::Workout: return Json::parse(json::to_text(workout_document()));
    default: return Json::parse(json::to_text(custom_exercise()));
  }
}

// Must give the id that the fixture of the same kind carries. The decoder compares the header's id
// with the document's, and even a difference in letter case is refused, so a mismatch would fail
// the valid cases.
std::string_view object_id(SyncObjectKind kind) {
  switch (kind) {
    case SyncObjectKind::Project: return kProjectId;
    case SyncObjectKind::Note: return kNoteId;
    case SyncObjectKind::Task: return kTaskId;
    case SyncObjectKind::Workout: return kWorkoutId;
    default: return kCustomExerciseId;
  }
}

Json& set0(Json& w) { return w["sets"][0]; }

// The unchanged fixtures come first and must be accepted; only then does a refusal further down
// show the effect of its change. An unknown asset state is a Json error, as it is read straight
// into an enumeration, while an unknown task status or note type is refused by a later rule.
const DecodeCase kCases[] = {
    {"project_as_composed", SyncObjectKind::Project, [](Json&) {}, std::nullopt},
    {"note_as_composed", SyncObjectKind::Note, [](Json&) {}, std::nullopt},
    {"task_as_composed", SyncObjectKind::Task, [](Json&) {}, std::nullopt},
    {"workout_as_composed", SyncObjectKind::Workout, [](Json&) {}, std::nullopt},
    {"exercise_as_composed", SyncObjectKind::Exercise, [](Json&) {}, std::nullopt},
    {"unknown_key_is_ignored", SyncObjectKind::Task, [](Json& d) { d["colour"] = "blue"; }, std::nullopt},
    // Ids.
    {"task_id_differs_in_case", SyncObjectKind::Task,
     [](Json& d) { d["syncId"] = "0190A0B0-0000-7000-8000-000000000005"; }, Kind::InvalidRemoteObject},
    {"catalogue_exercise_as_its_own_object", SyncObjectKind::Exercise,
     [](Json& d) { d = Json::parse(json::to_text(catalog_exercise())); }, Kind::InvalidRemoteObject},
    // Enumerations, exact texts only.
    {"task_status_capitalised", SyncObjectKind::Task, [](Json& d) { d["status"] = "Done"; },
     Kind::InvalidRemoteObject},
    {"task_priority_medium", SyncObjectKind::Task, [](Json& d) { d["priority"] = "medium"; }, std::nullopt},
    {"task_review_status_unknown", SyncObjectKind::Task, [](Json& d) { d["reviewStatus"] = "maybe"; },
     Kind::InvalidRemoteObject},
    {"task_title_blank", SyncObjectKind::Task, [](Json& d) { d["title"] = " \u3000\t"; }, Kind::InvalidRemoteObject},
    {"task_note_reference_not_uuid", SyncObjectKind::Task, [](Json& d) { d["noteSyncId"] = "note-1"; },
     Kind::InvalidRemoteObject},
    {"project_health_unknown", SyncObjectKind::Project, [](Json& d) { d["health"] = "blue"; },
     Kind::InvalidRemoteObject},
    {"project_name_of_500_characters", SyncObjectKind::Project,
     [](Json& d) {
       // 500 characters but 1000 bytes, and accepted. The next case is refused with 501 characters
       // in only 501 bytes, so it is characters that count.
       std::string name;
       for (int i = 0; i < 500; ++i) name += "é";
       d["name"] = name;
     },
     std::nullopt},
    {"project_name_of_501_characters", SyncObjectKind::Project, [](Json& d) { d["name"] = std::string(501, 'a'); },
     Kind::InvalidRemoteObject},
    // Notes and their media.
    {"note_without_transcriptions_key", SyncObjectKind::Note,
     [](Json& d) {
       // The other two keys go as well, so that nothing left in the note refers to a
       // transcription. The refusal then comes from the missing key itself, and it is not a Json
       // error, unlike a project without its name.
       d.erase("transcriptions");
       d.erase("recordings");
       d.erase("primaryTranscriptionSyncId");
     },
     Kind::InvalidRemoteObject},
    {"note_with_two_transcriptions_and_one_recording", SyncObjectKind::Note,
     [](Json& d) {
       // The copy gets an id of its own, so the case is not refused merely for a repeated id.
       Json second = d["transcriptions"][0];
       second["syncId"] = "0190a0b0-0000-7000-8000-0000000000b1";
       d["transcriptions"].push_back(second);
     },
     Kind::InvalidRemoteObject},
    {"recording_manifest_without_remote_asset_id", SyncObjectKind::Note,
     [](Json& d) { d["recordings"][0]["remoteAssetId"] = nullptr; }, Kind::InvalidRemoteObject},
    {"recording_without_manifest_keeps_its_asset_id", SyncObjectKind::Note,
     [](Json& d) { d["recordings"][0]["assetManifest"] = nullptr; }, std::nullopt},
    {"recording_asset_state_unknown", SyncObjectKind::Note,
     [](Json& d) { d["recordings"][0]["assetState"] = "lost"; }, Kind::Json},
    {"primary_transcription_not_among_them", SyncObjectKind::Note,
     [](Json& d) { d["primaryTranscriptionSyncId"] = "0190a0b0-0000-7000-8000-0000000000b2"; },
     Kind::InvalidRemoteObject},
    {"note_type_unknown", SyncObjectKind::Note, [](Json& d) { d["noteType"] = "Meeting"; },
     Kind::InvalidRemoteObject},
    {"note_transcription_confidence_beyond_float", SyncObjectKind::Note,
     [](Json& d) { d["transcriptions"][0]["confidence"] = 1e39; }, Kind::InvalidRemoteObject},
    // Workouts.
    {"utc_offset_840", SyncObjectKind::Workout, [](Json& d) { d["utcOffsetMinutes"] = 840; }, std::nullopt},
    {"utc_offset_841", SyncObjectKind::Workout, [](Json& d) { d["utcOffsetMinutes"] = 841; },
     Kind::InvalidRemoteObject},
    {"timezone_blank", SyncObjectKind::Workout, [](Json& d) { d["timezoneId"] = "  "; }, Kind::InvalidRemoteObject},
    {"sport_alias_accepted", SyncObjectKind::Workout, [](Json& d) { d["sportType"] = " Strength Training "; },
     std::nullopt},
    {"sport_unknown", SyncObjectKind::Workout, [](Json& d) { d["sportType"] = "chess"; }, Kind::InvalidRemoteObject},
    {"ended_a_microsecond_before_start", SyncObjectKind::Workout,
     [](Json& d) {
       // The times differ by one microsecond. Compared in milliseconds they would be equal, and
       // the end would no longer lie before the start.
       d["startedAt"] = "2026-01-02T00:00:00.000001Z";
       d["endedAt"] = "2026-01-02T00:00:00Z";
     },
     Kind::InvalidRemoteObject},
    {"two_thousand_and_one_sets", SyncObjectKind::Workout,
     [](Json& d) {
       // Copies of one valid set, each with its own id, so that the number of sets is the only
       // thing wrong.
       Json sets = Json::array();
       for (int i = 0; i < 2001; ++i) {
         Json s = d["sets"][0];
         // 24 characters of prefix, 12 digits and the terminator make exactly 37. The first id
         // ends in 000000100000; the padding keeps every id at the length of a UUID.
         char id[37];
         std::snprintf(id, sizeof id, "0190a0b0-0000-7000-8000-%012d", 100000 + i);
         s["syncId"] = id;
         sets.push_back(s);
       }
       d["sets"] = sets;
     },
     Kind::InvalidRemoteObject},
    {"set_heart_rate_max_below_average", SyncObjectKind::Workout,
     [](Json& d) {
       // Both values are set because the rule is about the pair: a maximum of 149 cannot go with
       // an average of 150.
       set0(d)["heartRateAvg"] = 150;
       set0(d)["heartRateMax"] = 149;
     },
     Kind::InvalidRemoteObject},
    {"set_rir_negative", SyncObjectKind::Workout, [](Json& d) { set0(d)["rir"] = -1; }, Kind::InvalidRemoteObject},
    {"set_weight_beyond_float", SyncObjectKind::Workout, [](Json& d) { set0(d)["weightKg"] = 1e39; },
     Kind::InvalidRemoteObject},
    {"set_number_zero", SyncObjectKind::Workout, [](Json& d) { set0(d)["setNumber"] = 0; },
     Kind::InvalidRemoteObject},
    {"set_repeats_the_workout_id", SyncObjectKind::Workout, [](Json& d) { set0(d)["syncId"] = kWorkoutId; },
     Kind::InvalidRemoteObject},
    {"custom_exercise_with_two_equipments", SyncObjectKind::Workout,
     [](Json& d) {
       // The second set carries the custom exercise. The copy has a new set id but keeps the
       // exercise's id while changing its equipment, so one exercise is described in two ways. The
       // next case repeats it unchanged and is accepted.
       Json s = d["sets"][1];
       s["syncId"] = "0190a0b0-0000-7000-8000-0000000000c1";
       s["exercise"]["equipment"] = "rope";
       d["sets"].push_back(s);
     },
     Kind::InvalidRemoteObject},
    {"custom_exercise_same_twice", SyncObjectKind::Workout,
     [](Json& d) {
       Json s = d["sets"][1];
       s["syncId"] = "0190a0b0-0000-7000-8000-0000000000c1";
       d["sets"].push_back(s);
     },
     std::nullopt},
    {"custom_exercise_named_like_a_set", SyncObjectKind::Workout,
     [](Json& d) { d["sets"][1]["exercise"]["customSyncId"] = kSetA; }, Kind::InvalidRemoteObject},
    {"catalogue_id_with_a_space", SyncObjectKind::Workout,
     [](Json& d) { set0(d)["exercise"]["catalogId"] = "orlix:bench press"; }, Kind::InvalidRemoteObject},
    {"catalogue_id_under_its_old_key", SyncObjectKind::Workout,
     [](Json& d) {
       // The value has to be copied before its key is erased. The decoder still reads the old key,
       // so documents that use it remain valid.
       set0(d)["exercise"]["catalogKey"] = set0(d)["exercise"]["catalogId"];
       set0(d)["exercise"].erase("catalogId");
     },
     std::nullopt},
    {"exercise_category_unknown", SyncObjectKind::Exercise, [](Json& d) { d["category"] = "juggling"; },
     Kind::InvalidRemoteObject},
    // JSON shape.
    {"required_key_missing", SyncObjectKind::Project, [](Json& d) { d.erase("name"); }, Kind::Json},
    {"wrong_value_type", SyncObjectKind::Project, [](Json& d) { d["name"] = 5; }, Kind::Json},
};

class DocumentDecoding : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DocumentDecoding, DecodesAsExpected) {
  const DecodeCase& c = GetParam();
  Json doc = fixture(c.kind);
  c.mutate(doc);
  // The header takes the id from object_id() and not from the changed document, which is how the
  // cases that alter the document's own id come to disagree with it.
  auto decoded = decode_remote_plaintext(header_for(c.kind, object_id(c.kind)), doc.dump());
  if (!c.expected) {
    ASSERT_TRUE(decoded) << decoded.error().to_string();
  } else {
    // Stops here if the document was accepted, since there is no error to inspect in that case.
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error().kind(), *c.expected) << decoded.error().to_string();
  }
}

// The case name becomes part of the test's name, so it may hold only letters, digits and
// underscores and must be unique in the table.
INSTANTIATE_TEST_SUITE_P(Received, DocumentDecoding, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DocumentDecodingText, DeletionsAndKindsAndTrailingValues) {
  // With the deletion flag set in the header the plaintext is not parsed, so even text that is no
  // JSON gives a deletion.
  auto deleted = decode_remote_plaintext(header_for(SyncObjectKind::Task, kTaskId, 2, true), "not json at all");
  ASSERT_TRUE(deleted);
  EXPECT_TRUE(std::holds_alternative<DeletedDocument>(*deleted));

  auto templated = decode_remote_plaintext(header_for(SyncObjectKind::Template, kTaskId), "{}");
  ASSERT_FALSE(templated);
  EXPECT_EQ(templated.error().kind(), Kind::UnsupportedKind);

  const std::string project = json::to_text(project_document());
  // The first value is complete and valid by itself. Anything but whitespace after it still makes
  // the whole plaintext a Json error, so a decoder that stopped after one value would fail here.
  auto twice = decode_remote_plaintext(header_for(SyncObjectKind::Project, kProjectId), project + " " + project);
  ASSERT_FALSE(twice);
  EXPECT_EQ(twice.error().kind(), Kind::Json);
  EXPECT_NE(twice.error().json_error(), nullptr);
  EXPECT_TRUE(decode_remote_plaintext(header_for(SyncObjectKind::Project, kProjectId), project + " \r\n\t"));

  // Only the object form is a document, also for the exercise record that sets carry in either form.
  const std::string array_form = R"([null,")" + std::string(kCustomExerciseId) + R"(","Sled","legs",null,true])";
  // The array has the values of a valid custom exercise in the order of its keys, so only the form
  // can be the reason for the refusal.
  auto as_array = decode_remote_plaintext(header_for(SyncObjectKind::Exercise, kCustomExerciseId), array_form);
  ASSERT_FALSE(as_array);
  EXPECT_EQ(as_array.error().kind(), Kind::Json);

  auto decoded = decode_remote_plaintext(header_for(SyncObjectKind::Note, kNoteId), json::to_text(note_document()));
  ASSERT_TRUE(decoded);
  // Guards the std::get below, which throws if the variant holds another kind of document.
  ASSERT_TRUE(std::holds_alternative<NoteDocument>(*decoded));
  EXPECT_EQ(std::get<NoteDocument>(*decoded).tags, (std::vector<std::string>{"planning", "work"}));
}

TEST(DocumentDecodingRules, FloatsMustBeFiniteAndTextsCountCharacters) {
  FitnessSetDocument set = set_document(kSetA, catalog_exercise(), 1);
  EXPECT_TRUE(validate_fitness_set_document(set));
  // Set on the structure directly because JSON has no notation for NaN, so no received text could
  // carry it here.
  set.weight_kg = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(validate_fitness_set_document(set));
  // Cleared first, so that the next refusal can only come from the distance. 0.005 is refused,
  // while 0.01 is the smallest distance the composition tests send through the decoder.
  set.weight_kg = std::nullopt;
  set.distance_meters = 0.005f;
  EXPECT_FALSE(validate_fitness_set_document(set));

  ExerciseDocument custom = custom_exercise();
  // An exercise is either custom or from the catalogue; a custom one that also has a catalogue id
  // is refused. Catalogue ids may have up to 100 characters.
  custom.catalog_id = "orlix:bench-press";
  EXPECT_FALSE(validate_exercise_document(custom));
  ExerciseDocument catalogue = catalog_exercise(std::string(101, 'a'));
  EXPECT_FALSE(validate_exercise_document(catalogue));
  catalogue.catalog_id = std::string(100, 'a');
  EXPECT_TRUE(validate_exercise_document(catalogue));

  std::string sixty_four_wide;
  // 64 characters in 128 bytes, which is not too long; one more "x" makes 65. The function returns
  // true for a text to be refused, and a no-break space counts as blank.
  for (int i = 0; i < 64; ++i) sixty_four_wide += "ü";
  EXPECT_FALSE(is_blank_or_longer_than_64(sixty_four_wide));
  EXPECT_TRUE(is_blank_or_longer_than_64(sixty_four_wide + "x"));
  EXPECT_TRUE(is_blank_or_longer_than_64("\u00A0\n"));

  // These texts must match exactly: a capital letter or a leading space is enough to fail. The
  // sport type is more lenient, as the table accepts " Strength Training ".
  EXPECT_TRUE(review_status_from_text("approved"));
  EXPECT_FALSE(review_status_from_text("Approved"));
  EXPECT_EQ(*parse_project_status("on_hold"), db::ProjectStatus::OnHold);
  EXPECT_EQ(*parse_task_action_type("send_sms"), tasks::TaskActionType::SendSms);
  EXPECT_FALSE(parse_task_priority(" high"));
}

}  // namespace
}  // namespace orlix::sync::domain
