// A list as the UI receives it, from a list row: its type as its stored text and its times in UTC with the
// offset written "+00:00" (never "Z").
//   std::vector<ListResponse> lists = commands::list_models_to_responses(std::move(rows));
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

#include "orlix/db/entities/list.h"
#include "orlix/json/record.h"

namespace orlix::records {

struct ListResponse {
  std::int64_t id = 0;
  std::string name;
  std::string list_type;
  std::optional<std::string> description;
  std::optional<std::string> icon_emoji;
  std::string created_at;
  std::optional<std::string> updated_at;
};

ListResponse list_response(db::list::Model row);

}  // namespace orlix::records

namespace orlix::json {

template <>
struct Record<records::ListResponse> {
  using T = records::ListResponse;
  static constexpr std::string_view name = "ListResponse";
  static constexpr auto fields = std::tuple{
      required("id", &T::id),
      required("name", &T::name),
      required("listType", &T::list_type),
      optional("description", &T::description),
      optional("iconEmoji", &T::icon_emoji),
      required("createdAt", &T::created_at),
      optional("updatedAt", &T::updated_at),
  };
};

}  // namespace orlix::json
