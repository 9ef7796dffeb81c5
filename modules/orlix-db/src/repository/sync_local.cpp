/*
 * Keeps the local sync bookkeeping of an account scope: state values, links between local entities
 * and sync objects, a journal of edited entities, an outbox of revisions to send, and conflicts.
 * Recording a new digest raises the link's revision where needed and queues an outbox row in one
 * transaction; recording a synced revision updates the link and drops the object's queued rows.
 * Rebasing and recording a conflict refuse to go on when the link's revision is not the one the
 * caller saw. Some helpers write without a transaction of their own and rely on the caller's.
 */
#include "orlix/db/repository/sync_local.h"

#include <sqlite3.h>

#include <algorithm>
#include <limits>

#include "orlix/core/uuid.h"
#include "orlix/core/white_space.h"
#include "orlix/db/bound_query.h"
#include "orlix/db/entities/sync_outbox_item.h"
#include "orlix/db/stored_date_time.h"
#include "orlix/db/transaction.h"
#include "repository/sql.h"
#include "repository/sync_local_support.h"

namespace orlix::db {
namespace {

using sync_local_detail::custom;
using sync_local_detail::not_found;
using sync_local_detail::read_optional;

// The code compares with this before adding 1 to a revision, because going past it would overflow
// a signed 64-bit integer.
constexpr std::int64_t kMaxRevision = std::numeric_limits<std::int64_t>::max();
// A SHA-256 digest is 32 bytes, which makes 64 characters in hex.
constexpr std::size_t kDigestLength = 64;

constexpr std::string_view kSelectLinkByLocalId =
    "SELECT * FROM sync_entity_links WHERE account_scope = ? AND kind = ? AND local_id = ? LIMIT 1";
// Looks across kinds; the variant below also demands a kind, so an object stored under another
// kind counts as not found there.
constexpr std::string_view kSelectLinkByObjectId =
    "SELECT * FROM sync_entity_links WHERE account_scope = ? AND object_id = ? LIMIT 1";
constexpr std::string_view kSelectLinkByObjectIdAndKind =
    "SELECT * FROM sync_entity_links WHERE account_scope = ? AND object_id = ? AND kind = ? LIMIT 1";
constexpr std::string_view kDeleteLink = "DELETE FROM sync_entity_links WHERE id = ?";
// Along the row ids, so that each page starts where the last one ended instead of sorting the kind's links.
constexpr std::string_view kSelectLinksOfKind =
    "SELECT * FROM sync_entity_links NOT INDEXED WHERE account_scope = ? AND kind = ? AND id > ? ORDER BY id "
    "LIMIT ?";
constexpr std::string_view kSelectState =
    "SELECT * FROM sync_local_state WHERE account_scope = ? AND state_key = ? LIMIT 1";

// Sorting happens before the LIMIT, so a page fills with projects first, then notes, tasks,
// exercises and workouts, with other kinds last. While projects alone fill the page, the later
// kinds do not appear in it.
constexpr std::string_view kListDirty =
    "SELECT account_scope, kind, local_id, generation FROM sync_dirty_entities WHERE account_scope = ? "
    "ORDER BY CASE kind WHEN 'project' THEN 1 WHEN 'note' THEN 2 WHEN 'task' THEN 3 WHEN 'exercise' THEN 4 "
    "WHEN 'workout' THEN 5 ELSE 6 END, local_id LIMIT ?";
constexpr std::string_view kDirtyGeneration =
    "SELECT generation FROM sync_dirty_entities WHERE account_scope = ? AND kind = ? AND local_id = ?";
// The generation in the condition protects an edit made in the meantime. If an entity was read at
// generation 1 and edited again, its row now holds 2, and a delete asking for 1 removes nothing.
constexpr std::string_view kClearDirty =
    "DELETE FROM sync_dirty_entities WHERE account_scope = ? AND kind = ? AND local_id = ? AND generation = ?";

// Unlike the statement above, this removes the entry at whatever generation it has, including
// edits the caller has not seen.
constexpr std::string_view kForgetDirty =
    "DELETE FROM sync_dirty_entities WHERE account_scope = ? AND kind = ? AND local_id = ?";
// The first edit stores generation 1 and each further edit of the same entity adds 1, so a second
// edit does not make a second row.
constexpr std::string_view kMarkDirty =
    "INSERT INTO sync_dirty_entities(account_scope, kind, local_id, generation) VALUES (?, ?, ?, 1) "
    "ON CONFLICT(account_scope, kind, local_id) DO UPDATE SET generation = sync_dirty_entities.generation + 1";

constexpr std::string_view kCountOutbox = "SELECT COUNT(*) AS count FROM sync_outbox WHERE account_scope = ?";
// Queued rows, and the journal rows of entities not queued already (a queued entity edited again is one
// change waiting, not two).
constexpr std::string_view kCountUnsent =
    "SELECT (SELECT COUNT(*) FROM sync_outbox WHERE account_scope = ?1) + "
    "(SELECT COUNT(*) FROM sync_dirty_entities d WHERE d.account_scope = ?1 AND NOT EXISTS ("
    "SELECT 1 FROM sync_entity_links l JOIN sync_outbox o ON o.account_scope = l.account_scope AND "
    "o.object_id = l.object_id WHERE l.account_scope = d.account_scope AND l.kind = d.kind AND "
    "l.local_id = d.local_id)) AS count";
// Only rows at or above the link's current revision count. With the link at revision 4, a failed
// row at 3 is out of date and left out, while one at 4 is counted. A row whose object has no link
// is left out by the join.
constexpr std::string_view kCountOutboxFailedWith =
    "SELECT COUNT(*) AS count FROM sync_outbox o JOIN sync_entity_links l "
    "ON l.account_scope = o.account_scope AND l.object_id = o.object_id "
    "WHERE o.account_scope = ? AND o.last_error = ? AND o.revision >= l.local_revision";
constexpr std::string_view kDeleteOutboxItem = "DELETE FROM sync_outbox WHERE id = ?";
// Dropping the key and the envelope puts each row back in the unprepared state, and it becomes due
// at the given time. The revisions stay as they are.
constexpr std::string_view kResetOutbox =
    "UPDATE sync_outbox SET idempotency_key = NULL, envelope_json = NULL, attempts = 0, next_attempt_at = ?, "
    "last_error = NULL, updated_at = ? WHERE account_scope = ?";
constexpr std::string_view kDeleteOutboxOfObject = "DELETE FROM sync_outbox WHERE account_scope = ? AND object_id = ?";
// The two revision conditions make the write take effect only while the link is still as the
// caller saw it. synced_plaintext_sha256 is left alone.
constexpr std::string_view kRecordOwnDigest =
    "UPDATE sync_entity_links SET last_plaintext_sha256 = ?, updated_at = ? "
    "WHERE id = ? AND local_revision = ? AND last_synced_revision = ?";

// The key-change statements cover the five journal kinds only; links of sub-object kinds keep their revisions
// and outbox rows.
constexpr std::string_view kRotationStats =
    "SELECT COUNT(*) AS count, MAX(MAX(local_revision, last_synced_revision)) AS max_revision "
    "FROM sync_entity_links WHERE account_scope = ? AND kind IN ('project','note','task','exercise','workout')";
// The scope is bound twice, once for the outbox and once for the inner select on the links.
constexpr std::string_view kDeleteRotatedOutbox =
    "DELETE FROM sync_outbox WHERE account_scope = ? AND object_id IN (SELECT object_id FROM sync_entity_links "
    "WHERE account_scope = ? AND kind IN ('project','note','task','exercise','workout'))";
// Starts from the higher of the two revisions, so the new one is above both. A link at local 3 and
// synced 5 moves to 6. last_synced_revision is not touched.
constexpr std::string_view kRaiseRotatedLinks =
    "UPDATE sync_entity_links SET local_revision = MAX(local_revision, last_synced_revision) + 1, updated_at = ? "
    "WHERE account_scope = ? AND kind IN ('project','note','task','exercise','workout')";
// Copies local_revision as it is stored at that moment, so it must run after the links are raised.
// The new rows have no key or envelope and no attempts yet.
constexpr std::string_view kEnqueueRotatedLinks =
    "INSERT INTO sync_outbox (account_scope, object_id, kind, revision, idempotency_key, envelope_json, attempts, "
    "next_attempt_at, last_error, created_at, updated_at) "
    "SELECT account_scope, object_id, kind, local_revision, NULL, NULL, 0, ?, NULL, ?, ? FROM sync_entity_links "
    "WHERE account_scope = ? AND kind IN ('project','note','task','exercise','workout')";

// If an object had several open conflicts, the one with the lowest id would be taken.
constexpr std::string_view kSelectOpenConflictOfObject =
    "SELECT * FROM sync_conflicts WHERE account_scope = ? AND object_id = ? AND status = 'open' ORDER BY id LIMIT 1";
constexpr std::string_view kSelectOpenConflict =
    "SELECT * FROM sync_conflicts WHERE account_scope = ? AND status = 'open' AND id = ? LIMIT 1";
// The two document columns are left out of the listing; get_open_conflict reads the whole row.
constexpr std::string_view kListOpenConflicts =
    "SELECT id, object_id, kind, local_revision, remote_revision, remote_header_json, created_at "
    "FROM sync_conflicts WHERE account_scope = ? AND status = 'open' ORDER BY created_at DESC LIMIT ?";
constexpr std::string_view kCountOpenConflicts =
    "SELECT COUNT(*) AS count FROM sync_conflicts WHERE account_scope = ? AND status = 'open'";

// clear_account_scope deletes in this order; the journal is not among them.
constexpr std::string_view kClearScope[] = {
    "DELETE FROM sync_conflicts WHERE account_scope = ?",
    "DELETE FROM sync_outbox WHERE account_scope = ?",
    "DELETE FROM sync_entity_links WHERE account_scope = ?",
    "DELETE FROM sync_unresolved_references WHERE account_scope = ?",
    "DELETE FROM sync_replaced_assets WHERE account_scope = ?",
    "DELETE FROM sync_local_state WHERE account_scope = ?",
};

// Accepts upper and lower case digits. Digests are later compared as plain text, so a caller that
// changes the case of the same digest makes it look like new content.
bool is_hex_digest(std::string_view digest) {
  return digest.size() == kDigestLength && std::all_of(digest.begin(), digest.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
         });
}

// A COUNT(*) read as unsigned; it is never negative.
Result<std::uint64_t> count(Connection& conn, std::string_view sql, const std::vector<SqlValue>& params) {
  // The statement must name its result column count, because that is the name read below.
  auto row = detail::query_first(conn, sql, params);
  if (!row) return std::move(row).error();
  if (!*row) return std::uint64_t{0};
  auto n = read_field<std::int64_t>(**row, {}, "count");
  if (!n) return std::move(n).error();
  return static_cast<std::uint64_t>(std::max<std::int64_t>(*n, 0));
}

}  // namespace

