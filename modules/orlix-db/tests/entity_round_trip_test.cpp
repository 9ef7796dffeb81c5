// Every entity of orlix-db against the migrated schema: its columns are the table's columns, and a record
// written with every field present, and one with every optional field absent, read back unchanged.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <optional>
#include <type_traits>
#include <string>
#include <vector>

#include "entity_test_support.h"
#include "orlix/db/entities/activity.h"
#include "orlix/db/entities/agent_task.h"
#include "orlix/db/entities/contact.h"
#include "orlix/db/entities/dictation.h"
#include "orlix/db/entities/fact.h"
#include "orlix/db/entities/list.h"
#include "orlix/db/entities/list_item.h"
#include "orlix/db/entities/note.h"
#include "orlix/db/entities/note_recording.h"
#include "orlix/db/entities/note_tag.h"
#include "orlix/db/entities/project.h"
#include "orlix/db/entities/recording.h"
#include "orlix/db/entities/setting.h"
#include "orlix/db/entities/sync_conflict.h"
#include "orlix/db/entities/sync_entity_link.h"
#include "orlix/db/entities/sync_local_state.h"
#include "orlix/db/entities/sync_outbox_item.h"
#include "orlix/db/entities/tag.h"
#include "orlix/db/entities/transcription.h"
#include "orlix/db/entities/user_template.h"
#include "orlix/db/entities/workout.h"

