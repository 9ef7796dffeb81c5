/*
 * Stores and looks up projects, and reads the newest live notes of one project. Project queries
 * are bound to both user_id and owner_key, while the notes query is bound to owner_key and
 * project_id only. Single-project lookups share one helper that keeps a database error, a missing
 * row and a found row apart. Create and update refuse a bad name before touching the database,
 * then hand a change set to the project mapping.
 */
#include "orlix/db/repository/projects.h"

#include "orlix/core/lowercase.h"
#include "orlix/core/text_limits.h"
#include "orlix/core/white_space.h"
#include "repository/like_pattern.h"
#include "repository/sql.h"

namespace orlix::db {
namespace {

constexpr std::string_view kList = "SELECT * FROM projects WHERE user_id = ? AND owner_key = ?";
constexpr std::string_view kGetById = "SELECT * FROM projects WHERE user_id = ? AND owner_key = ? AND id = ? LIMIT 1";
// unicode_lower is not built into SQLite, so the connection must have it registered or the
// statement does not prepare. The doubled backslash reaches SQLite as a single one, the escape
// character of the pattern. With no ORDER BY, SQLite is free to pick which of several matches
// LIMIT 1 keeps.
constexpr std::string_view kFindByName =
    "SELECT * FROM projects WHERE user_id = ? AND owner_key = ? AND unicode_lower(name) LIKE ? ESCAPE '\\' LIMIT 1";
constexpr std::string_view kRecentNotes =
    "SELECT * FROM notes WHERE deleted_at IS NULL AND owner_key = ? AND project_id = ? "
    "ORDER BY created_at DESC LIMIT ?";

// A name a receiving device would refuse: blank, or longer than projects::kMaxProjectNameChars.
Status name_refusal(std::string_view name) {
  if (auto why = text::limit_refusal("Name", name, projects::kMaxProjectNameChars, text::Blank::Refused)) {
    return error::Error::validation(std::move(*why));
  }
  return {};
}

// Failure travels in the outer Result and absence in the inner optional, so callers must test both
// before using the project.
Result<std::optional<project::Model>> first_project(Connection& conn, std::string_view sql,
                                                    const std::vector<SqlValue>& params) {
  auto row = detail::query_first(conn, sql, params);
  if (!row) return std::move(row).error();
  if (!*row) return std::optional<project::Model>();
  auto project = project::kMapping.read(**row);
  if (!project) return std::move(project).error();
  return std::optional<project::Model>(std::move(*project));
}

}  // namespace

Result<std::vector<project::Model>> ProjectRepository::list(Connection& conn, std::int64_t user_id,
                                                            std::string_view owner_key) const {
  auto rows = detail::query_all(conn, kList, {user_id, std::string(owner_key)});
  if (!rows) return std::move(rows).error();
  std::vector<project::Model> projects;
  projects.reserve(rows->size());
  for (const Row& row : *rows) {
    auto project = project::kMapping.read(row);
    // One row that does not map fails the whole list; no partial list is returned.
    if (!project) return std::move(project).error();
    projects.push_back(std::move(*project));
  }
  return projects;
}

Result<std::optional<project::Model>> ProjectRepository::get_by_id(Connection& conn, std::int64_t user_id,
                                                                   std::string_view owner_key, std::int64_t id) const {
  return first_project(conn, kGetById, {user_id, std::string(owner_key), id});
}

Result<std::optional<project::Model>> ProjectRepository::find_by_name(Connection& conn, std::int64_t user_id,
                                                                      std::string_view owner_key,
                                                                      std::string_view name) const {
  const std::string_view trimmed = text::trim_white_space(name);
  // A blank search would otherwise become %%, which matches every name, so it ends here as no
  // match.
  if (trimmed.empty()) return std::optional<project::Model>();
  // Escaping comes before the outer % signs are added, so those two stay wildcards. A search for "
  // Ab " becomes %ab% and also finds a project named Cabin.
  const std::string pattern = "%" + detail::escape_like(text::to_lowercase(trimmed)) + "%";
  return first_project(conn, kFindByName, {user_id, std::string(owner_key), pattern});
}

Result<project::Model> ProjectRepository::create(Connection& conn, std::int64_t user_id, std::string_view owner_key,
                                                 const NewProject& project) const {
  if (Status named = name_refusal(project.name); !named) return std::move(named).error();
  const time::Timestamp now = clock_->now();
  ChangeSet changes = project::kMapping.new_change_set();
  changes.set("user_id", user_id);
  changes.set("owner_key", owner_key);
  changes.set("name", project.name);
  changes.set("description", project.description);
  // An unset status is stored as Active and, on the next line, an unset health as Green.
  changes.set("status", project.status.value_or(ProjectStatus::Active));
  changes.set("health", project.health.value_or(ProjectHealth::Green));
  changes.set("icon_emoji", project.icon_emoji);
  changes.set("created_at", now);
  changes.set("updated_at", now);
  return project::kMapping.insert(conn, changes);
}

Result<project::Model> ProjectRepository::update(Connection& conn, std::int64_t user_id, std::string_view owner_key,
                                                 std::int64_t id, const ProjectChanges& changes) const {
  // The name is checked only when it is being changed, so other fields can be edited without
  // judging the stored name again.
  if (changes.name) {
    if (Status named = name_refusal(*changes.name); !named) return std::move(named).error();
  }
  // The lookup is bound to user and owner, so a project of somebody else ends as not found and is
  // not updated.
  auto stored = get_by_id(conn, user_id, owner_key, id);
  if (!stored) return std::move(stored).error();
  if (!*stored) return error::Error::not_found("Project not found");
  ChangeSet update = project::kMapping.change_set_of(**stored);
  if (changes.name) update.set("name", *changes.name);
  if (changes.description) update.set("description", *changes.description);
  if (changes.icon_emoji) update.set("icon_emoji", *changes.icon_emoji);
  if (changes.status) update.set("status", *changes.status);
  if (changes.health) update.set("health", *changes.health);
  // The time moves even when no other field was given.
  update.set("updated_at", clock_->now());
  return project::kMapping.update(conn, update);
}

Result<std::vector<note::Model>> ProjectRepository::recent_notes(Connection& conn, std::string_view owner_key,
                                                                std::int64_t project_id, std::uint64_t limit) const {
  // sql_count caps the unsigned limit at the largest signed 64-bit value, which keeps a huge limit
  // from turning negative.
  auto rows = detail::query_all(conn, kRecentNotes, {std::string(owner_key), project_id, detail::sql_count(limit)});
  if (!rows) return std::move(rows).error();
  std::vector<note::Model> notes;
  notes.reserve(rows->size());
  for (const Row& row : *rows) {
    auto note = note::kMapping.read(row);
    if (!note) return std::move(note).error();
    notes.push_back(std::move(*note));
  }
  return notes;
}

}  // namespace orlix::db
