// Where a note's AI processing stands; notes present before read "completed".
#include "migration/migration_list.h"

namespace orlix::db::migration {
namespace {

constexpr std::string_view kUp = R"sql(
ALTER TABLE "notes" ADD COLUMN "processing_status" varchar NOT NULL DEFAULT 'completed';
ALTER TABLE "notes" ADD COLUMN "processing_error" text NULL;
CREATE INDEX "idx_notes_processing_status" ON "notes" ("processing_status");
)sql";

}  // namespace

Migration m20240101_000016_add_note_processing_status() {
  return script_migration("m20240101_000016_add_note_processing_status", kUp);
}

}  // namespace orlix::db::migration
