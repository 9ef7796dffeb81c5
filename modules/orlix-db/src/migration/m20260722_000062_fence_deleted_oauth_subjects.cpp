// A hash of an account's sign-in subject, unique where present.
#include "migration/migration_list.h"

namespace orlix::db::migration {
namespace {

constexpr std::string_view kUp = R"sql(
ALTER TABLE "users" ADD COLUMN "oauth_subject_hash" varchar(64) NULL;
CREATE UNIQUE INDEX "idx_users_oauth_subject_hash_unique" ON "users" ("oauth_subject_hash");
)sql";

}  // namespace

Migration m20260722_000062_fence_deleted_oauth_subjects() {
  return script_migration("m20260722_000062_fence_deleted_oauth_subjects", kUp);
}

}  // namespace orlix::db::migration
