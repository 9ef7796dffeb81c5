/*
 * Saves dictations and lists or deletes them per owner; each query is limited to one owner_key.
 * Saving first looks for a recent dictation with the same content hash and returns that one
 * instead of storing a repeat. The list methods share read_all, which turns rows into models, and
 * go from newest to oldest. Times used as cutoffs in SQL are first put into the stored text form,
 * since the comparison is made on text.
 */
#include "orlix/db/repository/dictations.h"

#include "orlix/db/stored_date_time.h"
#include "repository/sql.h"

namespace orlix::db {
namespace {

// Stored times are RFC 3339 texts written by the application, which order as text like the instants they
// name, so the cutoff is compared as text.
constexpr std::string_view kFindRecentRepeat =
    "SELECT dictations.* FROM dictations WHERE dictations.owner_key = ? AND dictations.content_hash = ? "
    "AND dictations.created_at >= ? LIMIT 1";
// The id breaks ties between equal creation times. Without it such rows could change places
// between two calls, and paging by offset could show one twice and miss another.
constexpr std::string_view kListPage =
    "SELECT dictations.* FROM dictations WHERE dictations.owner_key = ? "
    "ORDER BY dictations.created_at DESC, dictations.id DESC LIMIT ? OFFSET ?";
// The pattern may match either text. A NULL in formatted_text does not hide a row whose raw_text
// matches, because NULL OR true is true.
constexpr std::string_view kListMatchingPage =
    "SELECT dictations.* FROM dictations WHERE dictations.owner_key = ? "
    "AND (dictations.raw_text LIKE ? OR dictations.formatted_text LIKE ?) "
    "ORDER BY dictations.created_at DESC, dictations.id DESC LIMIT ? OFFSET ?";
// Rows without a source app are dropped before LIMIT applies, so the limit counts only rows that
// have one.
constexpr std::string_view kListWithSourceApp =
    "SELECT dictations.* FROM dictations WHERE dictations.owner_key = ? AND dictations.source_app IS NOT NULL "
    "ORDER BY dictations.created_at DESC, dictations.id DESC LIMIT ?";
constexpr std::string_view kDeleteById = "DELETE FROM dictations WHERE id = ? AND owner_key = ?";
// The comparison is strict, so a dictation created exactly at the cutoff stays.
constexpr std::string_view kDeleteCreatedBefore = "DELETE FROM dictations WHERE owner_key = ? AND created_at < ?";

// Takes the query result as it is, error included, so the list methods can pass a query straight
// in. A failed query is handed on, and the first unreadable row ends the call with its error.
Result<std::vector<dictation::Model>> read_all(Result<std::vector<Row>> rows) {
  if (!rows) return std::move(rows).error();
  std::vector<dictation::Model> out;
  out.reserve(rows->size());
  for (const Row& row : *rows) {
    auto model = dictation::kMapping.read(row);
    if (!model) return std::move(model).error();
    out.push_back(std::move(*model));
  }
  return out;
}

}  // namespace

Result<dictation::Model> DictationRepository::save(Connection& conn, std::string_view owner_key,
                                                   const NewDictation& dictation) const {
  // Without a hash there is nothing to compare, so the dictation is stored in any case.
  if (dictation.content_hash) {
    // The window reaches back from now and includes its far end: a dictation exactly kRepeatWindow
    // old still counts as a repeat, an older one does not.
    const time::Timestamp cutoff = clock_->now() - kRepeatWindow;
    auto row = detail::query_first(conn, kFindRecentRepeat,
                                   {std::string(owner_key), *dictation.content_hash, format_stored_date_time(cutoff)});
    if (!row) return std::move(row).error();
    // The earlier row is returned unchanged; the other fields of the new dictation are not merged
    // into it. The caller gets a stored model either way and is not told which case applied.
    if (*row) return dictation::kMapping.read(**row);
  }
  ChangeSet changes = dictation::kMapping.new_change_set();
  changes.set("raw_text", dictation.raw_text);
  changes.set("formatted_text", dictation.formatted_text);
  changes.set("content_type", content_type_from_string(dictation.content_type));
  changes.set("confidence", dictation.confidence);
  changes.set("recipient", dictation.recipient);
  changes.set("subject", dictation.subject);
  changes.set("language", dictation.language);
  changes.set("content_hash", dictation.content_hash);
  changes.set("source_app", dictation.source_app);
  changes.set("source_bundle_id", dictation.source_bundle_id);
  changes.set("pipeline_version", dictation.pipeline_version);
  changes.set("rules_applied", dictation.rules_applied);
  changes.set("model", dictation.model);
  changes.set("owner_key", owner_key);
  changes.set("created_at", clock_->now());
  return dictation::kMapping.insert(conn, changes);
}

Result<std::vector<dictation::Model>> DictationRepository::list(Connection& conn, std::string_view owner_key,
                                                                std::optional<std::string_view> fragment,
                                                                std::uint64_t limit, std::uint64_t offset) const {
  // No fragment means the plain page, which avoids the text comparison altogether.
  if (!fragment) {
    return read_all(detail::query_all(
        conn, kListPage, {std::string(owner_key), detail::sql_count(limit), detail::sql_count(offset)}));
  }
  const std::string pattern = "%" + std::string(*fragment) + "%";
  // The pattern is bound twice, once for each LIKE, followed by limit and offset in the order of
  // the placeholders.
  return read_all(detail::query_all(
      conn, kListMatchingPage,
      {std::string(owner_key), pattern, pattern, detail::sql_count(limit), detail::sql_count(offset)}));
}

Result<std::vector<dictation::Model>> DictationRepository::list_with_source_app(Connection& conn,
                                                                                std::string_view owner_key,
                                                                                std::uint64_t limit) const {
  return read_all(detail::query_all(conn, kListWithSourceApp, {std::string(owner_key), detail::sql_count(limit)}));
}

Result<bool> DictationRepository::delete_by_id(Connection& conn, std::string_view owner_key, std::int64_t id) const {
  auto deleted = detail::execute(conn, kDeleteById, {id, std::string(owner_key)});
  if (!deleted) return std::move(deleted).error();
  // False means that no row was deleted, either because the id is unknown or because it belongs to
  // another owner.
  return *deleted > 0;
}

Result<std::uint64_t> DictationRepository::delete_created_before(Connection& conn, std::string_view owner_key,
                                                                 time::Timestamp cutoff) const {
  auto deleted =
      detail::execute(conn, kDeleteCreatedBefore, {std::string(owner_key), format_stored_date_time(cutoff)});
  if (!deleted) return std::move(deleted).error();
  // The number of deleted rows; 0 is a normal result when nothing is old enough.
  return static_cast<std::uint64_t>(*deleted);
}

}  // namespace orlix::db