// Each column is required, and the first one that does not read decides the error. The prefix is
// passed on to the field reader with each column name.
Result<DirtySyncEntity> DirtySyncEntity::read(const Row& row, std::string_view prefix) {
  DirtySyncEntity out;
  auto scope = read_field<std::string>(row, prefix, "account_scope");
  if (!scope) return std::move(scope).error();
  auto kind = read_field<std::string>(row, prefix, "kind");
  if (!kind) return std::move(kind).error();
  auto local_id = read_field<std::int64_t>(row, prefix, "local_id");
  if (!local_id) return std::move(local_id).error();
  auto generation = read_field<std::int64_t>(row, prefix, "generation");
  if (!generation) return std::move(generation).error();
  return DirtySyncEntity{std::move(*scope), std::move(*kind), *local_id, *generation};
}

// Reads the same columns kListOpenConflicts selects; a column dropped from that statement would
// make this read fail.
Result<OpenSyncConflictSummary> OpenSyncConflictSummary::read(const Row& row, std::string_view prefix) {
  OpenSyncConflictSummary out;
  auto id = read_field<std::int64_t>(row, prefix, "id");
  if (!id) return std::move(id).error();
  auto object_id = read_field<std::string>(row, prefix, "object_id");
  if (!object_id) return std::move(object_id).error();
  auto kind = read_field<std::string>(row, prefix, "kind");
  if (!kind) return std::move(kind).error();
  auto local_revision = read_field<std::int64_t>(row, prefix, "local_revision");
  if (!local_revision) return std::move(local_revision).error();
  auto remote_revision = read_field<std::int64_t>(row, prefix, "remote_revision");
  if (!remote_revision) return std::move(remote_revision).error();
  auto header = read_field<std::string>(row, prefix, "remote_header_json");
  if (!header) return std::move(header).error();
  auto created_at = read_field<time::Timestamp>(row, prefix, "created_at");
  if (!created_at) return std::move(created_at).error();
  return OpenSyncConflictSummary{
      *id, std::move(*object_id), std::move(*kind), *local_revision, *remote_revision, std::move(*header), *created_at};
}

Result<RotationStats> RotationStats::read(const Row& row, std::string_view prefix) {
  auto n = read_field<std::int64_t>(row, prefix, "count");
  if (!n) return std::move(n).error();
  // MAX over no rows is NULL, so a scope without links of these kinds gives a count of 0 and no
  // maximum.
  auto max_revision = read_field<std::optional<std::int64_t>>(row, prefix, "max_revision");
  if (!max_revision) return std::move(max_revision).error();
  return RotationStats{*n, *max_revision};
}

// ---- State

Result<std::optional<std::string>> LocalSyncRepository::get_state(Connection& conn, std::string_view account_scope,
                                                                  std::string_view state_key) const {
  auto row = read_optional<sync_local_state::Model>(
      sync_local_state::kMapping,
      detail::query_first(conn, kSelectState, {std::string(account_scope), std::string(state_key)}));
  if (!row) return std::move(row).error();
  // An absent key gives nullopt, which callers can tell from a key stored with an empty value.
  if (!*row) return std::optional<std::string>();
  return std::optional<std::string>(std::move((*row)->state_value));
}

Status LocalSyncRepository::set_state(Connection& conn, std::string_view account_scope, std::string_view state_key,
                                      std::string_view state_value) const {
  const SyncStateEntry entry{std::string(state_key), std::string(state_value)};
  // The single entry is viewed as a span of one, so it passes the same check as a batch in
  // set_states.
  if (auto valid = sync_local::validate_state_entries(account_scope, {&entry, 1}); !valid) return valid;
  auto stored = set_state_on(conn, account_scope, state_key, state_value, clock_->now());
  if (!stored) return std::move(stored).error();
  return ok();
}

