// The outbox steps of the push: walking the due rows, preparing a row's envelope once, recording failed
// attempts with their backoff and recording a reply's outcomes.
#include <algorithm>
#include <chrono>
#include <limits>

#include "orlix/core/uuid.h"
#include "orlix/core/white_space.h"
#include "orlix/core/words.h"
#include "orlix/db/repository/sync_local.h"
#include "orlix/db/stored_date_time.h"
#include "orlix/db/transaction.h"
#include "repository/sql.h"
#include "repository/sync_local_support.h"

namespace orlix::db {
namespace {

using sync_local_detail::custom;
using sync_local_detail::not_found;
using sync_local_detail::read_optional;

// A walk along the row ids: through the due-time index SQLite would sort every due row of the account on
// each fetch, which makes one push quadratic in the outbox's length.
constexpr std::string_view kSelectNextDue =
    "SELECT * FROM sync_outbox NOT INDEXED WHERE account_scope = ? AND id > ? AND next_attempt_at <= ? "
    "ORDER BY id LIMIT 1";
// The scope is part of the filter, so an id that belongs to another account reads as not found
// instead of touching that account's row.
constexpr std::string_view kSelectOutboxItem = "SELECT * FROM sync_outbox WHERE account_scope = ? AND id = ? LIMIT 1";
// The digest of an acknowledged revision is the recorded one only while no later revision was recorded.
constexpr std::string_view kRaiseSyncedRevision =
    "UPDATE sync_entity_links SET last_synced_revision = MAX(last_synced_revision, ?1), "
    "synced_plaintext_sha256 = CASE WHEN ?1 <= last_synced_revision THEN synced_plaintext_sha256 "
    "WHEN ?1 = local_revision THEN last_plaintext_sha256 END, updated_at = ?2 "
    "WHERE account_scope = ?3 AND object_id = ?4";
// An acknowledgement covers the older revisions too: for revision 5 the rows of revisions 3, 4 and
// 5 go, while a row of revision 6 stays queued for its own push.
constexpr std::string_view kDeleteAcknowledged =
    "DELETE FROM sync_outbox WHERE account_scope = ? AND object_id = ? AND revision <= ?";

constexpr int kMaxBackoffExponent = 8;
constexpr std::int64_t kSpreadMillis = 1000;

// Turns an absent row into a not-found error, so the methods that change a row by id can treat the
// item as present once the result holds a value.
Result<sync_outbox_item::Model> outbox_item(Connection& conn, std::string_view account_scope, std::int64_t id) {
  auto row = read_optional<sync_outbox_item::Model>(
      sync_outbox_item::kMapping, detail::query_first(conn, kSelectOutboxItem, {std::string(account_scope), id}));
  if (!row) return std::move(row).error();
  if (!*row) return not_found("sync outbox item");
  return std::move(**row);
}

// Drops the model that the mapping's update returns and keeps only success or the error.
Status updated(Result<sync_outbox_item::Model> written) {
  if (!written) return std::move(written).error();
  return ok();
}

// The delay after `attempts` failures: 2, 4, ... 256 s, plus a spread by row id so that rows failed together
// do not all come due at the same instant.
std::chrono::nanoseconds retry_delay(std::int32_t attempts, std::int64_t id) {
  const int exponent = std::clamp<std::int32_t>(attempts, 0, kMaxBackoffExponent);
  // The remainder of a negative id is negative in C++, so a second round brings it into 0 to 999:
  // id 2500 gives 500, id -1 gives 999.
  const std::int64_t spread = ((id % kSpreadMillis) + kSpreadMillis) % kSpreadMillis;
  // For attempts 3 and id 1042 this is 8 s plus 42 ms. The clamp keeps the shift small however
  // high the count climbs.
  return std::chrono::seconds(std::int64_t{1} << exponent) + std::chrono::milliseconds(spread);
}

}  // namespace

// Passing the id of the row returned last moves the walk strictly forward, so a row that is still
// due is not met twice in one walk. An empty optional ends it, and a negative start counts as 0.
Result<std::optional<sync_outbox_item::Model>> LocalSyncRepository::next_due_outbox_item(
    Connection& conn, std::string_view account_scope, std::int64_t after_id) const {
  return read_optional<sync_outbox_item::Model>(
      sync_outbox_item::kMapping,
      detail::query_first(conn, kSelectNextDue,
                          {std::string(account_scope), std::max<std::int64_t>(after_id, 0),
                           format_stored_date_time(clock_->now())}));
}

// Makes the row due at once with no failures on record, and lets store_prepared_envelope accept a
// new envelope for it.
Status LocalSyncRepository::reset_prepared_envelope(Connection& conn, std::string_view account_scope,
                                                    std::int64_t outbox_id) const {
  auto item = outbox_item(conn, account_scope, outbox_id);
  if (!item) return std::move(item).error();
  const time::Timestamp now = clock_->now();
  ChangeSet changes = sync_outbox_item::kMapping.change_set_of(*item);
  // Key and envelope are cleared together, because store_prepared_envelope refuses a different
  // pair while either of them is set.
  changes.set_value("idempotency_key", SqlValue());
  changes.set_value("envelope_json", SqlValue());
  changes.set_value("last_error", SqlValue());
  changes.set("attempts", std::int32_t{0});
  changes.set("next_attempt_at", now);
  changes.set("updated_at", now);
  return updated(sync_outbox_item::kMapping.update(conn, changes));
}

Status LocalSyncRepository::store_prepared_envelope(Connection& conn, std::string_view account_scope,
                                                    std::int64_t outbox_id, std::string_view idempotency_key,
                                                    std::string_view envelope_json) const {
  auto item = outbox_item(conn, account_scope, outbox_id);
  if (!item) return std::move(item).error();
  // Storing the same pair again succeeds without a write, so a repeated preparation leaves
  // updated_at as it was.
  if (item->idempotency_key == idempotency_key && item->envelope_json == envelope_json) return ok();
  if (item->idempotency_key || item->envelope_json) return custom("sync outbox envelope is immutable once prepared");
  ChangeSet changes = sync_outbox_item::kMapping.change_set_of(*item);
  changes.set("idempotency_key", idempotency_key);
  changes.set("envelope_json", envelope_json);
  changes.set("updated_at", clock_->now());
  return updated(sync_outbox_item::kMapping.update(conn, changes));
}

Status LocalSyncRepository::mark_outbox_failed(Connection& conn, std::string_view account_scope,
                                               std::int64_t outbox_id, std::string_view error) const {
  return mark_outbox_failed_on(conn, account_scope, outbox_id, error, clock_->now());
}

// Counts the failure first and derives the delay from the new count: a row at 0 attempts goes to 1
// and waits 2 s plus its spread. The prepared envelope is left alone, so the next attempt can send
// the same one.
Status LocalSyncRepository::mark_outbox_failed_on(Connection& conn, std::string_view account_scope,
                                                  std::int64_t outbox_id, std::string_view error,
                                                  time::Timestamp now) const {
  if (text::is_blank(account_scope) || outbox_id < 1 || text::is_blank(error) ||
      text::count_code_points(error) > sync_local::kMaxOutboxErrorChars) {
    return custom("invalid failed sync revision");
  }
  auto item = outbox_item(conn, account_scope, outbox_id);
  if (!item) return std::move(item).error();
  // The count stays at its maximum instead of overflowing, which would be undefined for a signed
  // integer.
  const std::int32_t attempts =
      item->attempts == std::numeric_limits<std::int32_t>::max() ? item->attempts : item->attempts + 1;
  ChangeSet changes = sync_outbox_item::kMapping.change_set_of(*item);
  changes.set("attempts", attempts);
  changes.set("next_attempt_at", now + retry_delay(attempts, item->id));
  changes.set("last_error", error);
  changes.set("updated_at", now);
  return updated(sync_outbox_item::kMapping.update(conn, changes));
}

// Applies the whole batch in one transaction. An error in any outcome returns before the commit,
// so outcomes handled earlier in the loop are not committed on their own.
Status LocalSyncRepository::apply_push_outcomes(Connection& conn, std::string_view account_scope,
                                                std::span<const PushOutcome> outcomes) const {
  if (text::is_blank(account_scope) || outcomes.size() > sync_local::kMaxPushOutcomes) {
    return custom("invalid sync outbox batch");
  }
  auto tx = Transaction::begin(conn);
  if (!tx) return std::move(tx).error();
  // Read once, so every row of the batch is stamped with, and backs off from, the same instant.
  const time::Timestamp now = clock_->now();
  const std::string scope(account_scope);
  for (const PushOutcome& outcome : outcomes) {
    if (const auto* failed = std::get_if<FailedPush>(&outcome)) {
      // A failed outcome whose outbox row is gone ends the batch with an error, whereas an
      // acknowledgement that matches no row passes, since only execute's error is checked below.
      if (auto marked = mark_outbox_failed_on(conn, account_scope, failed->outbox_id, failed->error, now); !marked) {
        return marked;
      }
      continue;
    }
    const auto& acknowledged = std::get<AcknowledgedPush>(outcome);
    if (acknowledged.revision < 1 || !uuid::is_uuid_text(acknowledged.object_id)) {
      return custom("invalid acknowledged sync revision");
    }
    // With last_synced_revision 3 and local_revision 6, acknowledging 4 raises the synced revision
    // to 4 and sets the synced digest to NULL, as the CASE has no ELSE. Acknowledging 6 copies the
    // last plaintext digest, and acknowledging 2 changes neither.
    auto raised = detail::execute(conn, kRaiseSyncedRevision,
                                  {acknowledged.revision, format_stored_date_time(now), scope, acknowledged.object_id});
    if (!raised) return std::move(raised).error();
    auto removed = detail::execute(conn, kDeleteAcknowledged, {scope, acknowledged.object_id, acknowledged.revision});
    if (!removed) return std::move(removed).error();
  }
  return tx->commit();
}

}  // namespace orlix::db
