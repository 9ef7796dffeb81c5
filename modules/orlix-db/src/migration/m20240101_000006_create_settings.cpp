// Key-value preferences and internal state; an absent setting is an absent row.
#include "migration/migration_list.h"

namespace orlix::db::migration {
namespace {

constexpr std::string_view kUp = R"sql(
CREATE TABLE IF NOT EXISTS "settings" (
  "key" varchar NOT NULL PRIMARY KEY,
  "value" text NOT NULL,
  "updated_at" timestamp_text NOT NULL DEFAULT CURRENT_TIMESTAMP
);
)sql";

}  // namespace

Migration m20240101_000006_create_settings() {
  return script_migration("m20240101_000006_create_settings", kUp);
}

}  // namespace orlix::db::migration
