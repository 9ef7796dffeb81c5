// The migrations of the schema history, one function per migration, each defined in the file of its name.
// Migrator::migrations (migrator.cpp) puts them in order.
#pragma once

#include <string>
#include <string_view>

#include "orlix/db/migrator.h"

namespace orlix::db::migration {

// A migration whose up step is one fixed SQL script without parameters.
Migration script_migration(std::string name, std::string_view sql);

// The name a migration carries is what schema_migrations stores, so renaming one that a database
// has recorded makes the migrator refuse that database as unknown. A new entry needs a place in
// Migrator::migrations and its result in the current schema script, because a fresh file runs that
// script and only records the names.
Migration m20240101_000001_create_recordings();
Migration m20240101_000002_create_transcriptions();
Migration m20240101_000003_create_notes();
Migration m20240101_000004_create_tags();
Migration m20240101_000005_create_note_tags();
Migration m20240101_000006_create_settings();
Migration m20240101_000007_create_workouts();
Migration m20240101_000008_create_indexes();
Migration m20240101_000009_create_fts();
Migration m20240101_000010_create_users();
Migration m20240101_000011_create_tasks();
Migration m20240101_000012_create_task_labels();
Migration m20240101_000013_create_fitness();
Migration m20240101_000014_create_activity();
Migration m20240101_000015_create_waitlist();
Migration m20240101_000016_add_note_processing_status();
Migration m20240101_000017_add_note_type();
Migration m20260203_000018_create_note_recordings();
Migration m20260203_000019_create_agent_tasks();
Migration m20260203_000020_create_lists();
Migration m20260203_000021_create_dictations();
Migration m20260204_000022_add_dictation_metadata();
Migration m20260204_000024_create_operation_tokens();
Migration m20260204_000025_extend_workout_sets();
Migration m20260205_000026_add_workout_set_grouping();
// The trailing number restarts here after 000026, so it gives no order by itself; the position in
// Migrator::migrations decides.
Migration m20260206_000001_create_projects();
Migration m20260206_000002_create_contacts();
Migration m20260206_000003_create_facts();
Migration m20260206_000004_add_project_links();
Migration m20260206_000005_add_idempotency_key();
Migration m20260206_000006_make_idempotency_key_unique();
Migration m20260321_000001_add_meeting_template();
Migration m20260401_000001_create_user_templates();
Migration m20260402_000001_scope_local_notes_and_rebuild_fts();
Migration m20260717_000028_add_workout_dates();
Migration m20260718_000030_claim_operation_tokens();
Migration m20260718_000031_scope_idempotency_keys();
Migration m20260718_000034_strengthen_fitness_integrity();
Migration m20260718_000037_create_idempotent_ask_requests();
Migration m20260718_000038_add_note_content_revision();
Migration m20260718_000039_create_cloud_requests();
Migration m20260718_000040_expire_ask_responses();
Migration m20260719_000041_create_sync_foundation();
Migration m20260719_000042_harden_sync_ownership();
Migration m20260719_000043_create_encrypted_audio_assets();
Migration m20260719_000044_scope_fitness_ownership();
Migration m20260719_000045_create_sync_rate_windows();
Migration m20260719_000046_harden_sync_causality();
Migration m20260719_000047_rotate_sync_keys();
Migration m20260719_000048_create_local_sync_dirty_journal();
Migration m20260719_000049_count_sync_metadata();
Migration m20260719_000050_fence_sync_erasure();
Migration m20260719_000051_count_sync_change_storage();
Migration m20260719_000052_index_sync_asset_cleanup();
Migration m20260719_000053_authenticate_sync_devices();
Migration m20260719_000054_add_exercise_catalog_ids();
Migration m20260719_000055_index_sync_junction_triggers();
Migration m20260719_000056_index_sync_device_history();
Migration m20260719_000057_scope_future_catalog_exercises();
Migration m20260720_000058_add_workout_sport_type();
// SQLite treats NULLs as distinct in a unique index, so any number of users can lack a hash.
Migration m20260722_000062_fence_deleted_oauth_subjects();
Migration m20260723_000065_index_recent_task_focus();
Migration m20260724_000066_scope_dictation_ownership();
// An upsert on projects has to repeat the matching index's WHERE condition in its conflict target,
// since both unique indexes there are partial.
Migration m20260724_000067_scope_private_activity();
Migration m20260726_000068_index_workout_set_hydration();
Migration m20260727_000069_index_note_transcriptions();
// The update trigger deletes the old row, then inserts only if deleted_at is NULL: soft-deleting
// note 7 removes row 7 and adds none, while restoring it finds nothing to delete and adds row 7.
Migration m20260727_000070_keep_deleted_notes_out_of_search();
Migration m20261227_000071_index_unfinished_enrichments();
// UNION drops duplicates, so a note linked both directly and through note_recordings has its
// generation raised by 1, not 2. The delete trigger runs BEFORE the delete, while those links can
// still be read.
Migration m20261227_000072_index_transcription_journal_triggers();
Migration m20261228_000073_keep_unresolved_sync_references();
Migration m20261228_000074_index_note_tasks();
Migration m20261228_000075_index_failed_outbox_rows();
// Revisions 4 and 4 copy the digest; 5 and 4, or a NULL on either side, leave it NULL.
Migration m20261228_000076_keep_synced_document_digest();
// An asset can be listed once per account scope, so a plain second insert of it fails.
Migration m20261230_000077_keep_replaced_audio_assets();

}  // namespace orlix::db::migration
