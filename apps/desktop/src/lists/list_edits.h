// The list features' work behind the list commands, each on one pooled connection with the repository on the
// state's clock. Lists belong to no account: every operation works on all of them, whoever is signed in, and
// none emits an event. Errors are the texts the front end shows (a database error's display text, "List not
// found"). Block on the database.
//   auto item = lists::add_item(state, list_id, input);  if (!item) return item.error();
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "app/app_state.h"
#include "records/list_inputs.h"
#include "records/list_item_response.h"
#include "records/list_response.h"
#include "records/outcome.h"

namespace orlix::lists {

// Every list by name, each with its items by sort order.
records::Outcome<std::vector<records::ListWithItemsResponse>> all_with_items(const app::AppState& state);
// A name already taken is a database error.
records::Outcome<records::ListResponse> create(const app::AppState& state, const records::CreateListInput& input);
records::Outcome<records::ListWithItemsResponse> find_with_items(const app::AppState& state, std::int64_t list_id);
// The list's items go with it; an absent list is no error.
records::Outcome<std::monostate> remove(const app::AppState& state, std::int64_t list_id);

// Placed after the list's last item.
records::Outcome<records::ListItemResponse> add_item(const app::AppState& state, std::int64_t list_id, const records::AddItemInput& input);
records::Outcome<records::ListItemResponse> edit_item_text(const app::AppState& state, std::int64_t item_id, const std::string& text);
// Completed now (again when it already was), or open without a completion time.
records::Outcome<records::ListItemResponse> tick_item(const app::AppState& state, std::int64_t item_id, bool completed);
// An absent item is no error.
records::Outcome<std::monostate> remove_item(const app::AppState& state, std::int64_t item_id);
// Pair by pair, without a transaction: an id of no item is passed over, and a failure keeps the pairs applied
// before it.
records::Outcome<std::monostate> reorder_items(const app::AppState& state, const records::ReorderItemsInput& input);
// The number of completed items deleted.
records::Outcome<std::uint64_t> clear_completed(const app::AppState& state, std::int64_t list_id);

}  // namespace orlix::lists
