// Keeps the digest of the document each link last synced apart from the one it last recorded: a received
// revision that only repeats the synced content (a key rotation's re-seal) is then no conflict with a local
// edit made meanwhile. Where both revisions agree the recorded digest is the synced one; elsewhere it is not
// known.
#include "migration/migration_list.h"

namespace orlix::db::migration {
namespace {

constexpr std::string_view kUp = R"sql(
ALTER TABLE "sync_entity_links" ADD COLUMN "synced_plaintext_sha256" varchar(64) NULL;
UPDATE "sync_entity_links" SET "synced_plaintext_sha256" = "last_plaintext_sha256"
  WHERE "local_revision" = "last_synced_revision";
)sql";

}  // namespace

Migration m20261228_000076_keep_synced_document_digest() {
  return script_migration("m20261228_000076_keep_synced_document_digest", kUp);
}

}  // namespace orlix::db::migration