Status LocalSyncRepository::set_states(Connection& conn, std::string_view account_scope,
                                       std::span<const SyncStateEntry> entries) const {
  if (auto valid = sync_local::validate_state_entries(account_scope, entries); !valid) return valid;
  // The entries were checked as a whole before this point. From here they are stored together: a
  // failing entry returns before the commit, so the earlier ones are not committed either.
  auto tx = Transaction::begin(conn);
  if (!tx) return std::move(tx).error();
  const time::Timestamp now = clock_->now();
  for (const SyncStateEntry& entry : entries) {
    auto stored = set_state_on(conn, account_scope, entry.key, entry.value, now);
    if (!stored) return std::move(stored).error();
  }
  return tx->commit();
}

// Looks up the key and then updates its row or inserts a new one. It does not check the entry
// itself; the methods here that call it validate first. Callers pass the time, so that several
// entries of one batch carry the same updated_at.
Result<sync_local_state::Model> LocalSyncRepository::set_state_on(Connection& conn, std::string_view account_scope,
                                                                  std::string_view state_key,
                                                                  std::string_view state_value,
                                                                  time::Timestamp at) const {
  auto existing = read_optional<sync_local_state::Model>(
      sync_local_state::kMapping,
      detail::query_first(conn, kSelectState, {std::string(account_scope), std::string(state_key)}));
  if (!existing) return std::move(existing).error();
  if (*existing) {
    ChangeSet changes = sync_local_state::kMapping.change_set_of(**existing);
    changes.set("state_value", state_value);
    changes.set("updated_at", at);
    return sync_local_state::kMapping.update(conn, changes);
  }
  ChangeSet changes = sync_local_state::kMapping.new_change_set();
  changes.set("account_scope", account_scope);
  changes.set("state_key", state_key);
  changes.set("state_value", state_value);
  changes.set("updated_at", at);
  return sync_local_state::kMapping.insert(conn, changes);
}

// ---- Entity links and local revisions

Result<std::optional<sync_entity_link::Model>> LocalSyncRepository::find_link_by_local_id(
    Connection& conn, std::string_view account_scope, std::string_view kind, std::int64_t local_id) const {
  return read_optional<sync_entity_link::Model>(
      sync_entity_link::kMapping,
      detail::query_first(conn, kSelectLinkByLocalId, {std::string(account_scope), std::string(kind), local_id}));
}

// The kind is not part of this search; a caller that depends on it has to check the link's kind or
// use the lookup below.
Result<std::optional<sync_entity_link::Model>> LocalSyncRepository::find_link_by_object_id(
    Connection& conn, std::string_view account_scope, std::string_view object_id) const {
  return read_optional<sync_entity_link::Model>(
      sync_entity_link::kMapping,
      detail::query_first(conn, kSelectLinkByObjectId, {std::string(account_scope), std::string(object_id)}));
}

Result<std::optional<sync_entity_link::Model>> LocalSyncRepository::find_link_by_object_id_and_kind(
    Connection& conn, std::string_view account_scope, std::string_view object_id, std::string_view kind) const {
  return read_optional<sync_entity_link::Model>(
      sync_entity_link::kMapping,
      detail::query_first(conn, kSelectLinkByObjectIdAndKind,
                          {std::string(account_scope), std::string(object_id), std::string(kind)}));
}

// Removes the links of the given local ids except those whose object id is in kept_object_ids. The
// links are read first and deleted one by one, since the exception is decided per link. The result
// counts deleted links, not the kept ones. No transaction is opened here, so after a failure
// halfway the earlier deletes stand or fall with the caller's transaction.
Result<std::uint64_t> LocalSyncRepository::delete_links_of_local_ids_on(
    Connection& conn, std::string_view account_scope, std::string_view kind, std::span<const std::int64_t> local_ids,
    const std::set<std::string>& kept_object_ids) const {
  if (local_ids.empty()) return std::uint64_t{0};
  std::vector<SqlValue> params{std::string(account_scope), std::string(kind)};
  for (std::int64_t id : local_ids) params.emplace_back(id);
  // The text grows by placeholders only; the ids themselves are bound. Each id uses one parameter
  // on top of the two for scope and kind, so a very long list can reach SQLite's limit on
  // parameters.
  const std::string sql = "SELECT * FROM sync_entity_links WHERE account_scope = ? AND kind = ? AND local_id IN (" +
                          sql_placeholders(local_ids.size()) + ")";
  auto rows = detail::query_all(conn, sql, params);
  if (!rows) return std::move(rows).error();
  std::uint64_t deleted = 0;
  for (const Row& row : *rows) {
    auto link = sync_entity_link::kMapping.read(row);
    if (!link) return std::move(link).error();
    if (kept_object_ids.contains(link->object_id)) continue;
    auto removed = detail::execute(conn, kDeleteLink, {link->id});
    if (!removed) return std::move(removed).error();
    deleted += static_cast<std::uint64_t>(*removed);
  }
  return deleted;
}

// Reads the links in pages by row id. The caller passes the id of the last link it got as the next
// after_id, and the strict comparison keeps that link from coming back. Links removed between two
// pages do not shift the later ones, as they would with an offset.
Result<std::vector<sync_entity_link::Model>> LocalSyncRepository::list_links_of_kind(Connection& conn,
                                                                                     std::string_view account_scope,
                                                                                     std::string_view kind,
                                                                                     std::int64_t after_id,
                                                                                     std::int64_t limit) const {
  auto rows = detail::query_all(conn, kSelectLinksOfKind,
                                {std::string(account_scope), std::string(kind), after_id, limit});
  if (!rows) return std::move(rows).error();
  std::vector<sync_entity_link::Model> links;
  links.reserve(rows->size());
  for (const Row& row : *rows) {
    auto link = sync_entity_link::kMapping.read(row);
    if (!link) return std::move(link).error();
    links.push_back(std::move(*link));
  }
  return links;
}

// Writes the link as fully synced at the given revision, creating it when existing is empty. For
// an existing link the scope, kind and object id are not written, but the passed scope and object
// id still choose which outbox rows are removed, so they must be the link's own. The link and the
// outbox are written in separate statements without a transaction here.
Status LocalSyncRepository::record_synced_link_on(Connection& conn,
                                                  const std::optional<sync_entity_link::Model>& existing,
                                                  std::string_view account_scope, std::string_view kind,
                                                  std::int64_t local_id, std::string_view object_id,
                                                  std::int64_t revision, std::string_view plaintext_sha256) const {
  const time::Timestamp now = clock_->now();
  ChangeSet changes =
      existing ? sync_entity_link::kMapping.change_set_of(*existing) : sync_entity_link::kMapping.new_change_set();
  // These four values are fixed when the link is created and are not rewritten by later syncs.
  if (!existing) {
    changes.set("account_scope", account_scope);
    changes.set("kind", kind);
    changes.set("object_id", object_id);
    changes.set("created_at", now);
  }
  changes.set("local_id", local_id);
  // Setting both revisions to the same number marks the link as having no newer local revision.
  // record_own_digest only writes to links in that state.
  changes.set("local_revision", revision);
  changes.set("last_synced_revision", revision);
  // The last recorded content and the last synced content are the same here, so a later
  // record_local_revision with this digest finds nothing to send.
  changes.set("last_plaintext_sha256", plaintext_sha256);
  changes.set("synced_plaintext_sha256", plaintext_sha256);
  changes.set("updated_at", now);
  // Nothing of the link is read back: the caller holds what it wrote.
  if (existing) {
    if (Status written = sync_entity_link::kMapping.update_only(conn, changes); !written) return written;
  } else if (auto written = sync_entity_link::kMapping.insert_only(conn, changes); !written) {
    return std::move(written).error();
  }
  // All queued rows of the object go, whatever their revision, because the link now stands at the
  // synced one.
  auto cleared = detail::execute(conn, kDeleteOutboxOfObject, {std::string(account_scope), std::string(object_id)});
  if (!cleared) return std::move(cleared).error();
  return {};
}

