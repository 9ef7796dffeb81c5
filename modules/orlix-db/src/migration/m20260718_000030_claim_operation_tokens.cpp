// A claim time per operation token, beside its use and revocation times.
#include "migration/migration_list.h"

namespace orlix::db::migration {
namespace {

constexpr std::string_view kUp = R"sql(
ALTER TABLE "operation_tokens" ADD COLUMN "claimed_at" timestamp_with_timezone_text NULL;
)sql";

}  // namespace

Migration m20260718_000030_claim_operation_tokens() {
  return script_migration("m20260718_000030_claim_operation_tokens", kUp);
}

}  // namespace orlix::db::migration
