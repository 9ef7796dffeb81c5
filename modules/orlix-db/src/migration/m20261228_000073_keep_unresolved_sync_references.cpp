// A received note, task or workout can name an object this device has not received yet (it comes on a later
// page or run). The reference is kept here until that object arrives, so the row's column stays empty without
// the reference being lost, and the document composed meanwhile still names it.
#include "migration/migration_list.h"

namespace orlix::db::migration {
namespace {

constexpr std::string_view kUp = R"sql(
CREATE TABLE IF NOT EXISTS "sync_unresolved_references" (
  "account_scope" varchar NOT NULL,
  "kind" varchar(20) NOT NULL,
  "local_id" bigint NOT NULL,
  "field" varchar(20) NOT NULL,
  "object_id" varchar NOT NULL,
  PRIMARY KEY ("account_scope", "kind", "local_id", "field")
);
CREATE INDEX IF NOT EXISTS "idx_sync_unresolved_references_object"
ON "sync_unresolved_references" ("account_scope", "object_id");
)sql";

}  // namespace

Migration m20261228_000073_keep_unresolved_sync_references() {
  return script_migration("m20261228_000073_keep_unresolved_sync_references", kUp);
}

}  // namespace orlix::db::migration
