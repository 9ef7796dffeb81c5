// Named, coloured labels of notes; a name is stored once.
#include "migration/migration_list.h"

namespace orlix::db::migration {
namespace {

constexpr std::string_view kUp = R"sql(
CREATE TABLE IF NOT EXISTS "tags" (
  "id" integer NOT NULL PRIMARY KEY AUTOINCREMENT,
  "name" varchar NOT NULL UNIQUE,
  "color" varchar NOT NULL DEFAULT '#6366f1',
  "created_at" timestamp_text NOT NULL DEFAULT CURRENT_TIMESTAMP
);
)sql";

}  // namespace

Migration m20240101_000004_create_tags() {
  return script_migration("m20240101_000004_create_tags", kUp);
}

}  // namespace orlix::db::migration
