// A synced project. Written compactly with its 9 keys in declared order and absent values as null; status and
// health stay texts here, checked by the decoder. Reading takes the keys by name and skips unknown keys; it
// must be one JSON object.
//   Result<ProjectDocument> p = json::from_text<ProjectDocument>(plaintext);
#pragma once

#include <optional>
#include <string>
#include <tuple>

#include "orlix/core/timestamp.h"
#include "orlix/json/record.h"

namespace orlix::sync {

struct ProjectDocument {
  std::string sync_id;
  std::string name;
  std::optional<std::string> description;
  std::string status;  // "active", "on_hold", "completed", "archived"
  std::string health;  // "green", "yellow", "red"
  std::optional<std::string> icon;
  time::Timestamp created_at;
  std::optional<time::Timestamp> updated_at;
  std::optional<time::Timestamp> archived_at;
};

}  // namespace orlix::sync

namespace orlix::json {

template <>
struct Record<sync::ProjectDocument> {
  using T = sync::ProjectDocument;
  static constexpr std::string_view name = "ProjectDocument";
  static constexpr bool object_only = true;
  static constexpr auto fields = std::tuple{
      required("syncId", &T::sync_id),
      required("name", &T::name),
      optional("description", &T::description),
      required("status", &T::status),
      required("health", &T::health),
      optional("icon", &T::icon),
      required("createdAt", &T::created_at),
      optional("updatedAt", &T::updated_at),
      optional("archivedAt", &T::archived_at),
  };
};

}  // namespace orlix::json
