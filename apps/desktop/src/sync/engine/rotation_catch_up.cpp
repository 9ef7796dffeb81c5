#include "sync/engine/rotation_catch_up.h"

#include "sync/engine/key_rotation.h"
#include "sync/engine/root_keys.h"
#include "sync/engine/saturating_count.h"

namespace orlix::sync::engine {
namespace {

void add_pull(PullSummary& total, const PullSummary& more) {
  total.pulled = saturating_add(total.pulled, more.pulled);
  total.conflicts = saturating_add(total.conflicts, more.conflicts);
  total.refused = saturating_add(total.refused, more.refused);
  total.queued_again = saturating_add(total.queued_again, more.queued_again);
  total.set_aside = saturating_add(total.set_aside, more.set_aside);
  total.fitness_changed = total.fitness_changed || more.fitness_changed;
  total.caught_up = more.caught_up;
}

// The root key while it is still the key of the epoch before the rotation: the staged key of the recorded
// rotation is there and the root key is not it (a promotion cut off after writing the root key leaves both).
EngineResult<std::optional<RootKey>> key_before_rotation(const SyncContext& context,
                                                         const SyncStatusResponse& status) {
  auto record = read_rotation_record(*context.db, context.account_scope);
  if (!record) return record.error();
  if (!record->names_rotation_key() || *record->request_epoch != status.key_epoch) return std::optional<RootKey>();
  auto staged = load_staged_rotation_key(*context.db, context.credentials, context.account_scope);
  if (!staged) return staged.error();
  if (!*staged) return std::optional<RootKey>();
  auto current = load_root_key(context.credentials, context.account_scope);
  if (!current || !*current) return current;
  auto adopted = key_has_commitment(**current, status.key_epoch, record->key_commitment);
  if (!adopted) return adopted.error();
  if (*adopted) return std::optional<RootKey>();
  return current;
}

}  // namespace

EngineResult<PullSummary> catch_up_before_key_adoption(const SyncContext& context, const SyncStatusResponse& status) {
  PullSummary total;
  if (!status.rotation_owned_by_device) return total;
  auto old_key = key_before_rotation(context, status);
  if (!old_key) return old_key.error();
  if (!*old_key) return total;
  // A recorded rotation's epoch is at least 2, and the service moves a realm one epoch per revocation.
  const std::uint32_t old_epoch = status.key_epoch - 1;
  do {
    auto cursor = read_pull_cursor(context);
    if (!cursor) return cursor.error();
    auto pulled = pull_pages_after(context, **old_key, *cursor, old_epoch);
    if (!pulled) return pulled.error();
    add_pull(total, *pulled);
  } while (!total.caught_up);
  return total;
}

}  // namespace orlix::sync::engine