// Creates a link with a fresh object id at local revision 1 and synced revision 0. It does not
// queue anything; a caller that wants the revision sent adds the outbox row itself.
Result<sync_entity_link::Model> LocalSyncRepository::insert_link(Connection& conn, std::string_view account_scope,
                                                                 std::string_view kind, std::int64_t local_id,
                                                                 std::optional<std::string_view> digest,
                                                                 time::Timestamp at) const {
  // The link as it is stored, without reading it back: every value is written as it is here (the stored
  // date-times keep every digit of their instant).
  sync_entity_link::Model link{.account_scope = std::string(account_scope),
                               .kind = std::string(kind),
                               .local_id = local_id,
                               .object_id = uuid::new_v7(),
                               .local_revision = 1,
                               .last_synced_revision = 0,
                               .last_plaintext_sha256 = digest ? std::optional<std::string>(*digest) : std::nullopt,
                               .created_at = at,
                               .updated_at = at};
  ChangeSet changes = sync_entity_link::kMapping.change_set_of(link);
  // A new link has no id yet. Taking the field out of the change set lets the database assign one,
  // which is then copied into the returned link.
  changes.take("id");
  auto id = sync_entity_link::kMapping.insert_only(conn, changes);
  if (!id) return std::move(id).error();
  link.id = *id;
  return link;
}

// Returns the link of a local entity and creates it if there is none. A link created here has no
// digest and no outbox row, so it only reserves the object id until content is recorded.
Result<sync_entity_link::Model> LocalSyncRepository::ensure_entity_link(Connection& conn,
                                                                        std::string_view account_scope,
                                                                        std::string_view kind,
                                                                        std::int64_t local_id) const {
  if (auto valid = sync_local::validate_scope_and_kind(account_scope, kind); !valid) return std::move(valid).error();
  auto found = find_link_by_local_id(conn, account_scope, kind, local_id);
  if (!found) return std::move(found).error();
  if (*found) return std::move(**found);

  // Inside the caller's transaction the read above already saw what a second one would, and the one insert
  // needs no savepoint of its own; outside, another writer may have inserted the link since, so it is read
  // again under this transaction's lock.
  if (sqlite3_get_autocommit(conn.handle()) == 0) {
    return insert_link(conn, account_scope, kind, local_id, std::nullopt, clock_->now());
  }
  auto tx = Transaction::begin_part(conn);
  if (!tx) return std::move(tx).error();
  auto again = find_link_by_local_id(conn, account_scope, kind, local_id);
  if (!again) return std::move(again).error();
  // Another writer was faster. Its link is returned, so both sides use the same object id, and the
  // commit just ends the transaction.
  if (*again) {
    if (auto committed = tx->commit(); !committed) return std::move(committed).error();
    return std::move(**again);
  }
  auto link = insert_link(conn, account_scope, kind, local_id, std::nullopt, clock_->now());
  if (!link) return link;
  if (auto committed = tx->commit(); !committed) return std::move(committed).error();
  return link;
}

namespace {

constexpr std::string_view kRowAtRevision =
    "SELECT id FROM sync_outbox WHERE account_scope = ? AND object_id = ? AND revision = ? LIMIT 1";
// The link's queued row at or above its revision, newest first, and whether its envelope is still to be made.
constexpr std::string_view kQueuedFromRevision =
    "SELECT id, idempotency_key IS NULL AND envelope_json IS NULL AS unprepared FROM sync_outbox "
    "WHERE account_scope = ? AND object_id = ? AND revision >= ? ORDER BY revision DESC LIMIT 1";

// The id of the link's object's row at `revision`, if it has one.
Result<std::optional<std::int64_t>> row_at_revision(Connection& conn, const sync_entity_link::Model& link,
                                                    std::int64_t revision) {
  // Asks for the exact revision; rows of the same object at other revisions do not count.
  auto row = detail::query_first(conn, kRowAtRevision, {link.account_scope, link.object_id, revision});
  if (!row) return std::move(row).error();
  if (!*row) return std::optional<std::int64_t>();
  auto id = read_field<std::int64_t>(**row, {}, "id");
  if (!id) return std::move(id).error();
  return std::optional<std::int64_t>(*id);
}

// The link's queued row that a refusal may be recorded on: at or above its revision, envelope not yet made.
Result<std::optional<std::int64_t>> unprepared_queued_row(Connection& conn, const sync_entity_link::Model& link,
                                                          bool& any_queued) {
  auto row = detail::query_first(conn, kQueuedFromRevision, {link.account_scope, link.object_id, link.local_revision});
  if (!row) return std::move(row).error();
  // Set before the row is judged, so the caller can tell no queued row from a queued row that is
  // already prepared. Both give nullopt as the result.
  any_queued = row->has_value();
  if (!*row) return std::optional<std::int64_t>();
  auto unprepared = read_field<std::int64_t>(**row, {}, "unprepared");
  if (!unprepared) return std::move(unprepared).error();
  // Only the newest row is looked at. If it already has a key or an envelope it is not offered,
  // even when an older row has neither.
  if (*unprepared == 0) return std::optional<std::int64_t>();
  auto id = read_field<std::int64_t>(**row, {}, "id");
  if (!id) return std::move(id).error();
  return std::optional<std::int64_t>(*id);
}

}  // namespace

