// The list features' work behind the list commands, each on one pooled connection with the repository on the
// state's clock. Lists belong to no account: every operation works on all of them, whoever is signed in, and
// none emits an event. Each fails with a ListFailure (list_failure.h). Block on the database.
//   auto item = lists::add_item(state, list_id, input);  // or a ListFailure: NotFound, Store
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "app/app_state.h"
#include "lists/list_failure.h"
#include "records/list_inputs.h"
#include "records/list_item_response.h"
#include "records/list_response.h"

namespace orlix::lists {

// Every list by name, each with its items by sort order.
ListResult<std::vector<records::ListWithItemsResponse>> all_with_items(const app::AppState& state);
// A name already taken is a database error.
ListResult<records::ListResponse> create(const app::AppState& state, const records::CreateListInput& input);
ListResult<records::ListWithItemsResponse> find_with_items(const app::AppState& state, std::int64_t list_id);
// The list's items go with it; an absent list is no error.
ListResult<std::monostate> remove(const app::AppState& state, std::int64_t list_id);

// Placed after the list's last item.
ListResult<records::ListItemResponse> add_item(const app::AppState& state, std::int64_t list_id, const records::AddItemInput& input);
ListResult<records::ListItemResponse> edit_item_text(const app::AppState& state, std::int64_t item_id, const std::string& text);
// Completed now (again when it already was), or open without a completion time.
ListResult<records::ListItemResponse> tick_item(const app::AppState& state, std::int64_t item_id, bool completed);
// An absent item is no error.
ListResult<std::monostate> remove_item(const app::AppState& state, std::int64_t item_id);
// Pair by pair, without a transaction: an id of no item is passed over, and a failure keeps the pairs applied
// before it.
ListResult<std::monostate> reorder_items(const app::AppState& state, const records::ReorderItemsInput& input);
// The number of completed items deleted.
ListResult<std::uint64_t> clear_completed(const app::AppState& state, std::int64_t list_id);

}  // namespace orlix::lists
