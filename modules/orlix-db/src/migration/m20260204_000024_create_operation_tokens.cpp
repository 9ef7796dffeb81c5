// Operation tokens a server deployment issues for cloud operations; the desktop leaves the table empty.
#include "migration/migration_list.h"

namespace orlix::db::migration {
namespace {

constexpr std::string_view kUp = R"sql(
CREATE TABLE IF NOT EXISTS "operation_tokens" (
  "id" varchar(64) NOT NULL PRIMARY KEY,
  "user_id" bigint NOT NULL,
  "operation" varchar(20) NOT NULL,
  "issued_at" timestamp_with_timezone_text NOT NULL,
  "expires_at" timestamp_with_timezone_text NOT NULL,
  "used_at" timestamp_with_timezone_text NULL,
  "revoked_at" timestamp_with_timezone_text NULL
);
CREATE INDEX "idx_op_tokens_user" ON "operation_tokens" ("user_id");
CREATE INDEX "idx_op_tokens_expires" ON "operation_tokens" ("expires_at");
)sql";

}  // namespace

Migration m20260204_000024_create_operation_tokens() {
  return script_migration("m20260204_000024_create_operation_tokens", kUp);
}

}  // namespace orlix::db::migration