// Records new content for an entity and queues it, in one transaction. An unknown entity gets a
// link at revision 1. A known one with the same digest is returned with changed set to false.
// Otherwise the revision usually rises by one: a link at 3 with digest A that gets digest B moves
// to 4, and a row for 4 is queued.
Result<RecordedRevision> LocalSyncRepository::record_local_revision(Connection& conn, std::string_view account_scope,
                                                                    std::string_view kind, std::int64_t local_id,
                                                                    std::string_view plaintext_sha256,
                                                                    const EnvelopeSealer& seal) const {
  if (auto valid = sync_local::validate_scope_and_kind(account_scope, kind); !valid) return std::move(valid).error();
  if (!is_hex_digest(plaintext_sha256)) return custom("invalid local sync plaintext digest");

  auto tx = Transaction::begin_part(conn);
  if (!tx) return std::move(tx).error();
  const time::Timestamp now = clock_->now();
  auto found = find_link_by_local_id(conn, account_scope, kind, local_id);
  if (!found) return std::move(found).error();

  RecordedRevision recorded;
  if (!*found) {
    auto link = insert_link(conn, account_scope, kind, local_id, plaintext_sha256, now);
    if (!link) return std::move(link).error();
    recorded = {std::move(*link), true};
  } else if ((*found)->last_plaintext_sha256 == plaintext_sha256) {
    // The content equals what was last recorded, so no revision is used up and no row is queued,
    // even if the link has not been synced yet.
    recorded = {std::move(**found), false};
  } else {
    sync_entity_link::Model link = std::move(**found);
    ChangeSet changes = sync_entity_link::kMapping.change_set_of(link);
    // Lifts a stored revision below 1 to 1, the number a new link starts with.
    std::int64_t revision = std::max<std::int64_t>(link.local_revision, 1);
    // A link without a digest whose revision is queued has that revision held back as refused.
    auto held = link.last_plaintext_sha256 ? Result<std::optional<std::int64_t>>(std::nullopt)
                                           : row_at_revision(conn, link, revision);
    if (!held) return std::move(held).error();
    // A digest means the current revision already stands for some content, and a queued row means
    // its number is taken, so either calls for the next number. A link from ensure_entity_link has
    // neither: it stays at 1 and only receives its digest. Had revision 1 been queued as refused,
    // the new content would get 2.
    if (link.last_plaintext_sha256 || held->has_value()) {
      // Running out of revision numbers is returned as an error before the link is changed.
      auto next = sync_local::next_local_revision_or_error(link.local_revision);
      if (!next) return std::move(next).error();
      revision = *next;
    }
    changes.set("local_revision", revision);
    changes.set("last_plaintext_sha256", plaintext_sha256);
    changes.set("updated_at", now);
    if (Status updated = sync_entity_link::kMapping.update_only(conn, changes); !updated) {
      return std::move(updated).error();
    }
    // The link as now stored, without reading it back: only these three values changed.
    link.local_revision = revision;
    link.last_plaintext_sha256 = std::string(plaintext_sha256);
    link.updated_at = now;
    recorded = {std::move(link), true};
  }
  if (recorded.changed) {
    // The sealer is optional and sees the link with its new revision. Without one, or when it
    // gives nothing, the row is queued with no envelope. It runs inside the open transaction, so
    // the time it takes also prolongs that transaction.
    const auto prepared = seal ? seal(recorded.link) : std::nullopt;
    // The link and its outbox row are committed together. If queueing fails, the return leaves the
    // transaction uncommitted, so no raised revision remains without a row to send it.
    if (auto queued = enqueue_outbox_on(conn, recorded.link, now, prepared); !queued) {
      return std::move(queued).error();
    }
  }
  if (auto committed = tx->commit(); !committed) return std::move(committed).error();
  return recorded;
}

// Makes sure an outbox row exists that carries the given error for this link. It uses the newest
// queued row when that one is still unprepared, and otherwise queues a row and marks that. The
// row, a raised revision and the error mark are committed as one.
Status LocalSyncRepository::hold_back_refused_on(Connection& conn, const sync_entity_link::Model& link,
                                                 std::string_view error) const {
  auto tx = Transaction::begin_part(conn);
  if (!tx) return std::move(tx).error();
  const time::Timestamp now = clock_->now();
  bool any_queued = false;
  // A prepared envelope may already be out: it goes as it is, and the state that cannot be composed takes a
  // revision of its own after it.
  auto held_id = unprepared_queued_row(conn, link, any_queued);
  if (!held_id) return std::move(held_id).error();
  if (!*held_id) {
    // Works on a copy, because the caller's link is const and the revision may change below. After
    // a raise the caller's own link is out of date.
    sync_entity_link::Model held = link;
    // The current number can be used as it is only if it is not queued, no content was recorded
    // under it and it lies above the synced one. A link at 1 with synced 0, no digest and no row
    // is queued at 1. A link at 3 with synced 3 has to move to 4 first.
    const bool revision_free =
        !any_queued && !link.last_plaintext_sha256 && link.local_revision > link.last_synced_revision;
    if (!revision_free) {
      auto next = sync_local::next_local_revision_or_error(link.local_revision);
      if (!next) return std::move(next).error();
      ChangeSet changes = sync_entity_link::kMapping.change_set_of(held);
      changes.set("local_revision", *next);
      changes.set("updated_at", now);
      if (Status raised = sync_entity_link::kMapping.update_only(conn, changes); !raised) return raised;
      // The outbox row takes its revision from this copy, so it has to follow what was just
      // stored.
      held.local_revision = *next;
    }
    if (Status queued = enqueue_outbox_on(conn, held, now); !queued) return queued;
    // enqueue_outbox_on does not return the new row's id, so the row is looked up by its revision.
    held_id = row_at_revision(conn, held, held.local_revision);
    if (!held_id) return std::move(held_id).error();
    if (!*held_id) return custom("sync outbox item not queued");
  }
  // Reached with either the row found at the start or the one just queued, so held_id has a value
  // here.
  if (Status marked = mark_outbox_failed_on(conn, link.account_scope, **held_id, error, now); !marked) return marked;
  return tx->commit();
}

// ---- Dirty journal

Result<std::vector<DirtySyncEntity>> LocalSyncRepository::list_dirty_entities(Connection& conn,
                                                                              std::string_view account_scope) const {
  // A blank scope is an error, not an empty list, so a caller without an account does not take it
  // for having nothing to sync.
  if (text::is_blank(account_scope)) return custom("invalid sync account scope");
  // Gives at most one page. The same entities come back on the next call until their journal rows
  // are removed, so a caller has to clear or forget them to get further.
  auto rows = detail::query_all(conn, kListDirty, {std::string(account_scope), sync_local::kDirtyPageSize});
  if (!rows) return std::move(rows).error();
  std::vector<DirtySyncEntity> entities;
  entities.reserve(rows->size());
  for (const Row& row : *rows) {
    auto entity = DirtySyncEntity::read(row);
    if (!entity) return std::move(entity).error();
    entities.push_back(std::move(*entity));
  }
  return entities;
}

// Gives nullopt when the entity is not in the journal. The number is what clear_dirty_entity
// compares, so a caller can find out whether an edit came in since it last looked.
Result<std::optional<std::int64_t>> LocalSyncRepository::dirty_generation(Connection& conn,
                                                                          std::string_view account_scope,
                                                                          std::string_view kind,
                                                                          std::int64_t local_id) const {
  if (auto valid = sync_local::validate_scope_and_kind(account_scope, kind); !valid) return std::move(valid).error();
  auto row = detail::query_first(conn, kDirtyGeneration, {std::string(account_scope), std::string(kind), local_id});
  if (!row) return std::move(row).error();
  if (!*row) return std::optional<std::int64_t>();
  auto generation = read_field<std::int64_t>(**row, {}, "generation");
  if (!generation) return std::move(generation).error();
  return std::optional<std::int64_t>(*generation);
}

Result<bool> LocalSyncRepository::clear_dirty_entity(Connection& conn, const DirtySyncEntity& entity) const {
  // Journal rows start at generation 1, so a lower number cannot come from a row that was marked
  // here.
  if (text::is_blank(entity.account_scope) || text::is_blank(entity.kind) || entity.generation < 1) {
    return custom("invalid dirty sync entity");
  }
  auto deleted =
      detail::execute(conn, kClearDirty, {entity.account_scope, entity.kind, entity.local_id, entity.generation});
  if (!deleted) return std::move(deleted).error();
  // False means the row is gone or was edited again after it was read. It is not an error; in the
  // second case the entity is still in the journal and has to be handled again.
  return *deleted == 1;
}

