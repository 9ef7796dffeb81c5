// The `projects` table. A name is unique per owner key, and among rows without an owner key per user id.
// `owner_key` is the record's third field although the table added it as its last column.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "orlix/core/timestamp.h"
#include "orlix/db/enum_texts.h"
#include "orlix/db/mapping.h"

namespace orlix::db {

// A project's stage is held in memory as this enumeration and named in text by the table below, so
// an enumerator can be renamed freely, while a changed text no longer matches rows already written
// with the old one.
enum class ProjectStatus { Active, OnHold, Completed, Archived };
inline constexpr auto kProjectStatusTexts = enum_table<ProjectStatus>("ProjectStatus",
                                                                      {{ProjectStatus::Active, "active"},
                                                                       {ProjectStatus::OnHold, "on_hold"},
                                                                       {ProjectStatus::Completed, "completed"},
                                                                       {ProjectStatus::Archived, "archived"}});
// The argument's value is ignored; its type alone selects the overload, so any ProjectStatus
// yields the same whole table, by reference to a constant that lives as long as the program.
constexpr const auto& enum_texts(ProjectStatus) { return kProjectStatusTexts; }

enum class ProjectHealth { Green, Yellow, Red };
inline constexpr auto kProjectHealthTexts = enum_table<ProjectHealth>(
    "ProjectHealth", {{ProjectHealth::Green, "green"}, {ProjectHealth::Yellow, "yellow"}, {ProjectHealth::Red, "red"}});
constexpr const auto& enum_texts(ProjectHealth) { return kProjectHealthTexts; }

namespace project {

// A default-constructed record is Active and Green with zero ids and no owner key.
struct Model {
  std::int64_t id = 0;
  std::int64_t user_id = 0;
  std::optional<std::string> owner_key;
  std::string name;
  std::optional<std::string> description;
  ProjectStatus status = ProjectStatus::Active;
  ProjectHealth health = ProjectHealth::Green;
  std::optional<std::string> icon_emoji;
  time::Timestamp created_at;
  std::optional<time::Timestamp> updated_at;
  // Independent of `status`: nothing in this record ties the two, so code that sets Archived must
  // also set this time itself.
  std::optional<time::Timestamp> archived_at;

  // Compares every member, including `id` and the times; an absent optional differs from one
  // holding an empty string.
  friend bool operator==(const Model&, const Model&) = default;
};

// Pairs each column name with its member by pointer, so a new member needs its own line here as
// well as in Model.
inline constexpr Mapping kMapping{
    "projects",
    key("id", &Model::id),
    field("user_id", &Model::user_id),
    field("owner_key", &Model::owner_key),
    field("name", &Model::name),
    field("description", &Model::description),
    field("status", &Model::status),
    field("health", &Model::health),
    field("icon_emoji", &Model::icon_emoji),
    field("created_at", &Model::created_at),
    field("updated_at", &Model::updated_at),
    field("archived_at", &Model::archived_at),
};

}  // namespace project
}  // namespace orlix::db
