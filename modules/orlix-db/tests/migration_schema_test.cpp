// The objects of a fresh database at the current schema: every table, index and trigger that the schema
// history names, and nothing else (FTS5's own shadow tables and SQLite's automatic indexes aside).
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "migration_test_support.h"

namespace orlix::db {
namespace {

using namespace testing;

// Compared as a set, so the grouping and order here are free. notes_fts is listed although FTS5's
// helper tables are filtered out: the filter pattern needs at least one more character after that
// name. A migration that adds or drops a table has to change this list too.
const std::set<std::string> kTables = {
    // capture and notes
    "recordings", "transcriptions", "notes", "notes_fts", "note_recordings", "tags", "note_tags", "settings",
    // dictation and templates
    "dictations", "user_templates",
    // tasks, lists, projects, contacts, facts, agents
    "tasks", "task_labels", "task_label_assignments", "agent_tasks", "lists", "list_items", "projects",
    "contacts", "facts",
    // fitness
    "workouts", "exercises", "workout_sessions", "workout_sets", "personal_records",
    "workout_session_note_link_recovery",
    // activity
    "activity_log", "heartbeat_runs", "notifications", "user_streaks", "daily_stats",
    // server-side accounts and requests
    "users", "waitlist", "operation_tokens", "ask_requests", "cloud_requests",
    // sync, service side
    "sync_accounts", "sync_devices", "sync_device_nonces", "sync_objects", "sync_changes", "sync_push_receipts",
    "sync_rate_windows", "sync_assets", "sync_asset_parts",
    // sync, desktop side
    "sync_outbox", "sync_entity_links", "sync_local_state", "sync_conflicts", "sync_asset_transfers",
    "sync_dirty_entities", "sync_unresolved_references", "sync_replaced_assets",
    // bookkeeping
    "schema_migrations",
};

// Only indexes made by an explicit CREATE INDEX belong here. Those that SQLite builds itself for
// PRIMARY KEY and UNIQUE clauses have names starting with sqlite_autoindex_ and never reach the
// comparison.
const std::set<std::string> kIndexes = {
    // recordings, transcriptions, notes
    "idx_recordings_created", "idx_recordings_unsynced", "idx_recordings_owner_created",
    "idx_transcriptions_recording", "idx_transcriptions_owner_created", "idx_notes_search",
    "idx_notes_processing_status", "idx_notes_note_type", "idx_notes_project", "idx_notes_owner_created",
    "idx_notes_owner_type_created", "idx_notes_transcription", "idx_notes_unfinished_processing", "idx_note_recordings_note_id", "idx_note_recordings_transcription_id",
    "idx_note_recordings_recording_note", "idx_note_recordings_transcription_note", "idx_note_tags_tag_note",
    // dictations
    "idx_dictations_created_at", "idx_dictations_content_hash", "idx_dictations_source_app",
    "idx_dictations_owner_created", "idx_dictations_owner_hash_created",
    // tasks, labels, agents, lists
    "idx_tasks_user_status", "idx_tasks_due_date", "idx_tasks_project", "idx_tasks_contact",
    "idx_tasks_review_status", "idx_tasks_owner_key", "idx_tasks_owner_user_active_due", "idx_tasks_note_user_deleted",
    "idx_task_labels_user", "idx_agent_tasks_status", "idx_agent_tasks_agent", "idx_agent_tasks_queue",
    "idx_list_items_list", "idx_list_items_sort",
    // projects, contacts, facts
    "idx_projects_user_status", "idx_projects_owner_key", "idx_projects_owner_name",
    "idx_projects_legacy_user_name", "idx_contacts_user", "idx_contacts_name", "idx_contacts_owner_name",
    "idx_facts_subject", "idx_facts_lookup",
    // fitness
    "idx_workouts_exercise", "idx_exercises_category", "idx_exercises_owner_name", "uq_exercises_global_catalog_id",
    "uq_exercises_scoped_catalog_id", "idx_workout_sessions_user", "idx_workout_sessions_user_date",
    "idx_workout_sessions_owner_key", "idx_workout_sessions_owner_sport_date", "uq_workout_sessions_user_note",
    "idx_workout_sets_session", "idx_workout_sets_exercise_created", "idx_workout_sets_session_number",
    "idx_personal_records_user_exercise", "idx_personal_records_user_achieved",
    "idx_personal_records_owner_achieved",
    // activity
    "idx_activity_log_user_date", "idx_activity_log_type", "idx_activity_log_owner_date",
    "idx_notifications_user_pending", "idx_notifications_owner_pending", "idx_heartbeat_runs_owner_started",
    "idx_daily_stats_owner_date", "idx_user_streaks_owner_type",
    // accounts and requests
    "idx_users_oauth", "idx_users_oauth_subject_hash_unique", "idx_waitlist_created_at", "idx_op_tokens_user",
    "idx_op_tokens_expires", "uidx_operation_tokens_user_operation_idempotency", "uq_ask_requests_user_key",
    "idx_ask_requests_status_updated", "uq_cloud_requests_user_kind_key", "idx_cloud_requests_expiry",
    // sync
    "uq_sync_devices_user_device", "idx_sync_devices_user_active", "idx_sync_devices_user_revoked_created",
    "idx_sync_device_nonces_expiry", "uq_sync_objects_user_object", "idx_sync_objects_user_kind",
    "idx_sync_objects_user_key_epoch", "idx_sync_changes_user_cursor", "idx_sync_changes_user_object_revision",
    "uq_sync_push_receipts_user_key", "idx_sync_push_receipts_expiry", "uq_sync_rate_windows_user_device",
    "idx_sync_rate_windows_updated_at", "uq_sync_assets_user_asset", "idx_sync_assets_user_status",
    "idx_sync_assets_cleanup_updated", "idx_sync_assets_cleanup_created", "uq_sync_asset_parts_number",
    "uq_sync_asset_transfers_account_asset_direction", "uq_sync_entity_links_local", "uq_sync_entity_links_object",
    "uq_sync_outbox_object_revision", "idx_sync_outbox_due", "idx_sync_outbox_failed", "idx_sync_conflicts_open",
    "idx_sync_unresolved_references_object", "uq_sync_replaced_assets_account_asset",
};

// Builds the expected names from patterns: 6 written out, 8 tables with 3 events each, and 3
// tables with 2 events each, which gives 6 + 24 + 6 = 36.
std::set<std::string> trigger_names() {
  std::set<std::string> names = {"notes_ai", "notes_ad", "notes_au",
                                 "transcriptions_ai", "transcriptions_au", "transcriptions_ad"};
  // These strings are parts of trigger names and need not be table names: "sets" appears here,
  // while the table in kTables is workout_sets.
  for (const char* table : {"projects", "notes", "tasks", "workouts", "exercises", "sets", "note_tags",
                            "note_recordings"}) {
    for (const char* event : {"insert", "update", "delete"}) {
      // For "notes" and "insert" this yields trg_sync_dirty_notes_insert.
      names.insert(std::string("trg_sync_dirty_") + table + "_" + event);
    }
  }
  // These three have no insert trigger. Adding one to the schema makes the exact comparison fail
  // until the event is listed here.
  for (const char* table : {"transcriptions", "recordings", "tags"}) {
    for (const char* event : {"update", "delete"}) names.insert(std::string("trg_sync_dirty_") + table + "_" + event);
  }
  return names;
}

// Reads the names of one object type, "table", "index" or "trigger", from sqlite_master. The two
// NOT LIKE patterns drop SQLite's internal objects, such as sqlite_sequence and the automatic
// indexes, and the FTS5 tables behind notes_fts. A virtual table counts as type "table", so
// notes_fts itself stays in.
std::set<std::string> names_in_schema(Connection& conn, std::string_view type) {
  std::vector<std::string> found = rows(
      conn, fmt::format("SELECT name FROM sqlite_master WHERE type = '{}' AND name NOT LIKE 'sqlite_%' "
                        "AND name NOT LIKE 'notes_fts_%'",
                        type));
  // The set discards the row order of sqlite_master, which the query leaves open.
  return {found.begin(), found.end()};
}

TEST(MigrationSchema, FreshDatabaseHoldsExactlyTheNamedObjects) {
  Connection conn = migrated_memory();
  // Set equality works in both directions: an object that is missing fails, and so does one that
  // nobody listed.
  EXPECT_EQ(names_in_schema(conn, "table"), kTables);
  EXPECT_EQ(names_in_schema(conn, "index"), kIndexes);
  std::set<std::string> triggers = trigger_names();
  // Checks the builder and not the database: a name lost from its loops, or two that coincide,
  // changes the size before the real comparison is read.
  EXPECT_EQ(triggers.size(), 36u);
  EXPECT_EQ(names_in_schema(conn, "trigger"), triggers);
}

// The declared types decide how SQLite stores values (their affinity), so they are part of the schema.
TEST(MigrationSchema, DeclaredTypesAreTheSchemaWritersTexts) {
  Connection conn = migrated_memory();
  // One column and the exact text of its declared type. Spelling counts: "TEXT" and "varchar(255)"
  // give the same affinity, yet they are different expectations here.
  struct Case {
    const char* table;
    const char* column;
    const char* type;
  };
  // SQLite derives the affinity from parts of the type name. "timestamp_text" contains TEXT and
  // "varchar(160)" contains CHAR, so both store text; "bigint" contains INT and gives INTEGER,
  // "float" gives REAL, and "blob(1)" keeps values as they come. "boolean" matches none of these
  // parts and falls back to NUMERIC.
  const Case kCases[] = {
      {"recordings", "created_at", "timestamp_text"},
      {"notes", "embedding", "blob(1)"},
      {"notes", "owner_key", "TEXT"},
      {"dictations", "created_at", "timestamp_with_timezone_text"},
      {"tasks", "due_date", "date_text"},
      {"tasks", "due_time", "time_text"},
      {"tasks", "owner_key", "varchar(255)"},
      {"waitlist", "created_at", "datetime_text"},
      {"exercises", "is_custom", "boolean"},
      {"exercises", "catalog_id", "varchar(160)"},
      {"workout_sets", "height_meters", "float"},
      {"sync_accounts", "user_id", "bigint"},
      {"workout_session_note_link_recovery", "session_id", "INTEGER"},
  };
  for (const Case& c : kCases) {
    // Names the column in a failure message, since all cases share the one EXPECT below.
    SCOPED_TRACE(fmt::format("{}.{}", c.table, c.column));
    EXPECT_EQ(value(conn, fmt::format("SELECT type FROM pragma_table_info('{}') WHERE name = '{}'", c.table,
                                      c.column)),
              c.type);
  }
}

}  // namespace
}  // namespace orlix::db
