#include "records/list_item_response.h"

#include <algorithm>
#include <utility>

#include "records/collection_helpers.h"
#include "records/parsed_text.h"

namespace orlix::records::lists {

ListItemResponse item_to_response(db::list_item::Model row) {
  return ListItemResponse{
      .id = row.id,
      .list_id = row.list_id,
      .text = std::move(row.text),
      .completed = row.completed,
      .sort_order = row.sort_order,
      .note_id = row.note_id,
      .created_at = utc_instant_text(row.created_at),
      .completed_at = optional_utc_instant_text(row.completed_at),
  };
}

ListWithItemsResponse with_items(db::list::Model list, std::vector<db::list_item::Model> items) {
  const auto completed = std::count_if(items.begin(), items.end(),
                                       [](const db::list_item::Model& item) { return item.completed; });
  const std::uint64_t total = items.size();
  return ListWithItemsResponse{
      .list = list_response(std::move(list)),
      .items = list_item_models_to_responses(std::move(items)),
      .total_items = total,
      .completed_items = static_cast<std::uint64_t>(completed),
  };
}

}  // namespace orlix::records::lists
