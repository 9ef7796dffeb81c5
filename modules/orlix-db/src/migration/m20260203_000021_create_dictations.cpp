// History of finished dictations: what was said, what was delivered and how it was formatted.
#include "migration/migration_list.h"

namespace orlix::db::migration {
namespace {

constexpr std::string_view kUp = R"sql(
CREATE TABLE IF NOT EXISTS "dictations" (
  "id" integer NOT NULL PRIMARY KEY AUTOINCREMENT,
  "raw_text" text NOT NULL,
  "formatted_text" text NOT NULL,
  "content_type" varchar(30) NOT NULL DEFAULT 'note',
  "confidence" float NOT NULL DEFAULT 0.0,
  "recipient" varchar(255) NULL,
  "subject" varchar(500) NULL,
  "language" varchar(10) NULL,
  "created_at" timestamp_with_timezone_text NOT NULL DEFAULT CURRENT_TIMESTAMP
);
CREATE INDEX "idx_dictations_created_at" ON "dictations" ("created_at");
)sql";

}  // namespace

Migration m20260203_000021_create_dictations() {
  return script_migration("m20260203_000021_create_dictations", kUp);
}

}  // namespace orlix::db::migration
