// What the current schema does with rows: column defaults, keys and unique indexes, and foreign-key
// cascades. Each case runs inside a savepoint that is rolled back, so cases share one migrated database.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "migration_test_support.h"

namespace orlix::db {
namespace {

using namespace testing;
using ::testing::HasSubstr;

// One recording with its transcription, a note made from it, a tag on the note and the note's clip link.
constexpr std::string_view kCapture = R"sql(
INSERT INTO recordings (id, file_path, duration_ms, file_size_bytes) VALUES (1, 'a.wav', 1000, 10);
INSERT INTO transcriptions (id, recording_id, text, provider) VALUES (1, 1, 'hello world', 'local');
INSERT INTO notes (id, transcription_id, title) VALUES (1, 1, 'First note');
INSERT INTO tags (id, name) VALUES (1, 'work');
INSERT INTO note_tags (note_id, tag_id) VALUES (1, 1);
INSERT INTO note_recordings (note_id, recording_id, transcription_id, created_at)
VALUES (1, 1, 1, '2026-01-01T00:00:00+00:00');
)sql";

// The id is fixed at 1 because the rows that refer to a user in the cases below use user_id 1. The
// closing semicolon matters: cases append further statements directly to this text.
constexpr std::string_view kUser = "INSERT INTO users (id, email, name) VALUES (1, 'a@example.com', 'A');";

// Runs `body` inside a savepoint and undoes it afterwards.
template <class Body>
void isolated(Connection& conn, Body body) {
  exec(conn, "SAVEPOINT test_case");
  body();
  // ROLLBACK TO undoes the writes but leaves the savepoint open; RELEASE then removes it and, as
  // it is the outermost one, ends the transaction. Without RELEASE the next case would nest inside
  // this one. The AUTOINCREMENT counters are rolled back too, so generated ids do not depend on
  // the cases that ran before.
  exec(conn, "ROLLBACK TO test_case; RELEASE test_case");
}

// One insert that leaves columns out, and the row it must produce. The columns of the row are
// joined with "|", and a NULL appears as the word NULL.
struct DefaultCase {
  const char* name;
  // An owning string and not a literal, because several cases put kCapture or kUser in front of
  // their own statement. It may hold several statements.
  std::string insert;
  // Where the migrations have already put rows into a table, as with lists, the query needs a
  // WHERE that picks the new row.
  const char* select;  // one row
  const char* expect;
};

// `created_at = datetime(created_at)` holds exactly for SQLite's CURRENT_TIMESTAMP form YYYY-MM-DD HH:MM:SS.
TEST(MigrationTables, ColumnsOmittedOnInsertTakeTheirDefaults) {
  // Copied into std::string so that the texts can be joined with literals by `+`, which a
  // string_view does not offer.
  const std::string capture(kCapture);
  const std::string user(kUser);
  // A comparison in the select gives 1 when it holds, so times can be checked without knowing the
  // clock. typeof() tells a stored 0.0 from an integer or a text, and hex() compares the icon byte
  // by byte. Some cases also show where no foreign key exists: the transfer row accepts
  // recording_id 99 and the workout set accepts session 1, though neither parent was inserted. The
  // list item does need its parent, and list 1 comes from the migrations.
  const DefaultCase kCases[] = {
      {"recording", "INSERT INTO recordings (file_path, duration_ms, file_size_bytes) VALUES ('a.wav', 5, 6)",
       "SELECT sample_rate, channels, created_at = datetime(created_at), updated_at = created_at, deleted_at, "
       "synced_at, sync_asset_state, remote_asset_id, remote_asset_manifest_json, owner_key FROM recordings",
       "16000|1|1|1|NULL|NULL|local_only|NULL|NULL|NULL"},
      {"transcription", capture,
       "SELECT language, confidence, word_timestamps, created_at = datetime(created_at), owner_key "
       "FROM transcriptions",
       "en|NULL|NULL|1|NULL"},
      {"note", capture,
       "SELECT summary, processing_status, processing_error, note_type, metadata, project_id, meeting_template, "
       "content_revision, owner_key, deleted_at, created_at = datetime(created_at) FROM notes",
       "NULL|completed|NULL|voice|NULL|NULL|NULL|0|NULL|NULL|1"},
      {"tag", "INSERT INTO tags (name) VALUES ('home')", "SELECT color, created_at = datetime(created_at) FROM tags",
       "#6366f1|1"},
      {"setting", "INSERT INTO settings (key, value) VALUES ('theme', 'dark')",
       "SELECT updated_at = datetime(updated_at) FROM settings", "1"},
      {"legacy workout", "INSERT INTO workouts (exercise, sets, reps) VALUES ('squat', 3, 5)",
       "SELECT note_id, weight_kg, duration_sec, created_at = datetime(created_at) FROM workouts",
       "NULL|NULL|NULL|1"},
      {"dictation", "INSERT INTO dictations (raw_text, formatted_text) VALUES ('um hi', 'Hi')",
       "SELECT content_type, confidence, typeof(confidence), recipient, subject, language, content_hash, "
       "owner_key, created_at = datetime(created_at) FROM dictations",
       "note|0.0|real|NULL|NULL|NULL|NULL|NULL|1"},
      {"task", "INSERT INTO tasks (user_id, title) VALUES (1, 'Call Bob')",
       "SELECT status, priority, review_status, action_type, note_id, project_id, owner_key, "
       "created_at = datetime(created_at) FROM tasks",
       "pending|medium|auto|task|NULL|NULL|NULL|1"},
      {"task label", "INSERT INTO task_labels (user_id, name) VALUES (1, 'urgent')", "SELECT color FROM task_labels",
       "#3B82F6"},
      {"agent task", "INSERT INTO agent_tasks (agent_id, input_json) VALUES ('notes', '{}')",
       "SELECT status, priority, output_json FROM agent_tasks", "pending|1|NULL"},
      {"list", "INSERT INTO lists (name) VALUES ('todo')", "SELECT list_type FROM lists WHERE name = 'todo'",
       "general"},
      {"list item", "INSERT INTO list_items (list_id, text) VALUES (1, 'milk')",
       "SELECT completed, sort_order, note_id, completed_at FROM list_items", "0|0|NULL|NULL"},
      {"project", "INSERT INTO projects (user_id, name) VALUES (1, 'Garden')",
       "SELECT status, health, icon_emoji, owner_key FROM projects", "active|green|NULL|NULL"},
      {"contact", "INSERT INTO contacts (user_id, name) VALUES (1, 'Ann')",
       "SELECT preferred_channel, email, owner_key FROM contacts", "email|NULL|NULL"},
      {"fact", "INSERT INTO facts (user_id, subject, predicate, value) VALUES (1, 'Ann', 'likes', 'tea')",
       "SELECT confidence, typeof(confidence), valid_from = datetime(valid_from), valid_until, source_note_id "
       "FROM facts",
       "1.0|real|1|NULL|NULL"},
      {"exercise", "INSERT INTO exercises (name, created_at) VALUES ('Squat', '2026-01-01T00:00:00Z')",
       "SELECT category, is_custom, owner_key, catalog_id FROM exercises", "other|0|NULL|NULL"},
      {"workout session",
       "INSERT INTO workout_sessions (user_id, started_at, created_at) VALUES (1, '2026-01-01T08:00:00Z', "
       "'2026-01-01T08:00:00Z')",
       "SELECT sport_type, workout_date, owner_key, timezone_id FROM workout_sessions", "mixed|NULL|NULL|NULL"},
      {"workout set",
       "INSERT INTO workout_sets (session_id, exercise_id, set_number, created_at) VALUES (1, 1, 1, 'x')",
       "SELECT is_warmup, is_pr, is_failed, rir, height_meters FROM workout_sets", "0|0|0|NULL|NULL"},
      {"notification", "INSERT INTO notifications (user_id, type, title, created_at) VALUES (1, 'reminder', 'Hi', 'x')",
       "SELECT priority, channel, sent_at, owner_key FROM notifications", "normal|push|NULL|NULL"},
      {"heartbeat run", "INSERT INTO heartbeat_runs (user_id, started_at) VALUES (1, 'x')",
       "SELECT status, notifications_sent FROM heartbeat_runs", "running|0"},
      {"daily stats", "INSERT INTO daily_stats (user_id, date) VALUES (1, '2026-01-01')",
       "SELECT tasks_created, tasks_completed, notes_created, workouts_logged, prs_achieved, total_volume, "
       "productivity_score FROM daily_stats",
       "0|0|0|0|0|0.0|NULL"},
      {"user streak", "INSERT INTO user_streaks (user_id, streak_type, updated_at) VALUES (1, 'notes', 'x')",
       "SELECT current_streak, longest_streak, last_activity_date FROM user_streaks", "0|0|NULL"},
      {"user template", "INSERT INTO user_templates (name, prompt_text) VALUES ('Mine', 'Do it')",
       "SELECT hex(icon), extract_fields, is_builtin, is_default, sort_order, updated_at = created_at "
       "FROM user_templates WHERE name = 'Mine'",
       "F09F939D|[]|0|0|0|1"},
      {"user", user,
       "SELECT created_at = datetime(created_at), updated_at = datetime(updated_at), password_hash, "
       "oauth_subject_hash FROM users",
       "1|1|NULL|NULL"},
      {"waitlist entry", "INSERT INTO waitlist (id, email) VALUES ('w1', 'b@example.com')",
       "SELECT created_at = datetime(created_at), source FROM waitlist", "1|NULL"},
      {"ask request",
       user + "INSERT INTO ask_requests (user_id, idempotency_key, request_hash, status, attempt_id, created_at, "
              "updated_at) VALUES (1, 'k', 'h', 'done', 'a', 'x', 'x')",
       "SELECT expires_at = datetime(expires_at), response_json FROM ask_requests", "1|NULL"},
      {"sync conflict",
       "INSERT INTO sync_conflicts (account_scope, object_id, kind, local_revision, remote_revision, "
       "local_document_json, remote_document_json, created_at) VALUES ('s', 'o', 'note', 1, 2, '{}', '{}', 'x')",
       "SELECT status, remote_header_json, resolved_at FROM sync_conflicts", "open|{}|NULL"},
      {"sync outbox row",
       "INSERT INTO sync_outbox (account_scope, object_id, kind, revision, next_attempt_at, created_at, "
       "updated_at) VALUES ('s', 'o', 'note', 1, 'x', 'x', 'x')",
       "SELECT attempts, idempotency_key, envelope_json FROM sync_outbox", "0|NULL|NULL"},
      {"sync entity link",
       "INSERT INTO sync_entity_links (account_scope, kind, local_id, object_id, created_at, updated_at) "
       "VALUES ('s', 'note', 1, 'o', 'x', 'x')",
       "SELECT local_revision, last_synced_revision FROM sync_entity_links", "1|0"},
      {"sync asset transfer",
       "INSERT INTO sync_asset_transfers (account_scope, asset_id, recording_id, direction, container_path, "
       "manifest_json, status, created_at, updated_at) VALUES ('s', 'a', 99, 'upload', '/c', '{}', "
       "'uploading', 'x', 'x')",
       "SELECT attempts, last_error FROM sync_asset_transfers", "0|NULL"},
      {"sync device",
       user + "INSERT INTO sync_devices (user_id, device_id, display_name, platform, app_version, "
              "schema_version, created_at, last_seen_at) VALUES (1, 'd', 'Mac', 'linux', '1.0', 1, 'x', 'x')",
       "SELECT key_epoch, ack_cursor, quote(auth_public_key), revoked_at FROM sync_devices", "1|0|''|NULL"},
      {"sync account",
       user + "INSERT INTO sync_accounts (user_id, key_epoch, key_commitment, created_at, updated_at) "
              "VALUES (1, 1, 'c', 'x', 'x')",
       "SELECT rotation_pending, rotated_by_device_id, deletion_pending, metadata_ciphertext_chars, "
       "change_ciphertext_chars, change_envelope_count FROM sync_accounts",
       "0|NULL|0|0|0|0"},
      {"sync object",
       user + "INSERT INTO sync_objects (user_id, object_id, kind, protocol_version, schema_version, revision, "
              "key_epoch, device_id, modified_at, nonce, ciphertext, ciphertext_sha256, created_at, updated_at) "
              "VALUES (1, 'o', 'note', 1, 1, 1, 1, 'd', 'x', 'n', 'c', 'h', 'x', 'x')",
       "SELECT deleted, base_revision FROM sync_objects", "0|0"},
  };
  // Migrated once for the whole table of cases, as running the full history for each would repeat
  // the same work; isolated() keeps the cases apart.
  Connection conn = migrated_memory();
  for (const DefaultCase& c : kCases) {
    // The trace names the case, since a failure inside the lambda would otherwise point to the
    // same line for all of them.
    SCOPED_TRACE(c.name);
    // The lambda returns nothing, so a failed check inside it cannot skip the rollback that
    // follows the body.
    isolated(conn, [&] {
      exec(conn, c.insert);
      // The whole row is compared as one text, so a changed default in any selected column fails
      // the case and the message shows the full row.
      EXPECT_EQ(value(conn, c.select), c.expect);
    });
  }
}

// Shown on tags. On an emptied table a plain INTEGER PRIMARY KEY would start at 1 again, and a
// reference kept elsewhere to the deleted row would then point at the new one.
TEST(MigrationTables, AutoIncrementKeysAreNeverReused) {
  Connection conn = migrated_memory();
  // Tag 'a' takes id 1 and is deleted, then 'b' is inserted. AUTOINCREMENT remembers the highest
  // id ever used, so 'b' gets 2. This connection belongs to this test alone, so no savepoint is
  // needed.
  exec(conn, "INSERT INTO tags (name) VALUES ('a'); DELETE FROM tags; INSERT INTO tags (name) VALUES ('b');");
  EXPECT_EQ(value(conn, "SELECT id FROM tags"), "2");
}

// A pair of writes: `setup` has to succeed and prepares the conflict, while `statement` is the one
// being judged. Keeping them apart prevents a mistake in the setup from passing as the expected
// refusal.
struct ConstraintCase {
  const char* name;
  // Runs in the same savepoint as the statement, so its rows are visible to it and vanish with it.
  std::string setup;
  const char* statement;
  const char* outcome;  // "ok", or a part of the error text
};

// For each rule there is a refusal, and for many also a near miss that must be accepted. The
// accepted cases matter as much: they fail if an index becomes wider than intended, for example by
// ignoring case in tag names or by covering rows without an owner.
TEST(MigrationTables, KeysAndUniqueIndexesRefuseDuplicates) {
  const std::string capture(kCapture);
  const std::string user(kUser);
  // note_id 1 is accepted without any such note, so this column is not tied to notes by an
  // enforced foreign key. The pair user 1 and note 1 is what the later inserts repeat or vary.
  const std::string session =
      "INSERT INTO workout_sessions (id, user_id, note_id, started_at, created_at) VALUES (1, 1, 1, 'x', 'x');";
  // Starts with the user, because the device row refers to it and foreign keys are enforced.
  const std::string device = user +
      "INSERT INTO sync_devices (user_id, device_id, display_name, platform, app_version, schema_version, "
      "created_at, last_seen_at) VALUES (1, 'd1', 'Mac', 'linux', '1', 1, 'x', 'x');";
  // No user is inserted first: operation_tokens takes a user_id that does not exist. The cascade
  // test below relies on the same fact when it expects a token to outlive its user.
  const std::string token =
      "INSERT INTO operation_tokens (id, user_id, operation, issued_at, expires_at, idempotency_key) "
      "VALUES ('t1', 1, 'ask', 'x', 'x', 'k');";
  // With an owner, the name is unique per owner_key and user_id plays no part: the case that
  // repeats it uses user 2 and is still refused.
  const std::string owned_project =
      "INSERT INTO projects (user_id, name, owner_key) VALUES (1, 'Garden', 'auth:a');";
  // Without an owner, the name is unique per user_id. The same user may still hold an owned and an
  // unowned "Garden", so the user_id index must leave out rows that have an owner_key.
  const std::string legacy_project = "INSERT INTO projects (user_id, name) VALUES (1, 'Garden');";
  // SQLite treats NULLs in a unique index as different from each other. That is why two
  // daily_stats rows without owner, two tokens without idempotency key and two users without
  // sign-in subject are all accepted. Catalogue exercises follow two rules: a shared one is unique
  // by catalog_id alone, an owned one by owner_key and catalog_id, so 'auth:a' and 'auth:b' may
  // both hold 'squat'. The owned rule covers only rows that have a user_id as well, as the
  // accepted pair without one shows.
  const ConstraintCase kCases[] = {
      {"tag name repeated", "INSERT INTO tags (name) VALUES ('home');", "INSERT INTO tags (name) VALUES ('home')",
       "UNIQUE constraint failed: tags.name"},
      {"tag name in other case", "INSERT INTO tags (name) VALUES ('home');",
       "INSERT INTO tags (name) VALUES ('Home')", "ok"},
      {"note tagged twice", capture, "INSERT INTO note_tags (note_id, tag_id) VALUES (1, 1)",
       "UNIQUE constraint failed: note_tags.note_id, note_tags.tag_id"},
      {"tag link to missing tag", capture, "INSERT INTO note_tags (note_id, tag_id) VALUES (1, 9)",
       "FOREIGN KEY constraint failed"},
      {"note without transcription", "", "INSERT INTO notes (title) VALUES ('t')",
       "NOT NULL constraint failed: notes.transcription_id"},
      {"note of missing transcription", "", "INSERT INTO notes (transcription_id, title) VALUES (9, 't')",
       "FOREIGN KEY constraint failed"},
      {"legacy workout of missing note", "",
       "INSERT INTO workouts (note_id, exercise, sets, reps) VALUES (9, 'squat', 1, 1)",
       "FOREIGN KEY constraint failed"},
      {"setting key repeated", "INSERT INTO settings (key, value) VALUES ('k', 'v');",
       "INSERT INTO settings (key, value) VALUES ('k', 'w')", "UNIQUE constraint failed: settings.key"},
      {"setting without value", "", "INSERT INTO settings (key, value) VALUES ('k', NULL)",
       "NOT NULL constraint failed: settings.value"},
      {"built-in list name", "", "INSERT INTO lists (name) VALUES ('ideas')", "UNIQUE constraint failed: lists.name"},
      {"built-in list name in other case", "", "INSERT INTO lists (name) VALUES ('Ideas')", "ok"},
      {"list item of missing list", "", "INSERT INTO list_items (list_id, text) VALUES (99, 'x')",
       "FOREIGN KEY constraint failed"},
      {"project name repeated for one owner", owned_project,
       "INSERT INTO projects (user_id, name, owner_key) VALUES (2, 'Garden', 'auth:a')",
       "UNIQUE constraint failed: projects.owner_key, projects.name"},
      {"project name repeated without owner", legacy_project,
       "INSERT INTO projects (user_id, name) VALUES (1, 'Garden')",
       "UNIQUE constraint failed: projects.user_id, projects.name"},
      {"project name owned and unowned", owned_project, "INSERT INTO projects (user_id, name) VALUES (1, 'Garden')",
       "ok"},
      {"daily stats repeated for one owner",
       "INSERT INTO daily_stats (user_id, date, owner_key) VALUES (1, '2026-01-01', 'auth:a');",
       "INSERT INTO daily_stats (user_id, date, owner_key) VALUES (2, '2026-01-01', 'auth:a')",
       "UNIQUE constraint failed: daily_stats.owner_key, daily_stats.date"},
      {"daily stats without owner repeated", "INSERT INTO daily_stats (user_id, date) VALUES (1, '2026-01-01');",
       "INSERT INTO daily_stats (user_id, date) VALUES (1, '2026-01-01')", "ok"},
      {"streak repeated for one owner",
       "INSERT INTO user_streaks (user_id, streak_type, updated_at, owner_key) VALUES (1, 'notes', 'x', 'auth:a');",
       "INSERT INTO user_streaks (user_id, streak_type, updated_at, owner_key) VALUES (1, 'notes', 'x', 'auth:a')",
       "UNIQUE constraint failed: user_streaks.owner_key, user_streaks.streak_type"},
      {"idempotency key repeated for user and operation", token,
       "INSERT INTO operation_tokens (id, user_id, operation, issued_at, expires_at, idempotency_key) "
       "VALUES ('t2', 1, 'ask', 'x', 'x', 'k')",
       "UNIQUE constraint failed: operation_tokens.user_id, operation_tokens.operation, "
       "operation_tokens.idempotency_key"},
      {"idempotency key for another operation", token,
       "INSERT INTO operation_tokens (id, user_id, operation, issued_at, expires_at, idempotency_key) "
       "VALUES ('t2', 1, 'format', 'x', 'x', 'k')",
       "ok"},
      {"tokens without idempotency key",
       "INSERT INTO operation_tokens (id, user_id, operation, issued_at, expires_at) VALUES ('t1', 1, 'a', 'x', 'x');",
       "INSERT INTO operation_tokens (id, user_id, operation, issued_at, expires_at) VALUES ('t2', 1, 'a', 'x', 'x')",
       "ok"},
      {"user e-mail repeated", user, "INSERT INTO users (email, name) VALUES ('a@example.com', 'B')",
       "UNIQUE constraint failed: users.email"},
      {"sign-in subject repeated", "INSERT INTO users (email, name, oauth_subject_hash) VALUES ('a@x', 'A', 'h');",
       "INSERT INTO users (email, name, oauth_subject_hash) VALUES ('b@x', 'B', 'h')",
       "UNIQUE constraint failed: users.oauth_subject_hash"},
      {"users without sign-in subject", "INSERT INTO users (email, name) VALUES ('a@x', 'A');",
       "INSERT INTO users (email, name) VALUES ('b@x', 'B')", "ok"},
      {"waitlist entry without id", "", "INSERT INTO waitlist (email) VALUES ('a@x')",
       "NOT NULL constraint failed: waitlist.id"},
      {"shared catalogue exercise repeated",
       "INSERT INTO exercises (name, catalog_id, created_at) VALUES ('Squat', 'squat', 'x');",
       "INSERT INTO exercises (name, catalog_id, created_at) VALUES ('Squat 2', 'squat', 'x')",
       "UNIQUE constraint failed: exercises.catalog_id"},
      {"owned catalogue exercise repeated",
       "INSERT INTO exercises (name, catalog_id, owner_key, user_id, created_at) VALUES ('S', 'squat', 'auth:a', 1, 'x');",
       "INSERT INTO exercises (name, catalog_id, owner_key, user_id, created_at) VALUES ('S', 'squat', 'auth:a', 1, 'x')",
       "UNIQUE constraint failed: exercises.owner_key, exercises.catalog_id"},
      {"catalogue exercise of two owners",
       "INSERT INTO exercises (name, catalog_id, owner_key, user_id, created_at) VALUES ('S', 'squat', 'auth:a', 1, 'x');",
       "INSERT INTO exercises (name, catalog_id, owner_key, user_id, created_at) VALUES ('S', 'squat', 'auth:b', 1, 'x')",
       "ok"},
      {"catalogue exercise with owner but no user",
       "INSERT INTO exercises (name, catalog_id, owner_key, created_at) VALUES ('S', 'squat', 'auth:a', 'x');",
       "INSERT INTO exercises (name, catalog_id, owner_key, created_at) VALUES ('S', 'squat', 'auth:a', 'x')", "ok"},
      {"second session of a note for one user", session,
       "INSERT INTO workout_sessions (user_id, note_id, started_at, created_at) VALUES (1, 1, 'x', 'x')",
       "UNIQUE constraint failed: workout_sessions.user_id, workout_sessions.note_id"},
      {"session of the same note for another user", session,
       "INSERT INTO workout_sessions (user_id, note_id, started_at, created_at) VALUES (2, 1, 'x', 'x')", "ok"},
      {"ask request repeated",
       user + "INSERT INTO ask_requests (user_id, idempotency_key, request_hash, status, attempt_id, created_at, "
              "updated_at) VALUES (1, 'k', 'h', 's', 'a', 'x', 'x');",
       "INSERT INTO ask_requests (user_id, idempotency_key, request_hash, status, attempt_id, created_at, "
       "updated_at) VALUES (1, 'k', 'h', 's', 'a', 'x', 'x')",
       "UNIQUE constraint failed: ask_requests.user_id, ask_requests.idempotency_key"},
      {"cloud request of another kind",
       user + "INSERT INTO cloud_requests (user_id, request_kind, idempotency_key, request_hash, status, "
              "attempt_id, expires_at, created_at, updated_at) VALUES (1, 'format', 'k', 'h', 's', 'a', 'x', 'x', 'x');",
       "INSERT INTO cloud_requests (user_id, request_kind, idempotency_key, request_hash, status, attempt_id, "
       "expires_at, created_at, updated_at) VALUES (1, 'extract', 'k', 'h', 's', 'a', 'x', 'x', 'x')",
       "ok"},
      {"cloud request repeated",
       user + "INSERT INTO cloud_requests (user_id, request_kind, idempotency_key, request_hash, status, "
              "attempt_id, expires_at, created_at, updated_at) VALUES (1, 'format', 'k', 'h', 's', 'a', 'x', 'x', 'x');",
       "INSERT INTO cloud_requests (user_id, request_kind, idempotency_key, request_hash, status, attempt_id, "
       "expires_at, created_at, updated_at) VALUES (1, 'format', 'k', 'h', 's', 'a', 'x', 'x', 'x')",
       "UNIQUE constraint failed: cloud_requests.user_id, cloud_requests.request_kind, "
       "cloud_requests.idempotency_key"},
      {"sync state key repeated in one scope",
       "INSERT INTO sync_local_state VALUES ('s', 'cursor', '1', 'x');",
       "INSERT INTO sync_local_state VALUES ('s', 'cursor', '2', 'x')",
       "UNIQUE constraint failed: sync_local_state.account_scope, sync_local_state.state_key"},
      {"sync state key in another scope", "INSERT INTO sync_local_state VALUES ('s', 'cursor', '1', 'x');",
       "INSERT INTO sync_local_state VALUES ('t', 'cursor', '1', 'x')", "ok"},
      {"entity linked twice",
       "INSERT INTO sync_entity_links (account_scope, kind, local_id, object_id, created_at, updated_at) "
       "VALUES ('s', 'note', 1, 'o1', 'x', 'x');",
       "INSERT INTO sync_entity_links (account_scope, kind, local_id, object_id, created_at, updated_at) "
       "VALUES ('s', 'note', 1, 'o2', 'x', 'x')",
       "UNIQUE constraint failed: sync_entity_links.account_scope"},
      {"sync object linked twice",
       "INSERT INTO sync_entity_links (account_scope, kind, local_id, object_id, created_at, updated_at) "
       "VALUES ('s', 'note', 1, 'o1', 'x', 'x');",
       "INSERT INTO sync_entity_links (account_scope, kind, local_id, object_id, created_at, updated_at) "
       "VALUES ('s', 'note', 2, 'o1', 'x', 'x')",
       "UNIQUE constraint failed: sync_entity_links.account_scope, sync_entity_links.object_id"},
      {"outbox revision queued twice",
       "INSERT INTO sync_outbox (account_scope, object_id, kind, revision, next_attempt_at, created_at, updated_at) "
       "VALUES ('s', 'o', 'note', 1, 'x', 'x', 'x');",
       "INSERT INTO sync_outbox (account_scope, object_id, kind, revision, next_attempt_at, created_at, updated_at) "
       "VALUES ('s', 'o', 'note', 1, 'x', 'x', 'x')",
       "UNIQUE constraint failed: sync_outbox.account_scope, sync_outbox.object_id, sync_outbox.revision"},
      {"nonce of an unregistered device", user,
       "INSERT INTO sync_device_nonces VALUES (1, 'nobody', 'n1', 'x', 'x')", "FOREIGN KEY constraint failed"},
      {"nonce repeated for one device", device + "INSERT INTO sync_device_nonces VALUES (1, 'd1', 'n1', 'x', 'x');",
       "INSERT INTO sync_device_nonces VALUES (1, 'd1', 'n1', 'x', 'x')",
       "UNIQUE constraint failed: sync_device_nonces.user_id, sync_device_nonces.device_id, sync_device_nonces.nonce"},
      {"second sync account for a user",
       user + "INSERT INTO sync_accounts (user_id, key_epoch, key_commitment, created_at, updated_at) "
              "VALUES (1, 1, 'c', 'x', 'x');",
       "INSERT INTO sync_accounts (user_id, key_epoch, key_commitment, created_at, updated_at) "
       "VALUES (1, 2, 'c', 'x', 'x')",
       "UNIQUE constraint failed: sync_accounts.user_id"},
  };
  // One database serves all cases. Each starts from the rows that the migrations left, which is
  // why the built-in list name 'ideas' collides without any setup.
  Connection conn = migrated_memory();
  for (const ConstraintCase& c : kCases) {
    SCOPED_TRACE(c.name);
    isolated(conn, [&] {
      // The setup goes through exec and the judged statement through try_exec, which hands the
      // error back as text instead of treating it as a problem of the test.
      exec(conn, c.setup);
      // A refused statement is undone by itself and leaves the savepoint open, so the rollback in
      // isolated() still works. Foreign-key errors show up here only because those keys are
      // checked at the end of each statement; a deferred key would wait for a commit that never
      // comes.
      std::string result = try_exec(conn, c.statement);
      // The string_view makes this a comparison of characters; `==` on two `const char*` would
      // compare addresses.
      if (std::string_view(c.outcome) == "ok") {
        EXPECT_EQ(result, "ok");
      } else {
        // A part of the message is enough, so the text around it may vary. "entity linked twice"
        // gives only the first column of its index. That is still clear, because its two rows have
        // different object ids, o1 and o2, and so cannot hit the index on object_id.
        EXPECT_THAT(result, HasSubstr(c.outcome));
      }
    });
  }
}

// Rows, a delete, and one row of counts that tells what is left. The counts cover the children
// that must go and also the rows that must stay.
struct CascadeCase {
  const char* name;
  // Parents come before children here, except where a case shows that no foreign key links them.
  std::string setup;
  // May hold more than one statement, as in the case that deletes the task and then the label.
  const char* action;
  // Scalar subqueries put the counts of several tables into the single row that value() compares.
  const char* check;  // one row
  const char* expect;
};

// Three outcomes are told apart: children deleted with the parent, children kept with the
// reference set to NULL, and children left untouched because no foreign key exists. Code that
// deletes tasks, workout sessions or users has to clean up the last kind itself if it wants those
// rows gone.
TEST(MigrationTables, DeletesCascadeOnlyWhereForeignKeysSaySo) {
  // A chain from recording to transcription to note, with the tag and clip links at its end, so
  // one delete at the top passes through several levels.
  const std::string capture(kCapture);
  // One user with one row in each of the eleven service tables that depend on it, plus an
  // operation token that does not. The order is required by the foreign keys: the user comes first
  // and the device before its nonce. The asset gets the explicit id 1 so that its part can name it
  // as asset_row_id.
  const std::string service = std::string(kUser) + R"sql(
INSERT INTO sync_accounts (user_id, key_epoch, key_commitment, created_at, updated_at) VALUES (1, 1, 'c', 'x', 'x');
INSERT INTO sync_devices (user_id, device_id, display_name, platform, app_version, schema_version, created_at,
                          last_seen_at) VALUES (1, 'd1', 'Mac', 'linux', '1', 1, 'x', 'x');
INSERT INTO sync_device_nonces VALUES (1, 'd1', 'n1', 'x', 'x');
INSERT INTO sync_objects (user_id, object_id, kind, protocol_version, schema_version, revision, key_epoch, device_id,
                          modified_at, nonce, ciphertext, ciphertext_sha256, created_at, updated_at)
VALUES (1, 'o', 'note', 1, 1, 1, 1, 'd1', 'x', 'n', 'c', 'h', 'x', 'x');
INSERT INTO sync_changes (user_id, object_id, kind, protocol_version, schema_version, revision, key_epoch, device_id,
                          modified_at, nonce, ciphertext, ciphertext_sha256, created_at)
VALUES (1, 'o', 'note', 1, 1, 1, 1, 'd1', 'x', 'n', 'c', 'h', 'x');
INSERT INTO sync_push_receipts (user_id, idempotency_key, request_sha256, response_json, expires_at, created_at)
VALUES (1, 'k', 'h', '{}', 'x', 'x');
INSERT INTO sync_rate_windows (user_id, device_id, window_started_at, request_count, updated_at)
VALUES (1, 'd1', 'x', 1, 'x');
INSERT INTO sync_assets (id, user_id, asset_id, object_key, encrypted_size, ciphertext_sha256, status, part_size,
                         part_count, created_at, updated_at) VALUES (1, 1, 'a', 'k', 1, 'h', 's', 1, 1, 'x', 'x');
INSERT INTO sync_asset_parts (asset_row_id, part_number, etag, size_bytes, checksum_sha256, created_at)
VALUES (1, 1, 'e', 1, 'h', 'x');
INSERT INTO ask_requests (user_id, idempotency_key, request_hash, status, attempt_id, created_at, updated_at)
VALUES (1, 'k', 'h', 's', 'a', 'x', 'x');
INSERT INTO cloud_requests (user_id, request_kind, idempotency_key, request_hash, status, attempt_id, expires_at,
                            created_at, updated_at) VALUES (1, 'format', 'k', 'h', 's', 'a', 'x', 'x', 'x');
INSERT INTO operation_tokens (id, user_id, operation, issued_at, expires_at) VALUES ('t', 1, 'ask', 'x', 'x');
)sql";
  // Deleting the transcription gives 0|0|0|1|1: the note goes with it and takes its tag and clip
  // links along, while the tag and the recording stay. Deleting a note keeps the legacy workout
  // but clears its note_id, hence 1|NULL at the start. The label assignment is inserted before its
  // task and label exist and is still there after both are deleted. For the user, eleven counts
  // are added up; none can be negative, so a sum of 0 proves that every one of those tables is
  // empty.
  const CascadeCase kCases[] = {
      {"deleting a transcription", capture, "DELETE FROM transcriptions",
       "SELECT (SELECT count(*) FROM notes), (SELECT count(*) FROM note_tags), (SELECT count(*) FROM note_recordings), "
       "(SELECT count(*) FROM tags), (SELECT count(*) FROM recordings)",
       "0|0|0|1|1"},
      {"deleting a recording", capture, "DELETE FROM recordings",
       "SELECT (SELECT count(*) FROM transcriptions), (SELECT count(*) FROM notes), "
       "(SELECT count(*) FROM note_recordings)",
       "0|0|0"},
      {"deleting a note",
       capture + "INSERT INTO workouts (note_id, exercise, sets, reps) VALUES (1, 'squat', 3, 5);",
       "DELETE FROM notes",
       "SELECT (SELECT count(*) FROM workouts), (SELECT note_id FROM workouts), (SELECT count(*) FROM note_tags), "
       "(SELECT count(*) FROM tags), (SELECT count(*) FROM note_recordings), (SELECT count(*) FROM transcriptions)",
       "1|NULL|0|1|0|1"},
      {"deleting a tag", capture, "DELETE FROM tags",
       "SELECT (SELECT count(*) FROM note_tags), (SELECT count(*) FROM notes)", "0|1"},
      {"deleting a list", "INSERT INTO list_items (list_id, text) VALUES (1, 'milk');",
       "DELETE FROM lists WHERE id = 1", "SELECT count(*) FROM list_items", "0"},
      {"deleting a task and a label",
       "INSERT INTO task_label_assignments VALUES (1, 1); INSERT INTO tasks (id, user_id, title) VALUES (1, 1, 't');"
       "INSERT INTO task_labels (id, user_id, name) VALUES (1, 1, 'l');",
       "DELETE FROM tasks; DELETE FROM task_labels", "SELECT count(*) FROM task_label_assignments", "1"},
      {"deleting a workout session",
       "INSERT INTO workout_sessions (id, user_id, started_at, created_at) VALUES (1, 1, 'x', 'x');"
       "INSERT INTO workout_sets (session_id, exercise_id, set_number, created_at) VALUES (1, 1, 1, 'x');",
       "DELETE FROM workout_sessions", "SELECT count(*) FROM workout_sets", "1"},
      {"deleting a sync device", service, "DELETE FROM sync_devices", "SELECT count(*) FROM sync_device_nonces", "0"},
      {"deleting a user", service, "DELETE FROM users",
       "SELECT (SELECT count(*) FROM sync_accounts) + (SELECT count(*) FROM sync_devices) + "
       "(SELECT count(*) FROM sync_device_nonces) + (SELECT count(*) FROM sync_objects) + "
       "(SELECT count(*) FROM sync_changes) + (SELECT count(*) FROM sync_push_receipts) + "
       "(SELECT count(*) FROM sync_rate_windows) + (SELECT count(*) FROM sync_assets) + "
       "(SELECT count(*) FROM sync_asset_parts) + (SELECT count(*) FROM ask_requests) + "
       "(SELECT count(*) FROM cloud_requests), (SELECT count(*) FROM operation_tokens)",
       "0|1"},
  };
  // The deletes below mostly have no WHERE and would empty tables for good, so sharing this
  // database depends on the rollback after each case.
  Connection conn = migrated_memory();
  for (const CascadeCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // Rows removed by a cascade are part of the same transaction, so rolling back to the savepoint
    // brings them back along with the parent.
    isolated(conn, [&] {
      exec(conn, c.setup);
      // Run with exec and not try_exec: a delete that a foreign key refused would be a failure
      // here, not an outcome to compare.
      exec(conn, c.action);
      // Read before the savepoint is rolled back, while the effect of the delete is still visible
      // on this connection.
      EXPECT_EQ(value(conn, c.check), c.expect);
    });
  }
}

}  // namespace
}  // namespace orlix::db
