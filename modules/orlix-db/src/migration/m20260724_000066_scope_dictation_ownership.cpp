// Scopes the dictation history to the signed-in account; the hash index serves the repeated-save lookup.
#include "migration/migration_list.h"

namespace orlix::db::migration {
namespace {

constexpr std::string_view kUp = R"sql(
ALTER TABLE dictations ADD COLUMN owner_key TEXT;
CREATE INDEX IF NOT EXISTS idx_dictations_owner_created ON dictations(owner_key, created_at DESC);
CREATE INDEX IF NOT EXISTS idx_dictations_owner_hash_created ON dictations(owner_key, content_hash, created_at DESC);
)sql";

}  // namespace

Migration m20260724_000066_scope_dictation_ownership() {
  return script_migration("m20260724_000066_scope_dictation_ownership", kUp);
}

}  // namespace orlix::db::migration
