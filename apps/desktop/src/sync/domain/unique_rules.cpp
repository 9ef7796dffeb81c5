#include "sync/domain/unique_rules.h"

#include <utility>

#include "orlix/core/utf8.h"
#include "orlix/db/bound_query.h"
#include "orlix/db/repository/sync_local.h"
#include "sync/domain/domain_failures.h"
#include "sync/domain/row_writes.h"

namespace orlix::sync::domain {
namespace {

constexpr std::size_t kMaxProjectNameChars = 500;

// The id of the first row `sql` reads, if any.
DomainResult<std::optional<std::int64_t>> first_id(db::Connection& conn, std::string_view sql,
                                                   const std::vector<db::SqlValue>& params) {
  auto row = db::query_first_row(conn, sql, params);
  if (!row) return database(std::move(row).error());
  if (!*row) return std::optional<std::int64_t>();
  auto id = db::read_field<std::int64_t>(**row, {}, "id");
  if (!id) return database(std::move(id).error());
  return std::optional<std::int64_t>(*id);
}

// Whether the received object keeps the contested value against the local row `other_id` of `kind`.
DomainResult<bool> received_keeps(db::Connection& conn, std::string_view scope, std::string_view kind,
                                  std::int64_t other_id, std::string_view object_id) {
  auto link = db::LocalSyncRepository().find_link_by_local_id(conn, scope, kind, other_id);
  if (!link) return database(std::move(link).error());
  return !*link || object_id < (*link)->object_id;
}

DomainResult<std::string> free_project_name(db::Connection& conn, std::string_view scope, const std::string& name) {
  for (int n = 2;; ++n) {
    const std::string suffix = " (" + std::to_string(n) + ")";
    std::string candidate(text::utf8::first_chars(name, kMaxProjectNameChars - suffix.size()));
    candidate += suffix;
    auto taken = first_id(conn, "SELECT id FROM projects WHERE owner_key = ? AND name = ? LIMIT 1",
                          {db::SqlValue(std::string(scope)), db::SqlValue(candidate)});
    if (!taken) return std::move(taken).error();
    if (!*taken) return candidate;
  }
}

}  // namespace

DomainResult<Settled<std::string>> settle_project_name(db::Connection& conn, std::string_view scope,
                                                       std::optional<std::int64_t> own_id,
                                                       std::string_view object_id, const std::string& name) {
  auto other = first_id(conn, "SELECT id FROM projects WHERE owner_key = ? AND name = ? AND id IS NOT ? LIMIT 1",
                        {db::SqlValue(std::string(scope)), db::SqlValue(name),
                         own_id ? db::SqlValue(*own_id) : db::SqlValue()});
  if (!other) return std::move(other).error();
  if (!*other) return Settled<std::string>{name};
  auto keeps = received_keeps(conn, scope, "project", **other, object_id);
  if (!keeps) return std::move(keeps).error();
  auto free = free_project_name(conn, scope, name);
  if (!free) return std::move(free).error();
  if (!*keeps) return Settled<std::string>{std::move(*free), true};
  if (auto renamed = run_statement(conn, "UPDATE projects SET name = ? WHERE id = ?",
                                   {db::SqlValue(*free), db::SqlValue(**other)});
      !renamed) {
    return std::move(renamed).error();
  }
  return Settled<std::string>{name};
}

DomainResult<Settled<std::optional<std::int64_t>>> settle_workout_note(db::Connection& conn, std::string_view scope,
                                                                       std::int64_t user_id,
                                                                       std::optional<std::int64_t> own_id,
                                                                       std::string_view object_id,
                                                                       std::optional<std::int64_t> note_id) {
  using Note = Settled<std::optional<std::int64_t>>;
  if (!note_id) return Note{note_id};
  auto other = first_id(conn,
                        "SELECT id FROM workout_sessions WHERE user_id = ? AND note_id = ? AND id IS NOT ? LIMIT 1",
                        {db::SqlValue(user_id), db::SqlValue(*note_id),
                         own_id ? db::SqlValue(*own_id) : db::SqlValue()});
  if (!other) return std::move(other).error();
  if (!*other) return Note{note_id};
  auto keeps = received_keeps(conn, scope, "workout", **other, object_id);
  if (!keeps) return std::move(keeps).error();
  if (!*keeps) return Note{std::nullopt, true};
  if (auto detached =
          run_statement(conn, "UPDATE workout_sessions SET note_id = NULL WHERE id = ?", {db::SqlValue(**other)});
      !detached) {
    return std::move(detached).error();
  }
  return Note{note_id};
}

}  // namespace orlix::sync::domain
