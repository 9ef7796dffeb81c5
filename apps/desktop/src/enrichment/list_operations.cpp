/*
 * Applies detected list operations through the list repository, one after another in the order
 * given. A helper resolves the target list first, then acts on that list or on one item in it. Its
 * result steers the loop: true is counted, false is a no-op that is passed over, and an error ends
 * the run.
 */
#include "enrichment/list_operations.h"

#include "enrichment/capture_classifiers.h"
#include "orlix/core/white_space.h"
#include "orlix/db/repository/lists.h"

namespace orlix::enrichment {
namespace {

using Action = ai::ListOperationAction;

// Whether the operation changed something, or the repository's error.
Result<bool> apply_one(db::Connection& conn, const db::ListRepository& lists, std::optional<std::int64_t> note_id,
                       const ai::ListOperation& op, std::string_view default_list) {
  const std::string_view name = op.list ? std::string_view(*op.list) : default_list;
  const db::ListType type = parse_list_type(op.list_type);
  // Tested before the lookup, which would otherwise create a list under a blank name.
  if (op.action == Action::CreateList && text::is_blank(name)) return false;
  auto list = lists.get_or_create_by_name(conn, name, type);
  if (!list) return list.error();

  switch (op.action) {
    case Action::CreateList:
      // The lookup above did the work, so a list that already existed counts as a change too.
      return true;
    case Action::ClearCompleted: {
      auto cleared = lists.clear_completed(conn, list->id);
      if (!cleared) return cleared.error();
      return true;
    }
    case Action::AddItem: {
      if (!op.item) return false;
      auto added = lists.add_item(conn, list->id, *op.item, note_id);
      if (!added) return added.error();
      return true;
    }
    case Action::CompleteItem:
    case Action::UncompleteItem:
    case Action::DeleteItem:
      break;
  }
  if (!op.item) return false;
  auto found = lists.find_item_by_text(conn, list->id, *op.item);
  if (!found) return found.error();
  // The outer result carries a database error, the inner one is empty when no item matches.
  if (!*found) return false;
  const std::int64_t item_id = (*found)->id;
  if (op.action == Action::DeleteItem) {
    if (auto deleted = lists.delete_item(conn, item_id); !deleted) return deleted.error();
    return true;
  }
  auto changed = op.action == Action::CompleteItem ? lists.complete_item(conn, item_id)
                                                   : lists.uncomplete_item(conn, item_id);
  if (!changed) return changed.error();
  return true;
}

}  // namespace

EnrichmentResult<std::size_t> apply_list_operations(db::Connection& conn, std::optional<std::int64_t> note_id,
                                                    std::vector<ai::ListOperation> operations,
                                                    std::string_view default_list) {
  const db::ListRepository lists;
  std::size_t applied = 0;
  for (const auto& op : operations) {
    auto changed = apply_one(conn, lists, note_id, op, default_list);
    if (!changed) return store_failure(changed.error());
    // For example, creating a list, adding an item and completing an absent item gives 2.
    if (*changed) ++applied;
  }
  return applied;
}

}  // namespace orlix::enrichment
