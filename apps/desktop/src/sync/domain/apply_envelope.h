// The inbound end of the encrypted sync: one pulled page of envelopes becomes changes of the local tables.
// Every envelope is checked, opened and decoded before anything is written, so one that fails rejects the
// whole page and the caller's cursor cannot move past it. The records are then applied in dependency order
// (projects, notes, tasks, exercises, workouts; by cursor within a kind): a revision already synced is
// skipped, an object changed here too in a different way becomes an open conflict (unless the local change
// already builds on the received revision: it keeps its document and is queued again on top of it), anything
// else goes through apply_remote_document. Each record is a savepoint of its own: one the local store refuses
// under a rule of its schema (SQLite's constraint failures) is undone alone and kept as the object's open
// conflict, with the stable code "remote_change_refused" in the log, so the rest of the page is applied and the
// cursor can move on.
// An envelope sealed under a key epoch before the run's that the run's key does not open is a leftover no key
// of this device will ever open (the last sent version of a document its device held back when a rotation was
// finalised): it is set aside with a warning naming its kind and object, counted, and the page goes on. After
// the page's records, a device that holds a version of that object at least as far sends it again under its
// key on top of the leftover: a local change of its own, or, with nothing unsent, the leftover's own revision
// synced here. The object then reaches every device of the current key, and a local change never waits for
// good on a conflict nobody can open. An object with an open conflict is left to the user.
//   auto outcome = domain::apply_remote_envelope(conn, scope, user_id, page.changes, root_key, epoch, false);
// Calls for one account do not overlap (the sync run holds the account's lock). Never talks to the network.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "orlix/core/clock.h"
#include "orlix/db/connection.h"
#include "orlix/sync/pull_response.h"
#include "orlix/sync/root_key.h"
#include "sync/domain/entity_links.h"

namespace orlix::sync::domain {

// The code a received change the local store refused is known by.
inline constexpr std::string_view kRemoteChangeRefusedCode = "remote_change_refused";

struct RemoteApplyOutcome {
  std::uint64_t applied = 0;       // documents apply_remote_document accepted (saturating)
  std::uint64_t conflicts = 0;     // objects whose conflict was recorded or kept (saturating)
  std::uint64_t refused = 0;       // records the store refused, kept as open conflicts (saturating)
  std::uint64_t queued_again = 0;  // objects queued again on top of a received or set-aside revision (saturating)
  std::uint64_t set_aside = 0;     // envelopes sealed under an older key that it does not open (saturating)
  bool fitness_changed = false;    // a workout was applied
};

// The order in which received records are applied, referenced objects first (a task names its project and
// note, a set its exercise): 0 project, 1 note, 2 task, 3 exercise, 4 workout, 5 every other kind.
std::size_t apply_rank(SyncObjectKind kind);

// Called after a record's local state was read and before it is applied; lets tests change the local
// state in between, as a concurrent edit would.
using BeforeApplyHook = std::function<void(const SyncHeader&)>;

// Whether one received change would open, or be set aside, under `root_key` at the run's `key_epoch`: the
// checks of the page's first step (cursor, header, payload forms, decryption and decoding) without writing
// anything. The errors are apply_remote_envelope's first ones.
DomainResult<void> check_envelope(const CursorEnvelope& change, const RootKey& root_key, std::uint32_t key_epoch);

// `key_epoch` is the epoch the run's `root_key` belongs to. Errors: RejectedEnvelope for a cursor below 1, a
// header that fails its checks (schema version 1, kinds with a document, revisions, key epoch, UUIDs), a
// payload of the wrong text forms, or one that does not open and is not sealed under an older epoch;
// the decoder's error for a plaintext that is not a valid document; then, stopping at the record where it
// happens with the records before it kept: InvalidRemoteObject for a revision beyond the signed 64-bit range
// or a local link of another kind; Database (but for a constraint failure, which becomes the record's
// conflict); LocalStateChanged; the appliers' errors. Inside the caller's transaction (a pulled page) the
// records kept are part of it; outside one each record commits on its own. A page holding a workout first
// sets the mark "fitness_derivations_dirty_v1" to "true"; with `rebuild_now`, which needs to be outside a
// transaction, personal records are rebuilt at the end when a workout was applied (fitness_derivations.h).
// `user_id` is the account's local user. `own_device_id` is this device's sync id: a revision it sealed itself
// and never saw acknowledged is rebased on rather than taken for a conflict (builds_on_remote); empty, only
// the content last synced is recognised.
DomainResult<RemoteApplyOutcome> apply_remote_envelope(db::Connection& conn, std::string_view account_scope,
                                                       std::int64_t user_id, std::span<const CursorEnvelope> page,
                                                       const RootKey& root_key, std::uint32_t key_epoch,
                                                       bool rebuild_now, const BeforeApplyHook& before_apply = {},
                                                       const time::Clock& clock = time::system_clock(),
                                                       std::string_view own_device_id = {});

}  // namespace orlix::sync::domain
