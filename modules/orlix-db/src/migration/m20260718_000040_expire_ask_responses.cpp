// Every stored Ask response gets an expiry. SQLite accepts the non-constant default only on an empty table,
// which it always is on the desktop.
#include "migration/migration_list.h"

namespace orlix::db::migration {
namespace {

constexpr std::string_view kUp = R"sql(
ALTER TABLE "ask_requests" ADD COLUMN "expires_at" timestamp_with_timezone_text NOT NULL DEFAULT CURRENT_TIMESTAMP;
)sql";

}  // namespace

Migration m20260718_000040_expire_ask_responses() {
  return script_migration("m20260718_000040_expire_ask_responses", kUp);
}

}  // namespace orlix::db::migration
