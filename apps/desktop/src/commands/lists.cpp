// The list commands: the lists with their items, list and item edits, ticking items off, reordering and
// clearing them. Lists belong to no account: every command works on all of them, whoever is signed in, and
// none emits an event.
#include <cstdint>
#include <string>
#include <variant>

#include "commands/all.h"
#include "commands/args.h"
#include "commands/blocking_command.h"
#include "commands/room_reply.h"
#include "lists/list_edits.h"
#include "records/list_inputs.h"
#include "records/json_text.h"

namespace orlix::commands {
namespace {

Reply list_lists(const CommandCall& call) { return reply_of(lists::all_with_items(*call.app.state)); }

Reply create_list(const CommandCall& call) {
  auto input = require_arg<records::CreateListInput>(call, "input");
  if (!input) return input.error();
  return reply_of(lists::create(*call.app.state, *input));
}

Reply get_list(const CommandCall& call) {
  auto id = require_arg<std::int64_t>(call, "id");
  if (!id) return id.error();
  return reply_of(lists::find_with_items(*call.app.state, *id));
}

Reply delete_list(const CommandCall& call) {
  auto id = require_arg<std::int64_t>(call, "id");
  if (!id) return id.error();
  return null_reply_of(lists::remove(*call.app.state, *id));
}

Reply add_list_item(const CommandCall& call) {
  auto list_id = require_arg<std::int64_t>(call, "listId");
  if (!list_id) return list_id.error();
  auto input = require_arg<records::AddItemInput>(call, "input");
  if (!input) return input.error();
  return reply_of(lists::add_item(*call.app.state, *list_id, *input));
}

Reply update_list_item(const CommandCall& call) {
  auto item_id = require_arg<std::int64_t>(call, "itemId");
  if (!item_id) return item_id.error();
  auto text = require_string(call, "text");
  if (!text) return text.error();
  return reply_of(lists::edit_item_text(*call.app.state, *item_id, *text));
}

template <bool Completed>
Reply tick_list_item(const CommandCall& call) {
  auto item_id = require_arg<std::int64_t>(call, "itemId");
  if (!item_id) return item_id.error();
  return reply_of(lists::tick_item(*call.app.state, *item_id, Completed));
}

Reply delete_list_item(const CommandCall& call) {
  auto item_id = require_arg<std::int64_t>(call, "itemId");
  if (!item_id) return item_id.error();
  return null_reply_of(lists::remove_item(*call.app.state, *item_id));
}

Reply reorder_list_items(const CommandCall& call) {
  auto input = require_arg<records::ReorderItemsInput>(call, "input");
  if (!input) return input.error();
  return null_reply_of(lists::reorder_items(*call.app.state, *input));
}

Reply clear_completed_items(const CommandCall& call) {
  auto list_id = require_arg<std::int64_t>(call, "listId");
  if (!list_id) return list_id.error();
  auto cleared = lists::clear_completed(*call.app.state, *list_id);
  if (!cleared) return room_error(cleared.error());
  return records::JsonText{std::to_string(*cleared)};
}

}  // namespace

void register_list_commands(CommandRegistry& registry) {
  // list_lists {} -> [ListWithItemsResponse]: every list by name, each with its items by sort order.
  registry.add("list_lists", on_blocking_pool<list_lists>);
  // create_list {input: CreateListInput} -> ListResponse; a name already taken is a database error.
  registry.add("create_list", on_blocking_pool<create_list>);
  // get_list {id} -> ListWithItemsResponse; "List not found".
  registry.add("get_list", on_blocking_pool<get_list>);
  // delete_list {id} -> null; its items go with it; an absent list is no error.
  registry.add("delete_list", on_blocking_pool<delete_list>);
  // add_list_item {listId, input: AddItemInput} -> ListItemResponse, placed after the list's last item.
  registry.add("add_list_item", on_blocking_pool<add_list_item>);
  // update_list_item {itemId, text} -> ListItemResponse with only its text replaced.
  registry.add("update_list_item", on_blocking_pool<update_list_item>);
  // complete_list_item {itemId} -> ListItemResponse, completed now (again when it already was).
  registry.add("complete_list_item", on_blocking_pool<tick_list_item<true>>);
  // uncomplete_list_item {itemId} -> ListItemResponse, open without a completion time.
  registry.add("uncomplete_list_item", on_blocking_pool<tick_list_item<false>>);
  // delete_list_item {itemId} -> null; an absent item is no error.
  registry.add("delete_list_item", on_blocking_pool<delete_list_item>);
  // reorder_list_items {input: {orders: [[itemId, sortOrder]]}} -> null; unknown items are passed over.
  registry.add("reorder_list_items", on_blocking_pool<reorder_list_items>);
  // clear_completed_items {listId} -> the number of completed items deleted.
  registry.add("clear_completed_items", on_blocking_pool<clear_completed_items>);
}

}  // namespace orlix::commands
