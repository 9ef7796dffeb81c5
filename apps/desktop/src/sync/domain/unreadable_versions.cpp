/*
 * Decides from the object's link and its unsent changes whether this device should send its
 * version over an unreadable one, and leaves the queueing to the repository.
 */
#include "sync/domain/unreadable_versions.h"

#include <utility>

#include "orlix/db/repository/sync_local.h"
#include "orlix/json/convert.h"
#include "sync/domain/domain_failures.h"

namespace orlix::sync::domain {

DomainResult<bool> queue_over_unreadable_version(db::Connection& conn, std::string_view account_scope,
                                                 std::string_view object_id, SyncObjectKind kind,
                                                 std::int64_t revision, const time::Clock& clock) {
  const db::LocalSyncRepository repository(clock);
  auto link = repository.find_link_by_object_id(conn, account_scope, object_id);
  if (!link) return database(std::move(link).error());
  if (!*link || (*link)->kind != json::enum_name(kind)) return false;
  const db::sync_entity_link::Model& known = **link;
  auto generation = repository.dirty_generation(conn, account_scope, known.kind, known.local_id);
  if (!generation) return database(std::move(generation).error());
  // Either sign is enough to count as unsent: a local revision past the synced one, or a dirty
  // generation for the row.
  const bool local_change = known.local_revision > known.last_synced_revision || generation->has_value();
  // With last synced revision 5, an unsent change goes over 6 or 7 but not over 5, which it
  // already builds on. With nothing unsent only 5 qualifies.
  const bool goes_over_it = local_change ? revision > known.last_synced_revision
                                         : revision == known.last_synced_revision;
  if (!goes_over_it) return false;
  auto queued = repository.queue_over_unreadable_revision(conn, known, revision);
  if (!queued) return database(std::move(queued).error());
  // An empty result means the repository queued nothing, which is reported as false and not as an
  // error.
  return queued->has_value();
}

}  // namespace orlix::sync::domain
