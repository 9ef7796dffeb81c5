// The migration runner: order and bookkeeping of the schema history, reopening, unknown versions, and the
// all-or-nothing application of one migration.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <string>
#include <vector>

#include "migration_test_support.h"

namespace orlix::db {
namespace {

using namespace testing;

// The released schema history, in order. The names are stored in every database and must never change.
const std::vector<std::string> kSchemaHistory = {
    "m20240101_000001_create_recordings",
    "m20240101_000002_create_transcriptions",
    "m20240101_000003_create_notes",
    "m20240101_000004_create_tags",
    "m20240101_000005_create_note_tags",
    "m20240101_000006_create_settings",
    "m20240101_000007_create_workouts",
    "m20240101_000008_create_indexes",
    "m20240101_000009_create_fts",
    "m20240101_000010_create_users",
    "m20240101_000011_create_tasks",
    "m20240101_000012_create_task_labels",
    "m20240101_000013_create_fitness",
    "m20240101_000014_create_activity",
    "m20240101_000015_create_waitlist",
    "m20240101_000016_add_note_processing_status",
    "m20240101_000017_add_note_type",
    "m20260203_000018_create_note_recordings",
    "m20260203_000019_create_agent_tasks",
    "m20260203_000020_create_lists",
    "m20260203_000021_create_dictations",
    "m20260204_000022_add_dictation_metadata",
    "m20260204_000024_create_operation_tokens",
    "m20260204_000025_extend_workout_sets",
    "m20260205_000026_add_workout_set_grouping",
    "m20260206_000001_create_projects",
    "m20260206_000002_create_contacts",
    "m20260206_000003_create_facts",
    "m20260206_000004_add_project_links",
    "m20260206_000005_add_idempotency_key",
    "m20260206_000006_make_idempotency_key_unique",
    "m20260321_000001_add_meeting_template",
    "m20260401_000001_create_user_templates",
    "m20260402_000001_scope_local_notes_and_rebuild_fts",
    "m20260717_000028_add_workout_dates",
    "m20260718_000030_claim_operation_tokens",
    "m20260718_000031_scope_idempotency_keys",
    "m20260718_000034_strengthen_fitness_integrity",
    "m20260718_000037_create_idempotent_ask_requests",
    "m20260718_000038_add_note_content_revision",
    "m20260718_000039_create_cloud_requests",
    "m20260718_000040_expire_ask_responses",
    "m20260719_000041_create_sync_foundation",
    "m20260719_000042_harden_sync_ownership",
    "m20260719_000043_create_encrypted_audio_assets",
    "m20260719_000044_scope_fitness_ownership",
    "m20260719_000045_create_sync_rate_windows",
    "m20260719_000046_harden_sync_causality",
    "m20260719_000047_rotate_sync_keys",
    "m20260719_000048_create_local_sync_dirty_journal",
    "m20260719_000049_count_sync_metadata",
    "m20260719_000050_fence_sync_erasure",
    "m20260719_000051_count_sync_change_storage",
    "m20260719_000052_index_sync_asset_cleanup",
    "m20260719_000053_authenticate_sync_devices",
    "m20260719_000054_add_exercise_catalog_ids",
    "m20260719_000055_index_sync_junction_triggers",
    "m20260719_000056_index_sync_device_history",
    "m20260719_000057_scope_future_catalog_exercises",
    "m20260720_000058_add_workout_sport_type",
    "m20260722_000062_fence_deleted_oauth_subjects",
    "m20260723_000065_index_recent_task_focus",
    "m20260724_000066_scope_dictation_ownership",
    "m20260724_000067_scope_private_activity",
    "m20260726_000068_index_workout_set_hydration",
    "m20260727_000069_index_note_transcriptions",
    "m20260727_000070_keep_deleted_notes_out_of_search",
    "m20261227_000071_index_unfinished_enrichments",
    "m20261227_000072_index_transcription_journal_triggers",
    "m20261228_000073_keep_unresolved_sync_references",
    "m20261228_000074_index_note_tasks",
    "m20261228_000075_index_failed_outbox_rows",
    "m20261228_000076_keep_synced_document_digest",
    "m20261230_000077_keep_replaced_audio_assets",
};

// The names keep the list's order and any repeats, so a comparison with kSchemaHistory fails on a
// swapped, missing, doubled or renamed migration alike.
std::vector<std::string> names_of(const std::vector<Migration>& list) {
  std::vector<std::string> names;
  for (const Migration& m : list) names.push_back(m.name);
  return names;
}

// Whole seconds since the Unix epoch, cut down rather than rounded. The bookkeeping test brackets
// applied_at between two of these readings, which works only while that column holds the same
// unit.
std::int64_t unix_now() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Text order equals date order because the digits have a fixed width: m20260205_000026 sorts
// before m20260206_000001 although the counter starts again there. A new migration therefore needs
// a name that sorts after the last one and an entry at the end of kSchemaHistory.
TEST(MigrationRunner, ListIsTheReleasedHistoryInNameOrder) {
  std::vector<std::string> names = names_of(Migrator::migrations());
  EXPECT_EQ(names, kSchemaHistory);
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
}

TEST(MigrationRunner, FreshDatabaseRecordsEveryMigrationInOrder) {
  Connection conn = open_memory();
  std::int64_t before = unix_now();
  // On success up() yields the names it applied in this run, in the order it ran them; the tests
  // below use that list to tell new work from old.
  auto applied = Migrator::up(conn);
  ASSERT_TRUE(applied.has_value()) << applied.error().to_string();
  EXPECT_EQ(*applied, kSchemaHistory);

  // Reading by rowid gives the order in which the rows were inserted. Ordering by version would
  // sort the names and so hide a run in the wrong order.
  EXPECT_EQ(rows(conn, "SELECT version FROM schema_migrations ORDER BY rowid"), kSchemaHistory);
  std::vector<std::string> times = rows(conn, "SELECT applied_at FROM schema_migrations ORDER BY rowid");
  // Starting from `before` lets one loop check both the lower bound and the order. With before =
  // 100, the stamps 100, 100, 101 pass, while 100, 101, 100 fail at the third. Equal neighbours
  // are allowed because many migrations can finish within one second.
  std::int64_t previous = before;
  for (const std::string& t : times) {
    std::int64_t at = std::stoll(t);
    EXPECT_GE(at, previous);
    previous = at;
  }
  EXPECT_LE(previous, unix_now());
}

TEST(MigrationRunner, SecondRunAppliesNothing) {
  Connection conn = migrated_memory();
  // The full CREATE texts are compared and not just the names, so an altered object shows up too.
  // group_concat skips the NULL sql of automatic indexes.
  std::string schema_before = value(conn, "SELECT group_concat(sql, ';') FROM sqlite_master");
  auto again = Migrator::up(conn);
  ASSERT_TRUE(again.has_value()) << again.error().to_string();
  EXPECT_TRUE(again->empty());
  EXPECT_EQ(value(conn, "SELECT count(*) FROM schema_migrations"), std::to_string(kSchemaHistory.size()));
  EXPECT_EQ(value(conn, "SELECT group_concat(sql, ';') FROM sqlite_master"), schema_before);
}

TEST(MigrationRunner, PartlyMigratedDatabaseAppliesOnlyTheRest) {
  Connection conn = open_memory();
  // Forty of the 74 entries are applied first, ending with m20260718_000038, so the second run has
  // to start at m20260718_000039 and report 34 names.
  migrate(conn, first_migrations(40));
  auto rest = Migrator::up(conn);
  ASSERT_TRUE(rest.has_value()) << rest.error().to_string();
  EXPECT_EQ(*rest, std::vector<std::string>(kSchemaHistory.begin() + 40, kSchemaHistory.end()));
}

TEST(MigrationRunner, UnknownRecordedVersionFailsBeforeAnyChange) {
  Connection conn = open_memory();
  migrate(conn, first_migrations(3));
  // This row matches no entry of the migration list, as if a program with a longer history had
  // written the database.
  exec(conn, "INSERT INTO schema_migrations (version, applied_at) VALUES ('m20991231_000001_from_the_future', 1)");
  std::string schema_before = value(conn, "SELECT group_concat(name) FROM sqlite_master");

  auto result = Migrator::up(conn);
  ASSERT_FALSE(result.has_value());
  // ASSERT and not EXPECT, because the next line dereferences the pointer.
  ASSERT_NE(result.error().database_error(), nullptr);
  EXPECT_EQ(result.error().database_error()->kind, error::DbErrorKind::Migration);
  EXPECT_EQ(result.error().to_string(),
            "Database error: Migration Error: the database records migration m20991231_000001_from_the_future, "
            "which this version of the application does not have");
  // 71 migrations were still pending here. Unchanged object names, and a count of 4 from the three
  // applied plus the inserted row, show that recorded versions are checked before the first
  // pending one runs.
  EXPECT_EQ(value(conn, "SELECT group_concat(name) FROM sqlite_master"), schema_before);
  EXPECT_EQ(value(conn, "SELECT count(*) FROM schema_migrations"), "4");
}

// A fresh file takes the bookkeeping table and the whole history in one transaction: one commit (one sync on
// disk) instead of one per migration.
TEST(MigrationRunner, FreshDatabaseIsMigratedInOneCommit) {
  Connection conn = open_memory();
  int commits = 0;
  // The comma expression counts the commit and then returns 0; any other result would make SQLite
  // turn the commit into a rollback. The lambda captures nothing so that it converts to a C
  // function pointer, and the counter travels through the user-data argument.
  sqlite3_commit_hook(
      conn.handle(), [](void* count) { return ++*static_cast<int*>(count), 0; }, &commits);
  auto applied = Migrator::up(conn);
  // The hook holds the address of `commits`, which is destroyed before `conn`, so it is removed
  // before an ASSERT can leave the test.
  sqlite3_commit_hook(conn.handle(), nullptr, nullptr);
  ASSERT_TRUE(applied.has_value()) << applied.error().to_string();
  EXPECT_EQ(applied->size(), kSchemaHistory.size());
  EXPECT_EQ(commits, 1);
}

// On a fresh file a failure anywhere in the history leaves the file as empty as it was, without even the
// bookkeeping table, and the next start migrates it whole.
TEST(MigrationRunner, FailureOnAFreshDatabaseLeavesNothingAndIsRetriedWhole) {
  const std::string kName = "m20990101_000001_fails_on_a_fresh_file";
  auto with_body = [&](std::string body) {
    std::vector<Migration> list = first_migrations(3);
    // The inner lambda copies `body`, since the migration runs after with_body has returned and
    // its parameter is gone.
    list.push_back({kName, [body](Connection& db) { return db.execute_script(body); }});
    return list;
  };
  Connection conn = open_memory();
  // The failure comes as late as possible: three real migrations and the CREATE TABLE have already
  // succeeded in the same run, so all of that has to be undone.
  auto failed = Migrator::up(conn, with_body("CREATE TABLE side (x INTEGER); INSERT INTO missing_table VALUES (1);"));
  ASSERT_FALSE(failed.has_value());
  // Only the start of the message is fixed; it must name the migration and carry SQLite's own
  // reason.
  EXPECT_TRUE(failed.error().to_string().starts_with(
      "Database error: Migration Error: m20990101_000001_fails_on_a_fresh_file failed: Execution Error: "
      "no such table: missing_table"))
      << failed.error().to_string();
  // The count has no filter, so even a leftover schema_migrations table or one of SQLite's
  // internal tables would fail here.
  EXPECT_EQ(value(conn, "SELECT count(*) FROM sqlite_master"), "0");

  auto retried = Migrator::up(conn, with_body("CREATE TABLE side (x INTEGER);"));
  ASSERT_TRUE(retried.has_value()) << retried.error().to_string();
  // Three from the history plus the repaired one: the first three are reported again because the
  // failed run left no record of them.
  EXPECT_EQ(retried->size(), 4u);
  EXPECT_EQ(value(conn, "SELECT count(*) FROM sqlite_master WHERE name = 'side'"), "1");
}

// On a partly migrated file a migration that adds a column and a table and then fails must leave neither
// behind, so that the next start can run it again from its first statement.
TEST(MigrationRunner, FailingMigrationLeavesNoPartialSchemaAndIsRetriedWhole) {
  const std::string kName = "m20990101_000001_add_column_then_fail";
  auto with_body = [&](std::string body) {
    std::vector<Migration> list = first_migrations(1);
    list.push_back({kName, [body](Connection& db) { return db.execute_script(body); }});
    return list;
  };
  // Neither statement can run twice: a leftover column or table would make the retry fail with a
  // duplicate name. The retry thus tests the rollback as well.
  const std::string kGood = "ALTER TABLE recordings ADD COLUMN extra TEXT; CREATE TABLE side (x INTEGER);";

  Connection conn = open_memory();
  // With the first migration already recorded, only the one built by with_body is pending in both
  // runs below.
  migrate(conn, first_migrations(1));
  auto failed = Migrator::up(conn, with_body(kGood + " INSERT INTO missing_table VALUES (1);"));
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().database_error()->kind, error::DbErrorKind::Migration);
  EXPECT_TRUE(failed.error().to_string().starts_with(
      "Database error: Migration Error: m20990101_000001_add_column_then_fail failed: Execution Error: "
      "no such table: missing_table"))
      << failed.error().to_string();

