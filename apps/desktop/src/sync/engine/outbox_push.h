// The push of the outbox: due rows become sealed envelopes (sealed once per row and key epoch, when queued or
// at their first push, then resent as stored), go to the service in batches of at most 100 envelopes and
// 24 MiB of ciphertext, and the reply is checked item by item before it is recorded. Accepted rows leave the
// outbox and their links remember the synced revision; refused or failed rows stay with a growing retry delay.
// A request given up because the application ends is no failed attempt: its rows stay as they were.
//   auto pushed = engine::push_outbox(context, root_key, key_epoch);   // pushed->accepted: objects taken
// A conflict is left to the pull, which meets the service's version and decides, and the row retries, unless
// the pull has already gone past that version without taking it: a version sealed under an older key, set
// aside. No pull brings that one again, so the object is queued again on top of it (with a warning), to be
// sent in the same run (queued_again); an object with an open conflict stays the user's.
// A document the receivers' decoder would refuse, or one that cannot be composed, is never sent: its row is
// marked failed "invalid_document" and the push goes on. Such a row is held back, not waiting: it keeps
// neither a rotation's finalization nor a revocation from going ahead, and the run that ends with one says so
// in the runtime status. A database failure ends the push; batches sent before stay recorded. Runs under the
// account's sync lock, on the blocking pool.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "orlix/sync/protocol.h"
#include "orlix/sync/push_response.h"
#include "orlix/sync/root_key.h"
#include "sync/domain/composed_document.h"
#include "sync/domain/entity_links.h"
#include "sync/domain/outbox.h"
#include "sync/engine/own_changes.h"
#include "sync/engine/sync_context.h"

namespace orlix::sync::engine {

// One envelope of a batch and the outbox row it delivers.
struct PreparedPush {
  std::string object_id;
  SyncEnvelope envelope;
  std::int64_t outbox_id = 0;
  std::int64_t revision = 0;
};

// What a batch remembers of each item while its request is out.
struct PendingPush {
  std::string object_id;
  std::int64_t outbox_id = 0;
  std::int64_t revision = 0;
};

inline constexpr std::size_t kMaxPushBatchItems = 100;
inline constexpr std::uint64_t kMaxPushBatchCiphertextBytes = 25'165'824;
inline constexpr std::uint64_t kMaxOutboxRowsPerPush = 500;
using domain::kInvalidDocumentError;

// What a push did: the objects the service accepted (applied or already applied), and the objects queued
// again over a version the pull went past unread, each as a new row due at once.
struct PushCounts {
  std::uint64_t accepted = 0;
  std::uint64_t queued_again = 0;
};

// The envelope of `document` at `revision` over `base_revision` (the link's synced revision), sealed with
// `root_key` at `key_epoch` for this device; nothing when the receivers' decoder would refuse the document.
// Fails only when sealing fails.
EngineResult<std::optional<SyncEnvelope>> seal_document(const SyncContext& context, const RootKey& root_key,
                                                        std::uint32_t key_epoch,
                                                        const domain::ComposedDocument& document,
                                                        std::int64_t base_revision, std::int64_t revision);

// For outbox preparation: seals each queued document as seal_document does, so that the push sends the row
// as stored instead of composing and sealing it again. `context` and `root_key` must outlive it.
domain::DocumentSealer sealer_for_queueing(const SyncContext& context, const RootKey& root_key,
                                           std::uint32_t key_epoch);

// Pushes at most 500 due rows of the context's account, sealed with `root_key` at `key_epoch`; returns what
// it counted. With `own`, the cursors of the accepted objects are added to it once their outcome is recorded.
EngineResult<PushCounts> push_outbox(const SyncContext& context, const RootKey& root_key, std::uint32_t key_epoch,
                                     OwnChanges* own = nullptr);

// How many of the account's outbox rows are held back as documents the receivers would refuse.
EngineResult<std::uint64_t> count_refused_documents(const SyncContext& context);

// Sends one request with `batch` and records its outcome; returns what it counted, and adds the accepted
// objects' cursors to `own` when given. A failed request marks every item failed with the error's code and
// returns that error (one given up because the application ends leaves them as they were, due at the next
// start); an inconsistent reply returns invalid_response and leaves the rows due and prepared.
EngineResult<PushCounts> push_batch(const SyncContext& context, std::vector<PreparedPush> batch,
                                    OwnChanges* own = nullptr);

// invalid_response unless the reply is protocol 1 with a cursor not below 0 and one result per pending item,
// in order, for the same object id, with cursors within the latest cursor (at least 1 for an accepted one).
EngineResult<void> validate_push_response(const PushResponse& response, std::span<const PendingPush> pending);

}  // namespace orlix::sync::engine
