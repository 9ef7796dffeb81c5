#include "lists/list_edits.h"

#include <utility>

#include "orlix/db/repository/lists.h"

namespace orlix::lists {
namespace {

// `work(conn, repo)` on a pooled connection, with the repository on the state's clock.
template <class Work>
auto with_list_repository(const app::AppState& state, Work work) -> decltype(work(
    std::declval<db::Connection&>(), std::declval<const db::ListRepository&>())) {
  auto conn = state.db()->acquire();
  if (!conn) return conn.error();
  return work(**conn, db::ListRepository(state.clock()));
}

records::Outcome<records::ListItemResponse> item_outcome(Result<db::list_item::Model> item) {
  if (!item) return item.error();
  return records::lists::item_to_response(std::move(*item));
}

}  // namespace

records::Outcome<std::vector<records::ListWithItemsResponse>> all_with_items(const app::AppState& state) {
  return with_list_repository(state, [](db::Connection& conn, const db::ListRepository& repo)
                                         -> records::Outcome<std::vector<records::ListWithItemsResponse>> {
    auto rows = repo.list_all(conn);
    if (!rows) return rows.error();
    std::vector<records::ListWithItemsResponse> out;
    out.reserve(rows->size());
    for (db::list::Model& row : *rows) {
      auto items = repo.list_items(conn, row.id);
      if (!items) return items.error();
      out.push_back(records::lists::with_items(std::move(row), std::move(*items)));
    }
    return out;
  });
}

records::Outcome<records::ListResponse> create(const app::AppState& state, const records::CreateListInput& input) {
  const db::ListType type = input.list_type ? records::lists::parse_list_type(*input.list_type) : db::ListType::General;
  return with_list_repository(state, [&](db::Connection& conn, const db::ListRepository& repo)
                                         -> records::Outcome<records::ListResponse> {
    auto created = repo.create(conn, input.name, type, input.description, input.icon_emoji);
    if (!created) return created.error();
    return records::list_response(std::move(*created));
  });
}

records::Outcome<records::ListWithItemsResponse> find_with_items(const app::AppState& state, std::int64_t list_id) {
  return with_list_repository(state, [&](db::Connection& conn, const db::ListRepository& repo)
                                         -> records::Outcome<records::ListWithItemsResponse> {
    auto list = repo.get_list(conn, list_id);
    if (!list) return list.error();
    if (!*list) return records::CommandError("List not found");
    auto items = repo.list_items(conn, list_id);
    if (!items) return items.error();
    return records::lists::with_items(std::move(**list), std::move(*items));
  });
}

records::Outcome<std::monostate> remove(const app::AppState& state, std::int64_t list_id) {
  return with_list_repository(state, [&](db::Connection& conn, const db::ListRepository& repo)
                                         -> records::Outcome<std::monostate> {
    if (auto deleted = repo.delete_list(conn, list_id); !deleted) return deleted.error();
    return std::monostate{};
  });
}

records::Outcome<records::ListItemResponse> add_item(const app::AppState& state, std::int64_t list_id, const records::AddItemInput& input) {
  return with_list_repository(state, [&](db::Connection& conn, const db::ListRepository& repo) {
    return item_outcome(repo.add_item(conn, list_id, input.text, input.note_id));
  });
}

records::Outcome<records::ListItemResponse> edit_item_text(const app::AppState& state, std::int64_t item_id, const std::string& text) {
  return with_list_repository(state, [&](db::Connection& conn, const db::ListRepository& repo) {
    return item_outcome(repo.update_item_text(conn, item_id, text));
  });
}

records::Outcome<records::ListItemResponse> tick_item(const app::AppState& state, std::int64_t item_id, bool completed) {
  return with_list_repository(state, [&](db::Connection& conn, const db::ListRepository& repo) {
    return item_outcome(completed ? repo.complete_item(conn, item_id) : repo.uncomplete_item(conn, item_id));
  });
}

records::Outcome<std::monostate> remove_item(const app::AppState& state, std::int64_t item_id) {
  return with_list_repository(state, [&](db::Connection& conn, const db::ListRepository& repo)
                                         -> records::Outcome<std::monostate> {
    if (auto deleted = repo.delete_item(conn, item_id); !deleted) return deleted.error();
    return std::monostate{};
  });
}

records::Outcome<std::monostate> reorder_items(const app::AppState& state, const records::ReorderItemsInput& input) {
  return with_list_repository(state, [&](db::Connection& conn, const db::ListRepository& repo)
                                         -> records::Outcome<std::monostate> {
    for (const auto& [item_id, sort_order] : input.orders) {
      if (auto moved = repo.set_item_sort_order(conn, item_id, sort_order); !moved) return moved.error();
    }
    return std::monostate{};
  });
}

records::Outcome<std::uint64_t> clear_completed(const app::AppState& state, std::int64_t list_id) {
  return with_list_repository(state, [&](db::Connection& conn, const db::ListRepository& repo)
                                         -> records::Outcome<std::uint64_t> {
    auto cleared = repo.clear_completed(conn, list_id);
    if (!cleared) return cleared.error();
    return *cleared;
  });
}

}  // namespace orlix::lists