// Succeeds whether or not there was an entry, since the number of deleted rows is not passed on.
Status LocalSyncRepository::forget_dirty_entity_on(Connection& conn, std::string_view account_scope,
                                                   std::string_view kind, std::int64_t local_id) const {
  auto deleted = detail::execute(conn, kForgetDirty, {std::string(account_scope), std::string(kind), local_id});
  if (!deleted) return std::move(deleted).error();
  return ok();
}

// Adds the entity to the journal or raises its generation. The raise is what keeps a
// clear_dirty_entity call that is still under way from removing this newer edit.
Status LocalSyncRepository::mark_dirty_entity_on(Connection& conn, std::string_view account_scope,
                                                 std::string_view kind, std::int64_t local_id) const {
  auto marked = detail::execute(conn, kMarkDirty, {std::string(account_scope), std::string(kind), local_id});
  if (!marked) return std::move(marked).error();
  return ok();
}

// ---- Outbox

Status LocalSyncRepository::enqueue_outbox_on(Connection& conn, const sync_entity_link::Model& link,
                                              time::Timestamp at,
                                              const std::optional<PreparedEnvelope>& prepared) const {
  ChangeSet changes = sync_outbox_item::kMapping.new_change_set();
  changes.set("account_scope", link.account_scope);
  changes.set("object_id", link.object_id);
  changes.set("kind", link.kind);
  // The revision comes from the link as passed in, so a caller that raises the revision must pass
  // the raised link and not the one it read.
  changes.set("revision", link.local_revision);
  // Without a prepared envelope both columns are NULL, which is the state unprepared_queued_row
  // looks for. The two are set or left out together.
  changes.set_value("idempotency_key", prepared ? SqlValue(prepared->idempotency_key) : SqlValue());
  changes.set_value("envelope_json", prepared ? SqlValue(prepared->envelope_json) : SqlValue());
  changes.set("attempts", std::int32_t{0});
  // The row is due from the moment it is queued, with no attempts and no error.
  changes.set("next_attempt_at", at);
  changes.set_value("last_error", SqlValue());
  changes.set("created_at", at);
  changes.set("updated_at", at);
  auto inserted = sync_outbox_item::kMapping.insert_only(conn, changes);
  if (!inserted) return std::move(inserted).error();
  return ok();
}

Result<std::uint64_t> LocalSyncRepository::count_outbox(Connection& conn, std::string_view account_scope) const {
  return count(conn, kCountOutbox, {std::string(account_scope)});
}

// Counts changes waiting, not rows. With two queued objects and three journaled entities, one of
// which is among the queued, the result is 2 + 2 = 4.
Result<std::uint64_t> LocalSyncRepository::count_unsent(Connection& conn, std::string_view account_scope) const {
  return count(conn, kCountUnsent, {std::string(account_scope)});
}

Result<std::uint64_t> LocalSyncRepository::count_outbox_failed_with(Connection& conn, std::string_view account_scope,
                                                                   std::string_view error) const {
  return count(conn, kCountOutboxFailedWith, {std::string(account_scope), std::string(error)});
}

// Deletes by row id alone, without a scope. An id that is already gone gives 0 and no error.
Result<std::uint64_t> LocalSyncRepository::delete_outbox_item(Connection& conn, std::int64_t outbox_id) const {
  auto deleted = detail::execute(conn, kDeleteOutboxItem, {outbox_id});
  if (!deleted) return std::move(deleted).error();
  return static_cast<std::uint64_t>(*deleted);
}

// Makes the scope's queued rows unprepared again and stores the state entries in the same
// transaction, so the new state is not committed without the reset or the reset without the state.
// Invalid entries are refused before anything is written.
Status LocalSyncRepository::reset_outbox_with_state(Connection& conn, std::string_view account_scope,
                                                    std::span<const SyncStateEntry> entries) const {
  if (auto valid = sync_local::validate_state_entries(account_scope, entries); !valid) return valid;
  auto tx = Transaction::begin(conn);
  if (!tx) return std::move(tx).error();
  const time::Timestamp now = clock_->now();
  const std::string stamp = format_stored_date_time(now);
  // The same stamp is the due time and the update time, so the reset rows can be sent at once,
  // whatever wait they had before.
  auto reset = detail::execute(conn, kResetOutbox, {stamp, stamp, std::string(account_scope)});
  if (!reset) return std::move(reset).error();
  for (const SyncStateEntry& entry : entries) {
    auto stored = set_state_on(conn, account_scope, entry.key, entry.value, now);
    if (!stored) return std::move(stored).error();
  }
  return tx->commit();
}

// Raises and queues the scope's links of the five listed kinds once for each marker value. The
// marker is stored in the same transaction, so a repeated call with the same value changes nothing
// and returns 0. A result of 0 can also mean that there were no such links.
Result<std::uint64_t> LocalSyncRepository::queue_all_for_key_change_once(Connection& conn,
                                                                         std::string_view account_scope,
                                                                         std::string_view marker_key,
                                                                         std::string_view marker_value) const {
  const SyncStateEntry marker{std::string(marker_key), std::string(marker_value)};
  if (auto valid = sync_local::validate_state_entries(account_scope, {&marker, 1}); !valid) {
    return std::move(valid).error();
  }
  auto tx = Transaction::begin(conn);
  if (!tx) return std::move(tx).error();
  auto current = get_state(conn, account_scope, marker_key);
  if (!current) return std::move(current).error();
  // The state is read inside the transaction, so the check and the work that follows see the same
  // marker. A missing marker differs from any value and lets the work go on.
  if (*current == marker_value) {
    if (auto committed = tx->commit(); !committed) return std::move(committed).error();
    return std::uint64_t{0};
  }

  const std::string scope(account_scope);
  auto stats_row = detail::query_first(conn, kRotationStats, {scope});
  if (!stats_row) return std::move(stats_row).error();
  if (!*stats_row) return custom("Failed to count rotation links");
  // The aggregate select gives one row even for a scope without links, with a count of 0.
  auto stats = RotationStats::read(**stats_row);
  if (!stats) return std::move(stats).error();
  // Checked before anything is written, so a refusal never follows a commit.
  if (stats->count < 0) return custom("Invalid rotation link count");
  // One link at the top is enough to refuse the whole call, because the update adds 1 to each link
  // in a single statement.
  if (stats->max_revision == kMaxRevision) return custom("Local sync revision exhausted");

  const time::Timestamp now = clock_->now();
  const std::string stamp = format_stored_date_time(now);
  // These three statements depend on their order. The old rows are deleted first, as the same
  // condition would also match the new ones. The links are raised second, because the insert after
  // them copies the revision as stored. Queueing earlier would send numbers that were used before.
  if (auto deleted = detail::execute(conn, kDeleteRotatedOutbox, {scope, scope}); !deleted) {
    return std::move(deleted).error();
  }
  if (auto raised = detail::execute(conn, kRaiseRotatedLinks, {stamp, scope}); !raised) {
    return std::move(raised).error();
  }
  if (auto queued = detail::execute(conn, kEnqueueRotatedLinks, {stamp, stamp, stamp, scope}); !queued) {
    return std::move(queued).error();
  }
  // A failure in any step above returns before this, so the marker is not stored and the next call
  // tries again.
  if (auto stored = set_state_on(conn, account_scope, marker_key, marker_value, now); !stored) {
    return std::move(stored).error();
  }
  if (auto committed = tx->commit(); !committed) return std::move(committed).error();
  // The links were counted at the start, and the update and the insert use the same scope and
  // kinds, so this is also the number of rows queued.
  return static_cast<std::uint64_t>(stats->count);
}

