// An idempotency key per operation token, indexed but not yet unique.
#include "migration/migration_list.h"

namespace orlix::db::migration {
namespace {

constexpr std::string_view kUp = R"sql(
ALTER TABLE "operation_tokens" ADD COLUMN "idempotency_key" varchar(64) NULL;
CREATE INDEX "idx_operation_tokens_idempotency_key" ON "operation_tokens" ("idempotency_key");
)sql";

}  // namespace

Migration m20260206_000005_add_idempotency_key() {
  return script_migration("m20260206_000005_add_idempotency_key", kUp);
}

}  // namespace orlix::db::migration
