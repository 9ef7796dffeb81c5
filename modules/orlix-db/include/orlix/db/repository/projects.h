// The user's projects (`projects`). Every operation is confined to one user id and one owner key: a row
// matches only when both equal the caller's, so another user's or another account's projects, and rows not
// yet adopted by an account (no owner key), are invisible.
//   ProjectRepository projects;
//   auto created = projects.create(conn, user_id, owner_key, {.name = "Roadmap"});   // active, green
//   auto spoken = projects.find_by_name(conn, user_id, owner_key, " roadmap ");
// Holds no state but its clock and opens no transaction. Failures are the database variant of error::Error,
// and NotFound "Project not found" for an update of an absent project; reads report absence as nullopt.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orlix/core/clock.h"
#include "orlix/core/result.h"
#include "orlix/db/connection.h"
#include "orlix/db/entities/note.h"
#include "orlix/db/entities/project.h"

namespace orlix::db {

namespace projects {
// The longest project name every device takes, in characters.
inline constexpr std::size_t kMaxProjectNameChars = 500;
}  // namespace projects

// A project to create; absent optional texts are stored as NULL, an absent status as active and an absent
// health as green. The name must not be blank nor longer than projects::kMaxProjectNameChars; nothing else is
// validated.
struct NewProject {
  std::string name;
  std::optional<std::string> description;
  std::optional<std::string> icon_emoji;
  std::optional<ProjectStatus> status;
  std::optional<ProjectHealth> health;
};

// The columns an update writes: each given one replaces the stored value, an absent one keeps it (so a
// description or emoji cannot be cleared here).
struct ProjectChanges {
  std::optional<std::string> name;
  std::optional<std::string> description;
  std::optional<std::string> icon_emoji;
  std::optional<ProjectStatus> status;
  std::optional<ProjectHealth> health;
};

class ProjectRepository {
 public:
  explicit ProjectRepository(const time::Clock& clock = time::system_clock()) : clock_(&clock) {}

  // Every project of the user and owner, archived ones included, in the database's order.
  Result<std::vector<project::Model>> list(Connection& conn, std::int64_t user_id, std::string_view owner_key) const;

  // The project `id`, archived or not, or nullopt.
  Result<std::optional<project::Model>> get_by_id(Connection& conn, std::int64_t user_id, std::string_view owner_key,
                                                  std::int64_t id) const;

  // The first project (in the database's order) whose name contains `name`, trimmed, both lowercased by
  // Unicode rules ("ÉTÉ" finds "Été"); nullopt for a blank name, without a query. `%`, `_` and `\` in the name
  // match only themselves, so a spoken name never acts as a wildcard.
  Result<std::optional<project::Model>> find_by_name(Connection& conn, std::int64_t user_id, std::string_view owner_key,
                                                     std::string_view name) const;

  // Inserts the project under the user id and owner key with `created_at` = `updated_at` = now; returns it
  // with its new id. A blank name is the validation error "Name cannot be empty", one over
  // projects::kMaxProjectNameChars "Name cannot be longer than 500 characters"; nothing is written then. A name
  // already used under the same owner key fails with the unique-constraint error.
  Result<project::Model> create(Connection& conn, std::int64_t user_id, std::string_view owner_key,
                                const NewProject& project) const;

  // Writes the given columns and `updated_at` = now to the project `id`, and returns it as updated. Owner,
  // user, `created_at` and `archived_at` are never written (archiving by status does not set `archived_at`).
  // Fails with NotFound "Project not found" when get_by_id finds nothing, and on a given name as create does.
  Result<project::Model> update(Connection& conn, std::int64_t user_id, std::string_view owner_key, std::int64_t id,
                                const ProjectChanges& changes) const;

  // The live notes of the owner linked to the project, newest `created_at` first, at most `limit`. Notes are
  // scoped by owner key only, not by user id.
  Result<std::vector<note::Model>> recent_notes(Connection& conn, std::string_view owner_key, std::int64_t project_id,
                                                std::uint64_t limit) const;

 private:
  const time::Clock* clock_;
};

}  // namespace orlix::db