// ---- Conflicts and the scope as a whole

Result<std::optional<sync_conflict::Model>> LocalSyncRepository::get_open_conflict(Connection& conn,
                                                                                   std::string_view account_scope,
                                                                                   std::int64_t conflict_id) const {
  // A conflict that is already closed, or that belongs to another scope, is reported as absent.
  return read_optional<sync_conflict::Model>(
      sync_conflict::kMapping,
      detail::query_first(conn, kSelectOpenConflict, {std::string(account_scope), conflict_id}));
}

Result<std::vector<OpenSyncConflictSummary>> LocalSyncRepository::list_open_conflicts(
    Connection& conn, std::string_view account_scope) const {
  auto rows =
      detail::query_all(conn, kListOpenConflicts, {std::string(account_scope), sync_local::kOpenConflictPageSize});
  if (!rows) return std::move(rows).error();
  std::vector<OpenSyncConflictSummary> conflicts;
  conflicts.reserve(rows->size());
  for (const Row& row : *rows) {
    auto conflict = OpenSyncConflictSummary::read(row);
    if (!conflict) return std::move(conflict).error();
    conflicts.push_back(std::move(*conflict));
  }
  return conflicts;
}

Result<std::uint64_t> LocalSyncRepository::count_open_conflicts(Connection& conn,
                                                                std::string_view account_scope) const {
  return count(conn, kCountOpenConflicts, {std::string(account_scope)});
}

// Settles an open conflict in favour of the local version by queueing it above the remote
// revision. With local 4 and remote 7 the link moves to local 8 and synced 7, and a row for 8 is
// queued. The link, the outbox and the conflict are committed together, so the conflict does not
// close without its row being queued.
Status LocalSyncRepository::resolve_conflict_keep_local(Connection& conn, std::string_view account_scope,
                                                        std::int64_t conflict_id,
                                                        std::string_view remote_sha256) const {
  if (!is_hex_digest(remote_sha256)) return custom("invalid local sync plaintext digest");
  auto tx = Transaction::begin_part(conn);
  if (!tx) return std::move(tx).error();
  auto conflict = get_open_conflict(conn, account_scope, conflict_id);
  if (!conflict) return std::move(conflict).error();
  if (!*conflict) return not_found("open sync conflict");
  auto link = find_link_by_object_id(conn, account_scope, (*conflict)->object_id);
  if (!link) return std::move(link).error();
  if (!*link) return not_found("sync entity link");

  // Rows queued before the conflict was settled would carry older revisions, so they go before the
  // new one is added.
  auto cleared = detail::execute(conn, kDeleteOutboxOfObject, {std::string(account_scope), (*conflict)->object_id});
  if (!cleared) return std::move(cleared).error();

  const time::Timestamp now = clock_->now();
  const std::int64_t remote = (*conflict)->remote_revision;
  const std::int64_t highest = std::max((*link)->local_revision, remote);
  ChangeSet link_changes = sync_entity_link::kMapping.change_set_of(**link);
  // At the top of the range the revision stays where it is, since adding 1 would overflow.
  link_changes.set("local_revision", highest == kMaxRevision ? kMaxRevision : highest + 1);
  // A negative remote revision is stored as 0, the value a link has before its first sync.
  link_changes.set("last_synced_revision", std::max<std::int64_t>(remote, 0));
  // The kept version builds on the remote document it was settled against: a later revision that only repeats
  // that document (a key rotation seals every object again unchanged) is no new question for the user.
  link_changes.set("synced_plaintext_sha256", std::string(remote_sha256));
  link_changes.set("updated_at", now);
  auto updated = sync_entity_link::kMapping.update(conn, link_changes);
  if (!updated) return std::move(updated).error();
  // Uses the link as returned by the update, so the row gets the raised revision.
  if (auto queued = enqueue_outbox_on(conn, *updated, now); !queued) return queued;

  ChangeSet conflict_changes = sync_conflict::kMapping.change_set_of(**conflict);
  conflict_changes.set("status", std::string_view("resolved_local"));
  // Once the status is no longer open, get_open_conflict does not find the row, and settling it a
  // second time ends as not found.
  conflict_changes.set("resolved_at", now);
  auto resolved = sync_conflict::kMapping.update(conn, conflict_changes);
  if (!resolved) return std::move(resolved).error();
  return tx->commit();
}

Result<sync_entity_link::Model> LocalSyncRepository::rebase_local_revision(Connection& conn,
                                                                        const sync_entity_link::Model& expected,
                                                                        std::int64_t remote_revision,
                                                                        std::string_view remote_sha256) const {
  // Remote revisions start at 1 here. The arguments are checked before the link is touched, and
  // the digest is stored as the content that was last synced.
  if (remote_revision < 1 || !is_hex_digest(remote_sha256)) return custom("invalid rebased sync revision");
  return move_link_past(conn, expected, remote_revision, std::string(remote_sha256));
}

// Replaces the recorded digest of a link whose local and synced revisions are equal, without
// raising a revision or queueing a row. A link that has moved on gives false and stays as it is.
Result<bool> LocalSyncRepository::record_own_digest(Connection& conn, const sync_entity_link::Model& expected,
                                                   std::string_view plaintext_sha256) const {
  if (!is_hex_digest(plaintext_sha256)) return custom("invalid local sync plaintext digest");
  // A link with a local revision beyond the synced one has a digest that stands for unsent
  // content, which must not be replaced. The statement tests the stored revisions again, as the
  // link may have changed since it was read.
  if (expected.local_revision != expected.last_synced_revision) return false;
  auto updated = detail::execute(conn, kRecordOwnDigest,
                                 {std::string(plaintext_sha256), format_stored_date_time(clock_->now()), expected.id,
                                  expected.local_revision, expected.last_synced_revision});
  if (!updated) return std::move(updated).error();
  return *updated == 1;
}

// Queues the local version above a remote revision, but only if the object has no open conflict.
// With one open it returns nullopt and changes nothing, so the conflict is left for its own
// settling.
Result<std::optional<sync_entity_link::Model>> LocalSyncRepository::queue_over_unreadable_revision(
    Connection& conn, const sync_entity_link::Model& expected, std::int64_t remote_revision) const {
  if (remote_revision < 1) return custom("invalid rebased sync revision");
  auto open = detail::query_first(conn, kSelectOpenConflictOfObject, {expected.account_scope, expected.object_id});
  if (!open) return std::move(open).error();
  if (*open) return std::optional<sync_entity_link::Model>();
  std::optional<std::string> synced;
  // The stored digest describes only the revision that was last synced. With synced 5 and remote 5
  // it is kept; with remote 6 the content is unknown, so the digest is cleared and cannot be taken
  // for that of revision 6.
  if (remote_revision == expected.last_synced_revision) synced = expected.synced_plaintext_sha256;
  auto moved = move_link_past(conn, expected, remote_revision, std::move(synced));
  if (!moved) return std::move(moved).error();
  return std::optional<sync_entity_link::Model>(std::move(*moved));
}

