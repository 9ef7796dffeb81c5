#include "orlix/db/migrator.h"

#include <chrono>
#include <cstdint>
#include <set>

#include <fmt/format.h>

#include "migration/current_schema.h"
#include "migration/migration_list.h"
#include "orlix/core/log.h"
#include "orlix/db/transaction.h"

namespace orlix::db {
namespace {

using error::DbError;
using error::Error;

constexpr std::string_view kCreateBookkeeping = R"sql(
CREATE TABLE IF NOT EXISTS "schema_migrations" (
  "version" varchar NOT NULL PRIMARY KEY,
  "applied_at" bigint NOT NULL
)
)sql";

std::int64_t unix_seconds_now() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The text of a failure as it appears inside the Migration error: a database failure's own text without
// the outer "Database error: " that the Migration error will carry again.
std::string detail_of(const Error& e) {
  if (const DbError* db = e.database_error()) return db->to_string();
  return e.to_string();
}

Result<std::set<std::string>> recorded_versions(Connection& conn) {
  auto select = conn.prepare("SELECT version FROM schema_migrations");
  if (!select) return select.error();
  std::set<std::string> versions;
  for (;;) {
    auto row = select->step();
    if (!row) return row.error();
    if (!*row) break;
    const SqlValue* version = (*row)->find("version");
    if (version == nullptr || version->storage_class() != StorageClass::Text) {
      return Error::database(DbError::migration("schema_migrations holds a version that is not text"));
    }
    versions.insert(version->as_text());
  }
  return versions;
}

// Records one migration as applied, inside the caller's transaction.
Status record(Connection& conn, const Migration& migration) {
  auto insert = conn.prepare("INSERT INTO schema_migrations (version, applied_at) VALUES (?1, ?2)");
  if (!insert) return insert.error();
  insert->bind(1, std::string_view(migration.name)).bind(2, unix_seconds_now());
  if (auto inserted = insert->execute(); !inserted) return inserted.error();
  return ok();
}

// Runs one migration and records it, inside the caller's transaction.
Status run_and_record(Connection& conn, const Migration& migration) {
  if (auto done = migration.up(conn); !done) return done;
  return record(conn, migration);
}

Error migration_failed(const Migration& migration, const Error& e) {
  return Error::database(DbError::migration(fmt::format("{} failed: {}", migration.name, detail_of(e))));
}

}  // namespace

const std::vector<Migration>& Migrator::migrations() {
  static const std::vector<Migration> kMigrations = {
      migration::m20240101_000001_create_recordings(),
      migration::m20240101_000002_create_transcriptions(),
      migration::m20240101_000003_create_notes(),
      migration::m20240101_000004_create_tags(),
      migration::m20240101_000005_create_note_tags(),
      migration::m20240101_000006_create_settings(),
      migration::m20240101_000007_create_workouts(),
      migration::m20240101_000008_create_indexes(),
      migration::m20240101_000009_create_fts(),
      migration::m20240101_000010_create_users(),
      migration::m20240101_000011_create_tasks(),
      migration::m20240101_000012_create_task_labels(),
      migration::m20240101_000013_create_fitness(),
      migration::m20240101_000014_create_activity(),
      migration::m20240101_000015_create_waitlist(),
      migration::m20240101_000016_add_note_processing_status(),
      migration::m20240101_000017_add_note_type(),
      migration::m20260203_000018_create_note_recordings(),
      migration::m20260203_000019_create_agent_tasks(),
      migration::m20260203_000020_create_lists(),
      migration::m20260203_000021_create_dictations(),
      migration::m20260204_000022_add_dictation_metadata(),
      migration::m20260204_000024_create_operation_tokens(),
      migration::m20260204_000025_extend_workout_sets(),
      migration::m20260205_000026_add_workout_set_grouping(),
      migration::m20260206_000001_create_projects(),
      migration::m20260206_000002_create_contacts(),
      migration::m20260206_000003_create_facts(),
      migration::m20260206_000004_add_project_links(),
      migration::m20260206_000005_add_idempotency_key(),
      migration::m20260206_000006_make_idempotency_key_unique(),
      migration::m20260321_000001_add_meeting_template(),
      migration::m20260401_000001_create_user_templates(),
      migration::m20260402_000001_scope_local_notes_and_rebuild_fts(),
      migration::m20260717_000028_add_workout_dates(),
      migration::m20260718_000030_claim_operation_tokens(),
      migration::m20260718_000031_scope_idempotency_keys(),
      migration::m20260718_000034_strengthen_fitness_integrity(),
      migration::m20260718_000037_create_idempotent_ask_requests(),
      migration::m20260718_000038_add_note_content_revision(),
      migration::m20260718_000039_create_cloud_requests(),
      migration::m20260718_000040_expire_ask_responses(),
      migration::m20260719_000041_create_sync_foundation(),
      migration::m20260719_000042_harden_sync_ownership(),
      migration::m20260719_000043_create_encrypted_audio_assets(),
      migration::m20260719_000044_scope_fitness_ownership(),
      migration::m20260719_000045_create_sync_rate_windows(),
      migration::m20260719_000046_harden_sync_causality(),
      migration::m20260719_000047_rotate_sync_keys(),
      migration::m20260719_000048_create_local_sync_dirty_journal(),
      migration::m20260719_000049_count_sync_metadata(),
      migration::m20260719_000050_fence_sync_erasure(),
      migration::m20260719_000051_count_sync_change_storage(),
      migration::m20260719_000052_index_sync_asset_cleanup(),
      migration::m20260719_000053_authenticate_sync_devices(),
      migration::m20260719_000054_add_exercise_catalog_ids(),
      migration::m20260719_000055_index_sync_junction_triggers(),
      migration::m20260719_000056_index_sync_device_history(),
      migration::m20260719_000057_scope_future_catalog_exercises(),
      migration::m20260720_000058_add_workout_sport_type(),
      migration::m20260722_000062_fence_deleted_oauth_subjects(),
      migration::m20260723_000065_index_recent_task_focus(),
      migration::m20260724_000066_scope_dictation_ownership(),
      migration::m20260724_000067_scope_private_activity(),
      migration::m20260726_000068_index_workout_set_hydration(),
      migration::m20260727_000069_index_note_transcriptions(),
      migration::m20260727_000070_keep_deleted_notes_out_of_search(),
      migration::m20261227_000071_index_unfinished_enrichments(),
      migration::m20261227_000072_index_transcription_journal_triggers(),
      migration::m20261228_000073_keep_unresolved_sync_references(),
      migration::m20261228_000074_index_note_tasks(),
      migration::m20261228_000075_index_failed_outbox_rows(),
      migration::m20261228_000076_keep_synced_document_digest(),
      migration::m20261230_000077_keep_replaced_audio_assets(),
  };
  return kMigrations;
}

