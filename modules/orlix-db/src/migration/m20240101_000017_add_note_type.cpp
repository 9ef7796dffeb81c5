// The kind of a note (notes present before are voice notes) and its metadata JSON.
#include "migration/migration_list.h"

namespace orlix::db::migration {
namespace {

constexpr std::string_view kUp = R"sql(
ALTER TABLE "notes" ADD COLUMN "note_type" varchar NOT NULL DEFAULT 'voice';
ALTER TABLE "notes" ADD COLUMN "metadata" text NULL;
CREATE INDEX "idx_notes_note_type" ON "notes" ("note_type");
)sql";

}  // namespace

Migration m20240101_000017_add_note_type() {
  return script_migration("m20240101_000017_add_note_type", kUp);
}

}  // namespace orlix::db::migration