// Moves the link above a remote revision and queues it again, for both methods above. The expected
// link says which revision the caller based its decision on. The link is read again inside the
// transaction, and the changes start from that stored version.
Result<sync_entity_link::Model> LocalSyncRepository::move_link_past(Connection& conn,
                                                                   const sync_entity_link::Model& expected,
                                                                   std::int64_t remote_revision,
                                                                   std::optional<std::string> synced_sha256) const {
  auto tx = Transaction::begin_part(conn);
  if (!tx) return std::move(tx).error();
  auto link = find_link_by_object_id(conn, expected.account_scope, expected.object_id);
  if (!link) return std::move(link).error();
  if (!*link) return not_found("sync entity link");
  // A differing revision means an edit was recorded or another path moved the link after the
  // caller read it. The call stops before the outbox is cleared, so the newer queued row stays.
  if ((*link)->local_revision != expected.local_revision) {
    return custom("local sync revision changed while rebasing");
  }
  auto cleared = detail::execute(conn, kDeleteOutboxOfObject, {expected.account_scope, expected.object_id});
  if (!cleared) return std::move(cleared).error();

  const time::Timestamp now = clock_->now();
  sync_entity_link::Model rebased = std::move(**link);
  ChangeSet changes = sync_entity_link::kMapping.change_set_of(rebased);
  // A link at 3 with remote 5 moves to 6. A link at 8 with remote 5 is already above it and keeps
  // 8, which is then queued again with a fresh row. At the top of the range the value stays, as
  // adding 1 would overflow.
  if (rebased.local_revision <= remote_revision) {
    rebased.local_revision = remote_revision == kMaxRevision ? kMaxRevision : remote_revision + 1;
  }
  // An older remote revision does not lower the synced one: synced 7 with remote 5 stays 7.
  rebased.last_synced_revision = std::max(rebased.last_synced_revision, remote_revision);
  rebased.synced_plaintext_sha256 = std::move(synced_sha256);
  rebased.updated_at = now;
  // The model and the change set get the same values, because the model is returned and queued
  // without reading the row back.
  changes.set("local_revision", rebased.local_revision);
  changes.set("last_synced_revision", rebased.last_synced_revision);
  changes.set("synced_plaintext_sha256", rebased.synced_plaintext_sha256);
  changes.set("updated_at", now);
  if (Status updated = sync_entity_link::kMapping.update_only(conn, changes); !updated) {
    return std::move(updated).error();
  }
  if (Status queued = enqueue_outbox_on(conn, rebased, now); !queued) return std::move(queued).error();
  if (auto committed = tx->commit(); !committed) return std::move(committed).error();
  return rebased;
}

// Records that a remote revision clashes with local content, and keeps using the object's open
// conflict if it has one. The caller states which local revision it compared with, or nullopt if
// it found no link. A mismatch stops the call before anything is written.
Status LocalSyncRepository::record_open_conflict(Connection& conn, sync_conflict::Model conflict,
                                                 std::optional<std::int64_t> expected_local_revision) const {
  auto tx = Transaction::begin_part(conn);
  if (!tx) return std::move(tx).error();
  auto link = find_link_by_object_id(conn, conflict.account_scope, conflict.object_id);
  if (!link) return std::move(link).error();
  if (!*link && expected_local_revision) return not_found("sync entity link");
  // Absence is compared as well: if the caller expected no link and one now exists, the call fails
  // just as it does for a changed number.
  const std::optional<std::int64_t> local_revision =
      *link ? std::optional((*link)->local_revision) : std::nullopt;
  if (local_revision != expected_local_revision) {
    return custom("local sync revision changed while recording conflict");
  }
  // Queued rows of the object are dropped even when the open conflict below turns out to need no
  // change.
  auto cleared = detail::execute(conn, kDeleteOutboxOfObject, {conflict.account_scope, conflict.object_id});
  if (!cleared) return std::move(cleared).error();

  auto open = read_optional<sync_conflict::Model>(
      sync_conflict::kMapping,
      detail::query_first(conn, kSelectOpenConflictOfObject, {conflict.account_scope, conflict.object_id}));
  if (!open) return std::move(open).error();
  // Overwrites whatever the caller filled in with the revision just verified; an object without a
  // link gets 0.
  conflict.local_revision = local_revision.value_or(0);
  if (!*open) {
    ChangeSet insert = sync_conflict::kMapping.change_set_of(conflict);
    // The id is left to the database, and status, created_at and resolved_at are set here, so the
    // caller's values for these fields have no effect.
    insert.take("id");
    insert.set("status", std::string_view("open"));
    insert.set("created_at", clock_->now());
    insert.set("resolved_at", std::optional<time::Timestamp>());
    auto inserted = sync_conflict::kMapping.insert(conn, insert);
    if (!inserted) return std::move(inserted).error();
  } else if ((*open)->remote_revision < conflict.remote_revision) {
    // Only a newer remote revision refreshes the open row. If it holds 5, a report for 7 replaces
    // the documents and revisions, while one for 5 or 4 leaves it as it is. The id and created_at
    // are kept, so a caller holding the conflict's id can still settle it.
    ChangeSet refresh = sync_conflict::kMapping.change_set_of(**open);
    refresh.set("kind", std::string_view(conflict.kind));
    refresh.set("local_revision", conflict.local_revision);
    refresh.set("remote_revision", conflict.remote_revision);
    refresh.set("local_document_json", std::string_view(conflict.local_document_json));
    refresh.set("remote_document_json", std::string_view(conflict.remote_document_json));
    refresh.set("remote_header_json", std::string_view(conflict.remote_header_json));
    auto refreshed = sync_conflict::kMapping.update(conn, refresh);
    if (!refreshed) return std::move(refreshed).error();
  }
  return tx->commit();
}

// Closes an open conflict with the status the caller gives, leaving the link and the outbox to the
// caller. False means there was no open conflict with this id in the scope, for instance because
// it was closed already.
Result<bool> LocalSyncRepository::close_conflict_on(Connection& conn, std::string_view account_scope,
                                                   std::int64_t conflict_id, std::string_view status,
                                                   time::Timestamp at) const {
  auto conflict = get_open_conflict(conn, account_scope, conflict_id);
  if (!conflict) return std::move(conflict).error();
  if (!*conflict) return false;
  ChangeSet changes = sync_conflict::kMapping.change_set_of(**conflict);
  changes.set("status", status);
  changes.set("resolved_at", at);
  auto closed = sync_conflict::kMapping.update(conn, changes);
  if (!closed) return std::move(closed).error();
  return true;
}

// Removes the scope's rows from six tables in one transaction; a failing delete returns before the
// commit, so none of them is committed. Entries in the dirty journal stay, so edits noted there
// remain listed for the scope.
Status LocalSyncRepository::clear_account_scope(Connection& conn, std::string_view account_scope) const {
  auto tx = Transaction::begin(conn);
  if (!tx) return std::move(tx).error();
  for (std::string_view sql : kClearScope) {
    auto deleted = detail::execute(conn, sql, {std::string(account_scope)});
    if (!deleted) return std::move(deleted).error();
  }
  return tx->commit();
}

}  // namespace orlix::db
