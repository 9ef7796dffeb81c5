#include "sync/domain/unique_rules.h"

#include <utility>

#include "orlix/core/utf8.h"
#include "orlix/db/bound_query.h"
#include "orlix/db/repository/projects.h"
#include "orlix/db/repository/sync_local.h"
#include "orlix/json/convert.h"
#include "orlix/sync/optional_json.h"
#include "orlix/sync/project_document.h"
#include "sync/domain/composed_document.h"
#include "sync/domain/domain_failures.h"
#include "sync/domain/row_writes.h"

namespace orlix::sync::domain {
namespace {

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

// The name after `name` on its line of settled names: "Errands", "Errands (2)", "Errands (3)" and so on, the
// stem cut so that the name stays within the limit. Every name has one next and the number only grows, so a line
// never comes back on itself; which names an object passes on it depends on the contested objects alone, never
// on the order in which they arrived.
std::string next_project_name(std::string_view name) {
  std::string_view stem = name;
  std::uint64_t number = 2;
  const std::size_t open = name.rfind(" (");
  if (open != std::string_view::npos && name.ends_with(')')) {
    const std::string_view digits = name.substr(open + 2, name.size() - open - 3);
    const bool plain = !digits.empty() && digits.size() <= 9 && digits.front() != '0' &&
                       digits.find_first_not_of("0123456789") == std::string_view::npos;
    if (plain && std::stoull(std::string(digits)) >= 2) {
      stem = name.substr(0, open);
      number = std::stoull(std::string(digits)) + 1;
    }
  }
  const std::string suffix = " (" + std::to_string(number) + ")";
  std::string next(text::utf8::first_chars(stem, db::projects::kMaxProjectNameChars - suffix.size()));
  return next + suffix;
}

// The project of `scope` other than `self` that is stored under `name`, if any.
DomainResult<std::optional<std::int64_t>> holder_of(db::Connection& conn, std::string_view scope,
                                                    std::optional<std::int64_t> self, const std::string& name) {
  return first_id(conn, "SELECT id FROM projects WHERE owner_key = ? AND name = ? AND id IS NOT ? LIMIT 1",
                  {db::SqlValue(std::string(scope)), db::SqlValue(name), self ? db::SqlValue(*self) : db::SqlValue()});
}

// One contender for a name: its local row (none for a received object not stored yet) and its sync id (none for
// a row never sent, which yields to every object that was).
struct Contender {
  std::optional<std::int64_t> row;
  std::optional<std::string> object_id;
};

DomainResult<Contender> contender_of(db::Connection& conn, std::string_view scope, std::int64_t row) {
  auto link = db::LocalSyncRepository().find_link_by_local_id(conn, scope, "project", row);
  if (!link) return database(std::move(link).error());
  return Contender{row, *link ? std::optional((*link)->object_id) : std::nullopt};
}

// Whether `contender` keeps a name that the local row `holder` has.
DomainResult<bool> keeps_against(db::Connection& conn, std::string_view scope, const Contender& contender,
                                 std::int64_t holder) {
  if (!contender.object_id) return false;
  return received_keeps(conn, scope, "project", holder, *contender.object_id);
}

// The first name on `contender`'s line from `name` on that no object keeping against it holds. With `move`, a
// holder that yields to it is first moved on along its own line (and so renamed here), so that the name is free.
DomainResult<std::string> settle_on_line(db::Connection& conn, std::string_view scope, const Contender& contender,
                                         std::string name, bool move) {
  for (;;) {
    auto holder = holder_of(conn, scope, contender.row, name);
    if (!holder) return std::move(holder).error();
    if (!*holder) return name;
    auto keeps = keeps_against(conn, scope, contender, **holder);
    if (!keeps) return std::move(keeps).error();
    if (!*keeps) {
      name = next_project_name(name);
      continue;
    }
    if (!move) return name;
    auto moved = contender_of(conn, scope, **holder);
    if (!moved) return std::move(moved).error();
    auto moved_name = settle_on_line(conn, scope, *moved, next_project_name(name), true);
    if (!moved_name) return std::move(moved_name).error();
    if (auto renamed = run_statement(conn, "UPDATE projects SET name = ? WHERE id = ?",
                                     {db::SqlValue(*moved_name), db::SqlValue(**holder)});
        !renamed) {
      return std::move(renamed).error();
    }
    return name;
  }
}

}  // namespace

DomainResult<Settled<std::string>> settle_project_name(db::Connection& conn, std::string_view scope,
                                                       std::optional<std::int64_t> own_id,
                                                       std::string_view object_id, const std::string& name) {
  auto settled = settle_on_line(conn, scope, Contender{own_id, std::string(object_id)}, name, true);
  if (!settled) return std::move(settled).error();
  const bool yielded = *settled != name;
  return Settled<std::string>{std::move(*settled), yielded};
}

DomainResult<std::string> settled_digest(db::Connection& conn, std::string_view scope,
                                         const db::sync_entity_link::Model& link, const RemoteDocument& document,
                                         std::string_view remote_digest) {
  const auto* project = std::get_if<ProjectDocument>(&document);
  if (!project) return std::string(remote_digest);
  auto name = settle_on_line(conn, scope, Contender{link.local_id, link.object_id}, project->name, false);
  if (!name) return std::move(name).error();
  if (*name == project->name) return std::string(remote_digest);
  ProjectDocument settled = *project;
  settled.name = std::move(*name);
  return digest(json::to_text(settled));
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
