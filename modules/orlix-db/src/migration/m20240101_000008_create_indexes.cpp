// Secondary indexes of the first schema. The index of unsynchronised recordings is partial, so it only holds
// the rows still to be sent.
#include "migration/migration_list.h"

namespace orlix::db::migration {
namespace {

constexpr std::string_view kUp = R"sql(
CREATE INDEX "idx_recordings_created" ON "recordings" ("created_at");
CREATE INDEX idx_recordings_unsynced ON recordings(synced_at) WHERE synced_at IS NULL;
CREATE INDEX "idx_transcriptions_recording" ON "transcriptions" ("recording_id");
CREATE INDEX "idx_notes_search" ON "notes" ("title", "summary");
CREATE INDEX "idx_workouts_exercise" ON "workouts" ("exercise", "created_at");
)sql";

}  // namespace

Migration m20240101_000008_create_indexes() {
  return script_migration("m20240101_000008_create_indexes", kUp);
}

}  // namespace orlix::db::migration
