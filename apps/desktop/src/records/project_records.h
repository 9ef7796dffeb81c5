// A project as the UI receives it (its status and health as lower-case variant names: "onhold", never
// "on_hold"), a project's status page, the `input` of create_project and update_project, and the readings of
// the status and health words the UI sends.
//   auto status = projects::parse_status(input.status.value_or(""));   // "ON_HOLD" -> OnHold, "onhold" -> none
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "orlix/db/entities/note.h"
#include "orlix/db/entities/project.h"
#include "orlix/json/record.h"

namespace orlix::records {

struct ProjectResponse {
  std::int64_t id = 0;
  std::string name;
  std::optional<std::string> description;
  std::string status;  // "active", "onhold", "completed", "archived"
  std::string health;  // "green", "yellow", "red"
  std::optional<std::string> icon_emoji;
  std::string created_at;
  std::optional<std::string> updated_at;
  std::optional<std::string> archived_at;
};

// One of a project's newest notes; its time is written with "Z", unlike every other reply of projects.
struct RecentProjectNote {
  std::int64_t id = 0;
  std::string title;
  std::optional<std::string> summary;
  std::string created_at;
};

struct ProjectStatusResponse {
  ProjectResponse project;
  std::uint64_t tasks_total = 0;
  std::uint64_t tasks_pending = 0;
  std::vector<RecentProjectNote> recent_notes;
};

// Texts are stored as given; a status or health word that is not recognised counts as absent.
struct CreateProjectInput {
  std::string name;
  std::optional<std::string> description;
  std::optional<std::string> status;
  std::optional<std::string> health;
  std::optional<std::string> icon_emoji;
};

struct UpdateProjectInput {
  std::optional<std::string> name;
  std::optional<std::string> description;
  std::optional<std::string> status;
  std::optional<std::string> health;
  std::optional<std::string> icon_emoji;
};

namespace projects {

ProjectResponse project_to_response(db::project::Model row);
RecentProjectNote recent_note(db::note::Model row);

// "active", "on_hold", "completed", "archived" in any letter case, compared whole (nothing trimmed).
std::optional<db::ProjectStatus> parse_status(std::string_view text);
// "green", "yellow", "red" in any letter case, compared whole.
std::optional<db::ProjectHealth> parse_health(std::string_view text);

}  // namespace projects
}  // namespace orlix::records

namespace orlix::json {

template <>
struct Record<records::ProjectResponse> {
  using T = records::ProjectResponse;
  static constexpr std::string_view name = "ProjectResponse";
  static constexpr auto fields = std::tuple{
      required("id", &T::id),
      required("name", &T::name),
      optional("description", &T::description),
      required("status", &T::status),
      required("health", &T::health),
      optional("iconEmoji", &T::icon_emoji),
      required("createdAt", &T::created_at),
      optional("updatedAt", &T::updated_at),
      optional("archivedAt", &T::archived_at),
  };
};

template <>
struct Record<records::RecentProjectNote> {
  using T = records::RecentProjectNote;
  static constexpr std::string_view name = "RecentProjectNote";
  static constexpr auto fields = std::tuple{
      required("id", &T::id),
      required("title", &T::title),
      optional("summary", &T::summary),
      required("createdAt", &T::created_at),
  };
};

template <>
struct Record<records::ProjectStatusResponse> {
  using T = records::ProjectStatusResponse;
  static constexpr std::string_view name = "ProjectStatusResponse";
  static constexpr auto fields = std::tuple{
      required("project", &T::project),
      required("tasksTotal", &T::tasks_total),
      required("tasksPending", &T::tasks_pending),
      required("recentNotes", &T::recent_notes),
  };
};

template <>
struct Record<records::CreateProjectInput> {
  using T = records::CreateProjectInput;
  static constexpr std::string_view name = "CreateProjectInput";
  static constexpr auto fields = std::tuple{
      required("name", &T::name),
      optional("description", &T::description),
      optional("status", &T::status),
      optional("health", &T::health),
      optional("iconEmoji", &T::icon_emoji),
  };
};

template <>
struct Record<records::UpdateProjectInput> {
  using T = records::UpdateProjectInput;
  static constexpr std::string_view name = "UpdateProjectInput";
  static constexpr auto fields = std::tuple{
      optional("name", &T::name),
      optional("description", &T::description),
      optional("status", &T::status),
      optional("health", &T::health),
      optional("iconEmoji", &T::icon_emoji),
  };
};

}  // namespace orlix::json
