#include "lists/list_edits.h"

#include <utility>

#include "orlix/db/repository/lists.h"

namespace orlix::lists {
namespace {

using Kind = ListFailureKind;

ListFailure repository_failure(error::Error e) { return failure_of(std::move(e), Kind::NotFound, Kind::Store); }

// `work(conn, repo)` on a pooled connection, with the repository on the state's clock.
template <class Work>
auto with_list_repository(const app::AppState& state, Work work) -> decltype(work(
    std::declval<db::Connection&>(), std::declval<const db::ListRepository&>())) {
  auto conn = state.db()->acquire();
  if (!conn) return ListFailure(Kind::Store, conn.error());
  return work(**conn, db::ListRepository(state.clock()));
}

ListResult<records::ListItemResponse> item_outcome(Result<db::list_item::Model> item) {
  if (!item) return repository_failure(item.error());
  return records::lists::item_to_response(std::move(*item));
}

}  // namespace

ListResult<std::vector<records::ListWithItemsResponse>> all_with_items(const app::AppState& state) {
  return with_list_repository(state, [](db::Connection& conn, const db::ListRepository& repo)
                                         -> ListResult<std::vector<records::ListWithItemsResponse>> {
    auto rows = repo.list_all(conn);
    if (!rows) return repository_failure(rows.error());
    std::vector<records::ListWithItemsResponse> out;
    out.reserve(rows->size());
    for (db::list::Model& row : *rows) {
      auto items = repo.list_items(conn, row.id);
      if (!items) return repository_failure(items.error());
      out.push_back(records::lists::with_items(std::move(row), std::move(*items)));
    }
    return out;
  });
}

ListResult<records::ListResponse> create(const app::AppState& state, const records::CreateListInput& input) {
  const db::ListType type = input.list_type ? records::lists::parse_list_type(*input.list_type) : db::ListType::General;
  return with_list_repository(state, [&](db::Connection& conn, const db::ListRepository& repo)
                                         -> ListResult<records::ListResponse> {
    auto created = repo.create(conn, input.name, type, input.description, input.icon_emoji);
    if (!created) return repository_failure(created.error());
    return records::list_response(std::move(*created));
  });
}

ListResult<records::ListWithItemsResponse> find_with_items(const app::AppState& state, std::int64_t list_id) {
  return with_list_repository(state, [&](db::Connection& conn, const db::ListRepository& repo)
                                         -> ListResult<records::ListWithItemsResponse> {
    auto list = repo.get_list(conn, list_id);
    if (!list) return repository_failure(list.error());
    if (!*list) return ListFailure(Kind::NotFound, "List not found");
    auto items = repo.list_items(conn, list_id);
    if (!items) return repository_failure(items.error());
    return records::lists::with_items(std::move(**list), std::move(*items));
  });
}

ListResult<std::monostate> remove(const app::AppState& state, std::int64_t list_id) {
  return with_list_repository(state, [&](db::Connection& conn, const db::ListRepository& repo)
                                         -> ListResult<std::monostate> {
    if (auto deleted = repo.delete_list(conn, list_id); !deleted) return repository_failure(deleted.error());
    return std::monostate{};
  });
}

ListResult<records::ListItemResponse> add_item(const app::AppState& state, std::int64_t list_id, const records::AddItemInput& input) {
  return with_list_repository(state, [&](db::Connection& conn, const db::ListRepository& repo) {
    return item_outcome(repo.add_item(conn, list_id, input.text, input.note_id));
  });
}

ListResult<records::ListItemResponse> edit_item_text(const app::AppState& state, std::int64_t item_id, const std::string& text) {
  return with_list_repository(state, [&](db::Connection& conn, const db::ListRepository& repo) {
    return item_outcome(repo.update_item_text(conn, item_id, text));
  });
}

ListResult<records::ListItemResponse> tick_item(const app::AppState& state, std::int64_t item_id, bool completed) {
  return with_list_repository(state, [&](db::Connection& conn, const db::ListRepository& repo) {
    return item_outcome(completed ? repo.complete_item(conn, item_id) : repo.uncomplete_item(conn, item_id));
  });
}

ListResult<std::monostate> remove_item(const app::AppState& state, std::int64_t item_id) {
  return with_list_repository(state, [&](db::Connection& conn, const db::ListRepository& repo)
                                         -> ListResult<std::monostate> {
    if (auto deleted = repo.delete_item(conn, item_id); !deleted) return repository_failure(deleted.error());
    return std::monostate{};
  });
}

ListResult<std::monostate> reorder_items(const app::AppState& state, const records::ReorderItemsInput& input) {
  return with_list_repository(state, [&](db::Connection& conn, const db::ListRepository& repo)
                                         -> ListResult<std::monostate> {
    for (const auto& [item_id, sort_order] : input.orders) {
      if (auto moved = repo.set_item_sort_order(conn, item_id, sort_order); !moved) return repository_failure(moved.error());
    }
    return std::monostate{};
  });
}

ListResult<std::uint64_t> clear_completed(const app::AppState& state, std::int64_t list_id) {
  return with_list_repository(state, [&](db::Connection& conn, const db::ListRepository& repo)
                                         -> ListResult<std::uint64_t> {
    auto cleared = repo.clear_completed(conn, list_id);
    if (!cleared) return repository_failure(cleared.error());
    return *cleared;
  });
}

}  // namespace orlix::lists