Result<std::vector<std::string>> Migrator::up(Connection& conn) {
  return run(conn, migrations(), migration::current_schema);
}

Result<std::vector<std::string>> Migrator::up(Connection& conn, const std::vector<Migration>& list) {
  return run(conn, list, {});
}

Result<std::vector<std::string>> Migrator::run(Connection& conn, const std::vector<Migration>& list,
                                               std::string_view current_schema) {
  // The bookkeeping table is created inside the transaction that a fresh file's whole history then joins, so a
  // new file is written with one commit (one sync on disk); a failure leaves it as empty as it was.
  auto tx = Transaction::begin(conn);
  if (!tx) return tx.error();
  if (auto created = conn.execute_script(kCreateBookkeeping); !created) return created.error();
  auto recorded = recorded_versions(conn);
  if (!recorded) return recorded.error();

  // A version this list lacks means a newer build migrated the file; running older steps over its schema
  // could damage it, so nothing runs.
  std::set<std::string_view> known;
  for (const Migration& m : list) known.insert(m.name);
  for (const std::string& version : *recorded) {
    if (!known.contains(version)) {
      return Error::database(DbError::migration(
          fmt::format("the database records migration {}, which this version of the application does not have",
                      version)));
    }
  }

  std::vector<std::string> applied;
  if (recorded->empty()) {
    // A fresh file takes the whole history in one transaction: one commit and one sync instead of one per
    // migration, and a failure anywhere leaves the file as empty as it was, to be migrated whole next time.
    // With the current schema at hand it runs that one script instead of the steps: replaying them costs
    // SQLite a re-read of the whole schema at every ALTER TABLE.
    if (!current_schema.empty()) {
      log::info(log::kMigratorTarget, "Creating the current schema of {} migrations", list.size());
      if (auto created = conn.execute_script(current_schema); !created) {
        return Error::database(DbError::migration(
            fmt::format("creating the current schema failed: {}", detail_of(created.error()))));
      }
    }
    for (const Migration& m : list) {
      if (current_schema.empty()) {
        log::info(log::kMigratorTarget, "Applying migration {}", m.name);
        if (auto done = m.up(conn); !done) return migration_failed(m, done.error());
      }
      if (auto recorded_now = record(conn, m); !recorded_now) return migration_failed(m, recorded_now.error());
      applied.push_back(m.name);
    }
    if (auto committed = tx->commit(); !committed) {
      return Error::database(
          DbError::migration(fmt::format("committing the schema history failed: {}", detail_of(committed.error()))));
    }
    return applied;
  }

  if (auto committed = tx->commit(); !committed) return committed.error();
  // A database that has some of the history moves forward one migration per transaction, so the steps it
  // completed stay completed when a later one fails.
  for (const Migration& m : list) {
    if (recorded->contains(m.name)) continue;
    log::info(log::kMigratorTarget, "Applying migration {}", m.name);
    auto step = Transaction::begin(conn);
    if (!step) return step.error();
    if (auto done = run_and_record(conn, m); !done) return migration_failed(m, done.error());
    if (auto committed = step->commit(); !committed) return migration_failed(m, committed.error());
    applied.push_back(m.name);
  }
  return applied;
}

}  // namespace orlix::db
