// The one entry through which a received document changes the local database. The whole change runs in one
// transaction, guarded by what the caller saw before deciding to apply: the entity's link and its dirty
// generation must still be the same, else nothing is written and the answer is LocalStateChanged.
//   auto applied = domain::apply_remote_document(generation, link, std::move(doc), conn, scope, header,
//                                                digest, user_id, std::nullopt, PersonalRecords::Leave);
// A workout is applied holding fitness::pr_repo::PR_MUTATION_LOCK from before the transaction to its end.
// Called on the sync run's thread. Inside the caller's transaction (a pulled page) the change is a savepoint of
// it, undone alone when it fails.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "orlix/core/clock.h"
#include "orlix/db/connection.h"
#include "orlix/db/entities/sync_entity_link.h"
#include "orlix/sync/protocol.h"
#include "sync/domain/entity_links.h"
#include "sync/domain/remote_document.h"

namespace orlix::sync::domain {

// An open conflict closed by the same transaction, with the status text to write ("resolved_remote").
struct ConflictResolution {
  std::int64_t conflict_id = 0;
  std::string status;
};

// Whether a workout's apply rebuilds the account's personal records before it commits.
enum class PersonalRecords {
  Leave,      // the caller rebuilds them later (a pulled page marks them dirty first)
  Recompute,  // rebuilt inside the transaction; a failure rolls the workout back
};

// In order: re-reads the (scope, object id) link and, when there is one, the entity's dirty generation, and
// refuses with LocalStateChanged unless both equal what is expected (both absent, or present and equal; links
// compare by id, both revisions and digest); writes the document by the header's kind (a deletion, or the
// document of that kind; anything else, and the kinds without a document, is UnsupportedKind); with
// PersonalRecords::Recompute rebuilds a workout's personal records (FitnessRecalculation on failure); closes
// `resolution` (InvalidRemoteObject when it is not an open conflict of the scope); commits (releases the
// savepoint). Every failure rolls the whole change back. The link ends at the header's revision as both revisions, with
// `plaintext_digest`, and the object's outbox rows are gone.
DomainResult<void> apply_remote_document(std::optional<std::int64_t> expected_generation,
                                         const std::optional<db::sync_entity_link::Model>& expected_link,
                                         RemoteDocument document, db::Connection& conn,
                                         std::string_view account_scope, const SyncHeader& header,
                                         std::string_view plaintext_digest, std::int64_t user_id,
                                         const std::optional<ConflictResolution>& resolution,
                                         PersonalRecords records, const time::Clock& clock = time::system_clock());

}  // namespace orlix::sync::domain
