// A list item as the UI receives it, and a list together with its items and their counts. Times are in UTC
// with the offset written "+00:00" (never "Z").
//   auto reply = lists::with_items(std::move(list_row), std::move(item_rows));
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "orlix/db/entities/list.h"
#include "orlix/db/entities/list_item.h"
#include "orlix/json/record.h"
#include "records/list_response.h"

namespace orlix::records {

struct ListItemResponse {
  std::int64_t id = 0;
  std::int64_t list_id = 0;
  std::string text;
  bool completed = false;
  std::int32_t sort_order = 0;
  std::optional<std::int64_t> note_id;
  std::string created_at;
  std::optional<std::string> completed_at;
};

struct ListWithItemsResponse {
  ListResponse list;
  std::vector<ListItemResponse> items;  // in the order given
  std::uint64_t total_items = 0;
  std::uint64_t completed_items = 0;
};

namespace lists {

ListItemResponse item_to_response(db::list_item::Model row);

// The list's reply with its items in the order given, counting them and the completed ones.
ListWithItemsResponse with_items(db::list::Model list, std::vector<db::list_item::Model> items);

}  // namespace lists
}  // namespace orlix::records

namespace orlix::json {

template <>
struct Record<records::ListItemResponse> {
  using T = records::ListItemResponse;
  static constexpr std::string_view name = "ListItemResponse";
  static constexpr auto fields = std::tuple{
      required("id", &T::id),
      required("listId", &T::list_id),
      required("text", &T::text),
      required("completed", &T::completed),
      required("sortOrder", &T::sort_order),
      optional("noteId", &T::note_id),
      required("createdAt", &T::created_at),
      optional("completedAt", &T::completed_at),
  };
};

template <>
struct Record<records::ListWithItemsResponse> {
  using T = records::ListWithItemsResponse;
  static constexpr std::string_view name = "ListWithItemsResponse";
  static constexpr auto fields = std::tuple{
      required("list", &T::list),
      required("items", &T::items),
      required("totalItems", &T::total_items),
      required("completedItems", &T::completed_items),
  };
};

}  // namespace orlix::json