namespace orlix::db {
namespace {

using namespace std::chrono_literals;
using testing::at;
using testing::exec;
using testing::expect_round_trip;
using testing::mapped_columns;
using testing::migrated_memory;
using testing::schema_columns;

// One entity as a test parameter. The record type is hidden behind a function, which lets entities
// of unrelated types share one vector and one test body.
struct EntityCase {
  std::string table;
  // Kept beside the function because the column check needs the mapped table without knowing the
  // record type.
  Table columns;
  // Runs the write and read-back for the records given to entity(), on the connection of the
  // running test.
  std::function<void(Connection&)> round_trips;
};
// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// EntityCase. Failure messages then show the table name and not a dump of the object's bytes.
void PrintTo(const EntityCase& c, std::ostream* os) { *os << c.table; }

// `sparse`, when given, is the same kind of record with every optional field absent.
template <class M, class R>
EntityCase entity(const M& mapping, R full, std::type_identity_t<std::optional<R>> sparse = std::nullopt) {
  // The records are copied into the function because it runs long after this call returns. The
  // mapping is held by reference and must have static storage, as the kMapping objects do. The
  // type_identity_t in the signature keeps `sparse` out of type deduction: R comes from `full`
  // alone, and a plain Model can then convert to the optional.
  return {std::string(mapping.table().name), mapping.table(), [&mapping, full, sparse](Connection& conn) {
            {
              // The trace lasts until the closing brace, so a failure in the second record is not
              // reported under this label as well.
              SCOPED_TRACE("every field present");
              expect_round_trip(conn, mapping, full);
            }
            // Entities such as tag, setting and note_tag pass a single record and skip this part.
            if (sparse) {
              SCOPED_TRACE("every optional field absent");
              // Uses the same connection as the full record. The paired records therefore need
              // different ids, which is why they are numbered 100 and 101.
              expect_round_trip(conn, mapping, *sparse);
            }
          }};
}

// Instants with each fraction width the stored form can hold.
const time::Timestamp kT0 = at("2026-07-19T08:05:03+00:00");
// Three fraction digits, including a trailing zero: .120 must come back as the same instant.
const time::Timestamp kT1 = at("2026-07-19T08:05:03.120+00:00");
const time::Timestamp kT2 = at("2026-07-19T08:05:03.123456+00:00");
// Nine digits need the full nanosecond resolution. A conversion through microseconds would give
// back .123456, and the comparison would fail.
const time::Timestamp kT3 = at("2026-07-19T08:05:03.123456789+00:00");
// A calendar date without a time, used for the date of the daily statistics and the last activity
// day of a streak.
const time::Date kDay = std::chrono::year{2026} / 7 / 19;

// The list is built on the first call and lives until the program ends, so the returned reference
// stays valid while the test parameters are taken from it.
const std::vector<EntityCase>& entity_cases() {
  // Full records mostly use values that differ from the table's defaults, because a column that
  // was never written would otherwise go unnoticed: a note is Failed where the default is
  // Completed, and a task has priority 5 where it is 1. Others test the limits of a type. A file
  // size of 5,000,000,000 does not fit in 32 bits, the embedding contains a zero byte, one sort
  // order is negative, and some icons are outside ASCII. Ids from 100 keep clear of the seed rows
  // and the lists 1 to 3.
  static const std::vector<EntityCase> cases = {
      entity(note::kMapping,
             note::Model{.id = 100, .transcription_id = 1, .title = "Standup", .summary = "Short",
                         .embedding = Blob{{0x00, 0x01, 0x7f, 0xff}}, .processing_status = ProcessingStatus::Failed,
                         .processing_error = "timeout", .note_type = NoteType::Meeting, .metadata = R"({"k":1})",
                         .project_id = 7, .meeting_template = "standup", .owner_key = "acct-1",
                         .content_revision = 3, .created_at = kT3, .updated_at = kT1, .deleted_at = kT0},
             note::Model{.id = 101, .transcription_id = 1, .title = "Bare",
                         .processing_status = ProcessingStatus::Pending, .note_type = NoteType::Voice,
                         .created_at = kT0, .updated_at = kT0}),
      entity(transcription::kMapping,
             transcription::Model{.id = 100, .recording_id = 1, .text = "hello world", .language = "fr",
                                  .provider = "local", .confidence = 0.875F, .word_timestamps = "[]",
                                  .owner_key = "acct-1", .created_at = kT2},
             transcription::Model{.id = 101, .recording_id = 1, .text = "", .language = "en", .provider = "cloud",
                                  .created_at = kT0}),
      entity(recording::kMapping,
             recording::Model{.id = 100, .file_path = "/audio/r.wav", .duration_ms = 61'000, .sample_rate = 48'000,
                              .channels = 2, .file_size_bytes = 5'000'000'000, .owner_key = "acct-1",
                              .created_at = kT1, .updated_at = kT2, .deleted_at = kT3, .synced_at = kT0,
                              .sync_asset_state = "uploaded",
                              .remote_asset_id = "01900000-0000-7000-8000-000000000001",
                              .remote_asset_manifest_json = R"({"parts":1})"},
             recording::Model{.id = 101, .file_path = "", .duration_ms = 0, .sample_rate = 16'000, .channels = 1,
                              .file_size_bytes = 0, .created_at = kT0, .updated_at = kT0,
                              .sync_asset_state = "local_only"}),
      entity(note_recording::kMapping, note_recording::Model{.id = 100, .note_id = 1, .recording_id = 1,
                                                             .transcription_id = 1, .created_at = kT3}),
      entity(tag::kMapping, tag::Model{.id = 100, .name = "work", .color = "#ff0000", .created_at = kT1}),
      entity(note_tag::kMapping, note_tag::Model{.note_id = 1, .tag_id = 1}),
      entity(setting::kMapping, setting::Model{.key = "theme", .value = R"({"mode":"dark"})", .updated_at = kT2}),
      entity(dictation::kMapping,
             dictation::Model{.id = 100, .raw_text = "dear bob", .formatted_text = "Dear Bob,",
                              .content_type = ContentType::Email, .confidence = 0.5F, .recipient = "Bob",
                              .subject = "Hello", .language = "en", .created_at = kT1,
                              .content_hash = std::string(64, 'a'), .source_app = "Mail",
                              .source_bundle_id = "org.example.mail", .pipeline_version = "v2",
                              .rules_applied = R"(["greeting"])", .model = "small", .owner_key = "acct-1"},
             dictation::Model{.id = 101, .raw_text = "x", .formatted_text = "X", .content_type = ContentType::Other,
                              .confidence = 0.0F, .created_at = kT0}),
      entity(agent_task::kMapping,
             agent_task::Model{.id = 100, .agent_id = "note_append", .status = AgentTaskStatus::Cancelled,
                               .priority = 5, .input_json = R"({"noteId":1})", .output_json = "{}",
                               .error_message = "stopped", .prompt_version = "extract-v1.9", .estimated_cost = 12,
                               .actual_cost = 9, .created_at = {kT0}, .started_at = OffsetDateTime{kT1},
                               .completed_at = OffsetDateTime{kT2}, .cancelled_at = OffsetDateTime{kT3}},
             agent_task::Model{.id = 101, .agent_id = "a", .status = AgentTaskStatus::Pending, .priority = 1,
                               .input_json = "{}", .created_at = {kT0}}),
      entity(user_template::kMapping,
             user_template::Model{.id = 100, .name = "Retro", .icon = "🔁", .prompt_text = "Summarise",
                                  .extract_fields = R"(["wins","risks"])", .is_builtin = true, .is_default = true,
                                  .sort_order = -3, .created_at = kT1, .updated_at = kT3}),
      entity(fact::kMapping,
             fact::Model{.id = 100, .user_id = 1, .subject = "Alice", .predicate = "works_at", .value = "Acme",
                         .confidence = 0.75F, .source_note_id = 1, .source_type = "note", .valid_from = kT0,
                         .valid_until = kT1, .created_at = kT2},
             fact::Model{.id = 101, .user_id = 1, .subject = "Bob", .predicate = "likes", .value = "tea",
                         .confidence = 1.0F, .valid_from = kT0, .created_at = kT0}),
      entity(list::kMapping,
             list::Model{.id = 100, .name = "trips", .list_type = ListType::Exercises, .description = "Places",
                         .icon_emoji = "✈️", .created_at = kT1, .updated_at = kT2},
             list::Model{.id = 101, .name = "misc", .list_type = ListType::General, .created_at = kT0}),
      entity(list_item::kMapping,
             list_item::Model{.id = 100, .list_id = 1, .text = "milk", .completed = true, .sort_order = 4,
                              .note_id = 1, .created_at = kT1, .completed_at = kT2},
             list_item::Model{.id = 101, .list_id = 1, .text = "eggs", .created_at = kT0}),
      entity(contact::kMapping,
             contact::Model{.id = 100, .user_id = 1, .owner_key = "acct-1", .name = "Alice",
                            .email = "alice@example.org", .phone = "+33 1 23", .preferred_channel = PreferredChannel::Sms,
                            .notes = "met at conf", .created_at = kT1, .updated_at = kT2},
             contact::Model{.id = 101, .user_id = 1, .name = "Bob", .preferred_channel = PreferredChannel::None,
                            .created_at = kT0}),
      entity(project::kMapping,
             project::Model{.id = 100, .user_id = 1, .owner_key = "acct-1", .name = "Garden",
                            .description = "Beds", .status = ProjectStatus::OnHold, .health = ProjectHealth::Yellow,
                            .icon_emoji = "🌱", .created_at = kT1, .updated_at = kT2, .archived_at = kT3},
             project::Model{.id = 101, .user_id = 1, .name = "Garden", .status = ProjectStatus::Active,
                            .health = ProjectHealth::Red, .created_at = kT0}),
      entity(activity::daily_stats::kMapping,
             activity::daily_stats::Model{.id = 100, .user_id = 1, .owner_key = "acct-1", .date = kDay,
                                          .tasks_created = 1, .tasks_completed = 2, .notes_created = 3,
                                          .workouts_logged = 4, .prs_achieved = 5, .total_volume = 1250.5F,
                                          .productivity_score = 80},
             activity::daily_stats::Model{.id = 101, .user_id = 1, .date = kDay}),
      entity(activity::user_streak::kMapping,
             activity::user_streak::Model{.id = 100, .user_id = 1, .owner_key = "acct-1",
                                          .streak_type = activity::StreakType::NoteTaking, .current_streak = 3,
                                          .longest_streak = 10, .last_activity_date = kDay, .updated_at = kT1},
             activity::user_streak::Model{.id = 101, .user_id = 1, .streak_type = activity::StreakType::Workout,
                                          .updated_at = kT0}),
      entity(activity::notification::kMapping,
             activity::notification::Model{.id = 100, .user_id = 1, .owner_key = "acct-1", .type = "task_reminder",
                                           .title = "Call Bob", .body = "at noon", .data = R"({"task_id":4})",
                                           .priority = activity::NotificationPriority::Urgent,
                                           .channel = activity::NotificationChannel::InApp, .scheduled_at = kT0,
                                           .sent_at = kT1, .read_at = kT2, .created_at = kT3},
             activity::notification::Model{.id = 101, .user_id = 1, .type = "digest", .title = "Today",
                                           .priority = activity::NotificationPriority::Low,
                                           .channel = activity::NotificationChannel::Email, .created_at = kT0}),
      entity(sync_conflict::kMapping,
             sync_conflict::Model{.id = 100, .account_scope = "acct-1", .object_id = "obj-1", .kind = "note",
                                  .local_revision = 4, .remote_revision = 5, .local_document_json = "{}",
                                  .remote_document_json = "{}", .remote_header_json = R"({"rev":5})",
                                  .status = "resolved_local", .created_at = kT1, .resolved_at = kT2},
             sync_conflict::Model{.id = 101, .account_scope = "acct-1", .object_id = "obj-2", .kind = "task",
                                  .local_revision = 1, .remote_revision = 2, .local_document_json = "{}",
                                  .remote_document_json = "{}", .remote_header_json = "{}", .status = "open",
                                  .created_at = kT0}),
      entity(sync_entity_link::kMapping,
             sync_entity_link::Model{.id = 100, .account_scope = "acct-1", .kind = "note", .local_id = 1,
                                     .object_id = "01900000-0000-7000-8000-000000000001", .local_revision = 3,
                                     .last_synced_revision = 2, .last_plaintext_sha256 = std::string(64, 'f'),
                                     .created_at = kT1, .updated_at = kT2},
             sync_entity_link::Model{.id = 101, .account_scope = "acct-1", .kind = "recording", .local_id = 1,
                                     .object_id = "01900000-0000-7000-8000-000000000002", .local_revision = 1,
                                     .last_synced_revision = 0, .created_at = kT0, .updated_at = kT0}),
      entity(sync_local_state::kMapping, sync_local_state::Model{.account_scope = "acct-1", .state_key = "cursor",
                                                                 .state_value = "42", .updated_at = kT3}),
      entity(sync_outbox_item::kMapping,
             sync_outbox_item::Model{.id = 100, .account_scope = "acct-1", .object_id = "obj-1", .kind = "note",
                                     .revision = 3, .idempotency_key = "01900000-0000-7000-8000-0000000000aa",
                                     .envelope_json = R"({"v":1})", .attempts = 2, .next_attempt_at = kT2,
                                     .last_error = "timeout", .created_at = kT0, .updated_at = kT1},
             sync_outbox_item::Model{.id = 101, .account_scope = "acct-1", .object_id = "obj-2", .kind = "task",
                                     .revision = 1, .next_attempt_at = kT0, .created_at = kT0, .updated_at = kT0}),
      entity(workout::kMapping,
             workout::Model{.id = 100, .note_id = 1, .exercise = "squat", .sets = 5, .reps = 5, .weight_kg = 102.5F,
                            .duration_sec = 600, .created_at = kT1},
             workout::Model{.id = 101, .exercise = "plank", .sets = 1, .reps = 1, .created_at = kT0}),
  };
  // A new entity is covered by adding its entry above; the test body and the fixture need no
  // change unless its record names a parent row that SetUp does not create.
  return cases;
}

// The parameter is one entity, and googletest builds a new fixture for it, so the records of
// different entities never meet in one database.
class EntityRoundTripTest : public ::testing::TestWithParam<EntityCase> {
 protected:
  // Parents for the rows that name a note, transcription, recording or tag; lists 1 to 3 come with the schema.
  void SetUp() override {
    // Parents come before children: the transcription names recording 1 and the note names
    // transcription 1, which matters where foreign keys are enforced. The records in
    // entity_cases() refer to these rows by the id 1, so the ids are written out and not left to
    // SQLite.
    exec(conn_,
         "INSERT INTO recordings (id, file_path, duration_ms, file_size_bytes) VALUES (1, '/audio/1.wav', 1000, 32000);"
         "INSERT INTO transcriptions (id, recording_id, text, provider) VALUES (1, 1, 'seed', 'local');"
         "INSERT INTO notes (id, transcription_id, title) VALUES (1, 1, 'Seed');"
         "INSERT INTO tags (id, name) VALUES (1, 'seed');");
  }
  // Initialised before SetUp runs, so the tables are already there when the parent rows are
  // inserted.
  Connection conn_ = migrated_memory();
};

// Checks the mapping against the table first and then with data. The column check catches what a
// round trip can miss: a column that the mapping doesn't know is neither written nor read, so the
// record would still compare equal.
TEST_P(EntityRoundTripTest, MapsEveryColumnOfItsTableAndReadsBackWhatItWrote) {
  // Equality works in both directions. A column that a migration added but the mapping lacks
  // fails, and so does a mapped column that the table does not have. This is an EXPECT, so the
  // round trips still run and report their own errors.
  EXPECT_EQ(mapped_columns(GetParam().columns), schema_columns(conn_, GetParam().table));
  // Failures inside are recorded with the trace of the record, full or sparse, that caused them.
  GetParam().round_trips(conn_);
}

// The table name becomes the last part of the test name, so a case for the table notes ends in
// "/notes" and can be picked with a filter. googletest requires these names to be unique and made
// of letters, digits and underscores, so two cases for the same table cannot stand in the list.
INSTANTIATE_TEST_SUITE_P(Entities, EntityRoundTripTest, ::testing::ValuesIn(entity_cases()),
                         [](const auto& info) { return info.param.table; });

}  // namespace
}  // namespace orlix::db
