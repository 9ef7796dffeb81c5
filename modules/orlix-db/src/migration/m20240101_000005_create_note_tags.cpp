// Links notes to tags, many to many; a link goes when either side goes.
#include "migration/migration_list.h"

namespace orlix::db::migration {
namespace {

constexpr std::string_view kUp = R"sql(
CREATE TABLE IF NOT EXISTS "note_tags" (
  "note_id" bigint NOT NULL,
  "tag_id" bigint NOT NULL,
  PRIMARY KEY ("note_id", "tag_id"),
  FOREIGN KEY ("note_id") REFERENCES "notes" ("id") ON DELETE CASCADE,
  FOREIGN KEY ("tag_id") REFERENCES "tags" ("id") ON DELETE CASCADE
);
)sql";

}  // namespace

Migration m20240101_000005_create_note_tags() {
  return script_migration("m20240101_000005_create_note_tags", kUp);
}

}  // namespace orlix::db::migration
