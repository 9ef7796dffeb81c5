// Idempotency keys become unique per user and operation instead of across the table.
#include "migration/migration_list.h"

namespace orlix::db::migration {
namespace {

constexpr std::string_view kUp = R"sql(
DROP INDEX IF EXISTS "uidx_operation_tokens_idempotency_key";
CREATE UNIQUE INDEX "uidx_operation_tokens_user_operation_idempotency" ON "operation_tokens" ("user_id", "operation", "idempotency_key");
)sql";

}  // namespace

Migration m20260718_000031_scope_idempotency_keys() {
  return script_migration("m20260718_000031_scope_idempotency_keys", kUp);
}

}  // namespace orlix::db::migration
