// Finds the outbox rows that failed with a given error without reading the others: every sync run counts the
// documents the service refused, and without it that count read every queued row, envelope and all, so a
// first sync of a large library read its whole outbox again on each run. Only failed rows are in it.
#include "migration/migration_list.h"

namespace orlix::db::migration {
namespace {

constexpr std::string_view kUp = R"sql(
CREATE INDEX IF NOT EXISTS "idx_sync_outbox_failed" ON "sync_outbox" ("account_scope", "last_error")
  WHERE "last_error" IS NOT NULL;
)sql";

}  // namespace

Migration m20261228_000075_index_failed_outbox_rows() {
  return script_migration("m20261228_000075_index_failed_outbox_rows", kUp);
}

}  // namespace orlix::db::migration
