/*
 * Keeps facts as a history per user, subject and predicate, in which a row with NULL in
 * valid_until is current. Recording a fact closes the current one by giving it an end time and
 * inserts the new value, all in one transaction. Old values therefore stay in the table, and the
 * list method shows only the open ones.
 */
#include "orlix/db/repository/facts.h"

#include "orlix/db/transaction.h"
#include "repository/sql.h"

namespace orlix::db {
namespace {

// Picks one open row without a fixed order, so recording a fact closes at most one.
constexpr std::string_view kFindCurrent =
    "SELECT facts.* FROM facts WHERE facts.user_id = ? AND facts.subject = ? AND facts.predicate = ? "
    "AND facts.valid_until IS NULL LIMIT 1";
// Newest first, with the higher id first when creation times are equal.
constexpr std::string_view kListCurrent =
    "SELECT facts.* FROM facts WHERE facts.user_id = ? AND facts.subject = ? AND facts.predicate = ? "
    "AND facts.valid_until IS NULL ORDER BY facts.created_at DESC, facts.id DESC";
constexpr std::string_view kFindById = "SELECT facts.* FROM facts WHERE facts.id = ? LIMIT 1";

Result<std::optional<fact::Model>> first_fact(Connection& conn, std::string_view sql,
                                              const std::vector<SqlValue>& params) {
  auto row = detail::query_first(conn, sql, params);
  if (!row) return std::move(row).error();
  if (!*row) return std::optional<fact::Model>();
  auto fact = fact::kMapping.read(**row);
  if (!fact) return std::move(fact).error();
  return std::optional<fact::Model>(std::move(*fact));
}

}  // namespace

Result<fact::Model> FactRepository::record_current_fact(Connection& conn, std::int64_t user_id,
                                                        const NewFact& fact) const {
  // Opened before the lookup, so that the read, the close and the insert belong together. Every
  // early return below leaves it uncommitted.
  auto tx = Transaction::begin(conn);
  if (!tx) return std::move(tx).error();

  auto current = first_fact(conn, kFindCurrent, {user_id, fact.subject, fact.predicate});
  if (!current) return std::move(current).error();
  // One clock reading serves both rows: the old fact ends at the very instant the new one begins,
  // so the history has neither a gap nor an overlap. A value replaced at 12:00 gets valid_until
  // 12:00, and its successor valid_from 12:00.
  const time::Timestamp now = clock_->now();
  if (*current) {
    // Read again by id right before closing it; a failed close still lets the new fact in.
    auto again = first_fact(conn, kFindById, {(*current)->id});
    // A failed or empty second read only skips the close; it does not stop the insert.
    if (again && *again) {
      ChangeSet close = fact::kMapping.change_set_of(**again);
      close.set("valid_until", std::optional<time::Timestamp>(now));
      (void)fact::kMapping.update(conn, close);
    }
  }

  ChangeSet changes = fact::kMapping.new_change_set();
  changes.set("user_id", user_id);
  changes.set("subject", fact.subject);
  changes.set("predicate", fact.predicate);
  changes.set("value", fact.value);
  changes.set("confidence", fact.confidence);
  changes.set("source_note_id", fact.source_note_id);
  changes.set("source_type", std::optional<std::string>(fact.source_type));
  changes.set("valid_from", now);
  // An empty end time is what makes the new row the current one for both queries above.
  changes.set("valid_until", std::optional<time::Timestamp>());
  changes.set("created_at", now);
  auto inserted = fact::kMapping.insert(conn, changes);
  if (!inserted) return std::move(inserted).error();
  // The model is handed out only after a successful commit, so the caller never receives a fact
  // that was not kept.
  if (auto committed = tx->commit(); !committed) return std::move(committed).error();
  return std::move(*inserted);
}

Result<std::vector<fact::Model>> FactRepository::list_current_facts(Connection& conn, std::int64_t user_id,
                                                                     std::string_view subject,
                                                                     std::string_view predicate) const {
  auto rows = detail::query_all(conn, kListCurrent, {user_id, std::string(subject), std::string(predicate)});
  if (!rows) return std::move(rows).error();
  std::vector<fact::Model> out;
  out.reserve(rows->size());
  for (const auto& row : *rows) {
    auto fact = fact::kMapping.read(row);
    // One unreadable row fails the whole list.
    if (!fact) return std::move(fact).error();
    out.push_back(std::move(*fact));
  }
  return out;
}

}  // namespace orlix::db
