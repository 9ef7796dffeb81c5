// Finds the owner's notes whose processing a quit cut short without reading every note of the owner: the start
// looks them up by owner and unfinished state, which only a handful of notes are ever in. Matching both terms,
// the index wins over the owner's index (which would read all the owner's notes and sort them), and as it holds
// only unfinished notes it costs nothing to keep for the rest.
#include "migration/migration_list.h"

namespace orlix::db::migration {
namespace {

constexpr std::string_view kUp = R"sql(
CREATE INDEX IF NOT EXISTS "idx_notes_unfinished_processing" ON "notes" ("owner_key", "processing_status")
  WHERE processing_status IN ('pending', 'processing');
)sql";

}  // namespace

Migration m20261227_000071_index_unfinished_enrichments() {
  return script_migration("m20261227_000071_index_unfinished_enrichments", kUp);
}

}  // namespace orlix::db::migration
