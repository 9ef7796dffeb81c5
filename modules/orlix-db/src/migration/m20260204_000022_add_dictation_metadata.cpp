// Source application, formatting pipeline details and a content hash that recognises a repeated save.
#include "migration/migration_list.h"

namespace orlix::db::migration {
namespace {

// Rows saved earlier get NULL in every new column, so they never match a hash lookup.
// `idx_dictations_content_hash` is not unique: the table accepts a repeated hash, and the code
// that saves has to look for it first.
constexpr std::string_view kUp = R"sql(
ALTER TABLE "dictations" ADD COLUMN "content_hash" varchar(64) NULL;
ALTER TABLE "dictations" ADD COLUMN "source_app" varchar(255) NULL;
ALTER TABLE "dictations" ADD COLUMN "source_bundle_id" varchar(255) NULL;
ALTER TABLE "dictations" ADD COLUMN "pipeline_version" varchar(32) NULL;
ALTER TABLE "dictations" ADD COLUMN "rules_applied" text NULL;
ALTER TABLE "dictations" ADD COLUMN "model" varchar(120) NULL;
CREATE INDEX "idx_dictations_content_hash" ON "dictations" ("content_hash");
CREATE INDEX "idx_dictations_source_app" ON "dictations" ("source_app");
)sql";

}  // namespace

// Needs the "dictations" table of `m20260203_000021_create_dictations`.
Migration m20260204_000022_add_dictation_metadata() {
  return script_migration("m20260204_000022_add_dictation_metadata", kUp);
}

}  // namespace orlix::db::migration
