// The user's simple lists (`lists`) and their items (`list_items`). Lists belong to the installation, not
// to an account: nothing here filters by owner. Lists are ordered by name, items by `sort_order`.
//   ListRepository lists;
//   auto groceries = lists.get_or_create_by_name(conn, "Groceries", ListType::Shopping);  // stored "groceries"
//   auto item = lists.add_item(conn, groceries->id, "oat milk", note_id);
//   if (auto spoken = lists.find_item_by_text(conn, groceries->id, "OAT"); spoken && *spoken) ...
// Holds no state but its clock and opens no transaction. Failures are the database variant of error::Error,
// and NotFound "List item not found" for completing, uncompleting or editing the text of an absent item.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "orlix/core/clock.h"
#include "orlix/core/result.h"
#include "orlix/db/change_set.h"
#include "orlix/db/connection.h"
#include "orlix/db/entities/list.h"
#include "orlix/db/entities/list_item.h"

namespace orlix::db {

class ListRepository {
 public:
  explicit ListRepository(const time::Clock& clock = time::system_clock()) : clock_(&clock) {}

  // Inserts a list with the name as given and `created_at` = now (`updated_at` stays unset). A name already
  // in use, compared byte for byte, fails with the unique-constraint error.
  Result<list::Model> create(Connection& conn, std::string_view name, ListType list_type,
                             std::optional<std::string_view> description,
                             std::optional<std::string_view> icon_emoji) const;

  // The list whose stored name is exactly `name` lowercased (not trimmed), or a new one of that name and
  // `list_type` without description or icon; `list_type` is ignored when the list exists. Lists created by
  // `create` with capitals are not found. Two first uses of one name at the same moment yield one list.
  Result<list::Model> get_or_create_by_name(Connection& conn, std::string_view name, ListType list_type) const;

  // Every list, ordered by name.
  Result<std::vector<list::Model>> list_all(Connection& conn) const;

  // The list `id`, or nullopt.
  Result<std::optional<list::Model>> get_list(Connection& conn, std::int64_t id) const;

  // Deletes the list and, through the cascading key, its items; an absent id changes nothing and succeeds.
  Status delete_list(Connection& conn, std::int64_t id) const;

  // The list's items, completed or not, ordered by `sort_order`.
  Result<std::vector<list_item::Model>> list_items(Connection& conn, std::int64_t list_id) const;

  // Appends an item (text as given, not completed, `created_at` = now) with a `sort_order` one above the
  // list's highest (1 in an empty list). The order is computed in the insert itself, so two appends never
  // share a position. A list id naming no list fails with the foreign-key error.
  Result<list_item::Model> add_item(Connection& conn, std::int64_t list_id, std::string_view text,
                                    std::optional<std::int64_t> note_id) const;

  // The item `id`, or nullopt.
  Result<std::optional<list_item::Model>> get_item(Connection& conn, std::int64_t item_id) const;

  // Replaces the item's text (as given, empty allowed), keeping every other column; returns it as updated.
  Result<list_item::Model> update_item_text(Connection& conn, std::int64_t item_id, std::string_view text) const;

  // Moves the item to `sort_order`, any value, duplicates allowed; false when no item has that id.
  Result<bool> set_item_sort_order(Connection& conn, std::int64_t item_id, std::int32_t sort_order) const;

  // The first item, by `sort_order`, whose lowercased text contains `text` trimmed and lowercased; nullopt
  // for a blank text, without a query.
  Result<std::optional<list_item::Model>> find_item_by_text(Connection& conn, std::int64_t list_id,
                                                            std::string_view text) const;

  // Marks the item completed with `completed_at` = now (a completed item gets a new time), or not completed
  // with no `completed_at`; returns it as updated.
  Result<list_item::Model> complete_item(Connection& conn, std::int64_t item_id) const;
  Result<list_item::Model> uncomplete_item(Connection& conn, std::int64_t item_id) const;

  // Deletes the item; an absent id changes nothing and succeeds.
  Status delete_item(Connection& conn, std::int64_t item_id) const;

  // Deletes the list's completed items in one statement and returns how many there were.
  Result<std::uint64_t> clear_completed(Connection& conn, std::int64_t list_id) const;

 private:
  Result<list_item::Model> set_completed(Connection& conn, std::int64_t item_id, bool completed) const;
  // The stored item as a change set, or NotFound "List item not found".
  Result<ChangeSet> stored_item_changes(Connection& conn, std::int64_t item_id) const;

  const time::Clock* clock_;
};

}  // namespace orlix::db
