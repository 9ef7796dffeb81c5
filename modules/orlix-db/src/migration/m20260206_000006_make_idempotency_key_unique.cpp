// A non-null idempotency key may occur once in the whole table.
#include "migration/migration_list.h"

namespace orlix::db::migration {
namespace {

constexpr std::string_view kUp = R"sql(
DROP INDEX "idx_operation_tokens_idempotency_key";
CREATE UNIQUE INDEX "uidx_operation_tokens_idempotency_key" ON "operation_tokens" ("idempotency_key");
)sql";

}  // namespace

Migration m20260206_000006_make_idempotency_key_unique() {
  return script_migration("m20260206_000006_make_idempotency_key_unique", kUp);
}

}  // namespace orlix::db::migration
