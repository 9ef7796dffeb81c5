// The list commands: the lists with their items, list and item edits, ticking items off, reordering and
// clearing them. Lists belong to no account: every command works on all of them, whoever is signed in, and
// none emits an event.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "commands/all.h"
#include "commands/args.h"
#include "commands/blocking_command.h"
#include "orlix/db/repository/lists.h"
#include "records/list_inputs.h"
#include "records/list_item_response.h"
#include "records/reply_body.h"

namespace orlix::commands {
namespace {

// `work(conn, repo)` on a pooled connection, with the repository on the state's clock.
template <class Work>
Reply with_list_repository(const CommandCall& call, Work work) {
  auto conn = call.app.state->db()->acquire();
  if (!conn) return conn.error();
  return work(**conn, db::ListRepository(call.app.state->clock()));
}

Reply item_reply(Result<db::list_item::Model> item) {
  if (!item) return item.error();
  return JsonText{reply_body(lists::item_to_response(std::move(*item)))};
}

Reply list_lists(const CommandCall& call) {
  return with_list_repository(call, [](db::Connection& conn, const db::ListRepository& repo) -> Reply {
    auto rows = repo.list_all(conn);
    if (!rows) return rows.error();
    std::vector<ListWithItemsResponse> out;
    out.reserve(rows->size());
    for (db::list::Model& row : *rows) {
      auto items = repo.list_items(conn, row.id);
      if (!items) return items.error();
      out.push_back(lists::with_items(std::move(row), std::move(*items)));
    }
    return JsonText{reply_body(out)};
  });
}

Reply create_list(const CommandCall& call) {
  auto input = require_arg<CreateListInput>(call, "input");
  if (!input) return input.error();
  const db::ListType type = input->list_type ? lists::parse_list_type(*input->list_type) : db::ListType::General;
  return with_list_repository(call, [&](db::Connection& conn, const db::ListRepository& repo) -> Reply {
    auto created = repo.create(conn, input->name, type, input->description, input->icon_emoji);
    if (!created) return created.error();
    return JsonText{reply_body(list_response(std::move(*created)))};
  });
}

Reply get_list(const CommandCall& call) {
  auto id = require_arg<std::int64_t>(call, "id");
  if (!id) return id.error();
  return with_list_repository(call, [&](db::Connection& conn, const db::ListRepository& repo) -> Reply {
    auto list = repo.get_list(conn, *id);
    if (!list) return list.error();
    if (!*list) return CommandError("List not found");
    auto items = repo.list_items(conn, *id);
    if (!items) return items.error();
    return JsonText{reply_body(lists::with_items(std::move(**list), std::move(*items)))};
  });
}

Reply delete_list(const CommandCall& call) {
  auto id = require_arg<std::int64_t>(call, "id");
  if (!id) return id.error();
  return with_list_repository(call, [&](db::Connection& conn, const db::ListRepository& repo) -> Reply {
    if (auto deleted = repo.delete_list(conn, *id); !deleted) return deleted.error();
    return JsonText::null();
  });
}

Reply add_list_item(const CommandCall& call) {
  auto list_id = require_arg<std::int64_t>(call, "listId");
  if (!list_id) return list_id.error();
  auto input = require_arg<AddItemInput>(call, "input");
  if (!input) return input.error();
  return with_list_repository(call, [&](db::Connection& conn, const db::ListRepository& repo) {
    return item_reply(repo.add_item(conn, *list_id, input->text, input->note_id));
  });
}

Reply update_list_item(const CommandCall& call) {
  auto item_id = require_arg<std::int64_t>(call, "itemId");
  if (!item_id) return item_id.error();
  auto text = require_string(call, "text");
  if (!text) return text.error();
  return with_list_repository(call, [&](db::Connection& conn, const db::ListRepository& repo) {
    return item_reply(repo.update_item_text(conn, *item_id, *text));
  });
}

template <Result<db::list_item::Model> (db::ListRepository::*Tick)(db::Connection&, std::int64_t) const>
Reply tick_list_item(const CommandCall& call) {
  auto item_id = require_arg<std::int64_t>(call, "itemId");
  if (!item_id) return item_id.error();
  return with_list_repository(call, [&](db::Connection& conn, const db::ListRepository& repo) {
    return item_reply((repo.*Tick)(conn, *item_id));
  });
}

Reply delete_list_item(const CommandCall& call) {
  auto item_id = require_arg<std::int64_t>(call, "itemId");
  if (!item_id) return item_id.error();
  return with_list_repository(call, [&](db::Connection& conn, const db::ListRepository& repo) -> Reply {
    if (auto deleted = repo.delete_item(conn, *item_id); !deleted) return deleted.error();
    return JsonText::null();
  });
}

// Pair by pair, without a transaction: an id of no item is passed over, and a failure keeps the pairs
// applied before it.
Reply reorder_list_items(const CommandCall& call) {
  auto input = require_arg<ReorderItemsInput>(call, "input");
  if (!input) return input.error();
  return with_list_repository(call, [&](db::Connection& conn, const db::ListRepository& repo) -> Reply {
    for (const auto& [item_id, sort_order] : input->orders) {
      if (auto moved = repo.set_item_sort_order(conn, item_id, sort_order); !moved) return moved.error();
    }
    return JsonText::null();
  });
}

Reply clear_completed_items(const CommandCall& call) {
  auto list_id = require_arg<std::int64_t>(call, "listId");
  if (!list_id) return list_id.error();
  return with_list_repository(call, [&](db::Connection& conn, const db::ListRepository& repo) -> Reply {
    auto cleared = repo.clear_completed(conn, *list_id);
    if (!cleared) return cleared.error();
    return JsonText{std::to_string(*cleared)};
  });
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
  registry.add("complete_list_item", on_blocking_pool<tick_list_item<&db::ListRepository::complete_item>>);
  // uncomplete_list_item {itemId} -> ListItemResponse, open without a completion time.
  registry.add("uncomplete_list_item", on_blocking_pool<tick_list_item<&db::ListRepository::uncomplete_item>>);
  // delete_list_item {itemId} -> null; an absent item is no error.
  registry.add("delete_list_item", on_blocking_pool<delete_list_item>);
  // reorder_list_items {input: {orders: [[itemId, sortOrder]]}} -> null; unknown items are passed over.
  registry.add("reorder_list_items", on_blocking_pool<reorder_list_items>);
  // clear_completed_items {listId} -> the number of completed items deleted.
  registry.add("clear_completed_items", on_blocking_pool<clear_completed_items>);
}

}  // namespace orlix::commands