  // The migration before it stays applied; nothing of the failed one remains.
  EXPECT_EQ(rows(conn, "SELECT version FROM schema_migrations"),
            std::vector<std::string>{"m20240101_000001_create_recordings"});
  EXPECT_EQ(value(conn, "SELECT count(*) FROM pragma_table_info('recordings') WHERE name = 'extra'"), "0");
  EXPECT_EQ(value(conn, "SELECT count(*) FROM sqlite_master WHERE name = 'side'"), "0");

  auto retried = Migrator::up(conn, with_body(kGood));
  ASSERT_TRUE(retried.has_value()) << retried.error().to_string();
  EXPECT_EQ(*retried, std::vector<std::string>{kName});
  EXPECT_EQ(value(conn, "SELECT count(*) FROM pragma_table_info('recordings') WHERE name = 'extra'"), "1");
}

TEST(MigrationRunner, FailureStopsTheRunAtTheFailingMigration) {
  std::vector<Migration> list = first_migrations(1);
  // A syntax error, so this migration fails when its script is prepared, before it has done any
  // work.
  list.push_back({"m20990101_000001_fails", [](Connection& db) { return db.execute_script("SELEC 1"); }});
  // This one would succeed if it were tried, so its absence from the bookkeeping can only mean
  // that the run stopped before it.
  list.push_back({"m20990101_000002_never_reached", [](Connection& db) { return db.execute_script("SELECT 1"); }});
  Connection conn = open_memory();
  migrate(conn, first_migrations(1));
  ASSERT_FALSE(Migrator::up(conn, list).has_value());
  // With one row group_concat returns just that version; a second recorded migration would add a
  // comma and its name.
  EXPECT_EQ(value(conn, "SELECT group_concat(version) FROM schema_migrations"),
            "m20240101_000001_create_recordings");
}

}  // namespace
}  // namespace orlix::db
