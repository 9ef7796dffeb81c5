/*
 * Stores lists and their items through SQL on the caller's connection, and turns rows into models
 * with the table mappings. Reads pass the query result straight into read_all or read_first, which
 * forward a failed query and otherwise decode the rows. Edits of an item's text or completion load
 * the stored row first and write it back through a change set, while deletes and reordering run a
 * single statement. No method opens a transaction, so a caller that needs several calls to succeed
 * together must provide one.
 */
#include "orlix/db/repository/lists.h"

#include <string>

#include "orlix/core/lowercase.h"
#include "orlix/core/white_space.h"
#include "orlix/db/stored_date_time.h"
#include "repository/sql.h"

namespace orlix::db {
namespace {

constexpr std::string_view kFindListByName = "SELECT * FROM lists WHERE name = ? LIMIT 1";
// The unique name makes a concurrent first insert of the same name a no-op instead of a failure; the list is
// then read back whoever inserted it.
constexpr std::string_view kInsertListUnlessNamed =
    "INSERT INTO lists (name, list_type, created_at) VALUES (?, ?, ?) ON CONFLICT (name) DO NOTHING";
constexpr std::string_view kListAll = "SELECT * FROM lists ORDER BY name";
constexpr std::string_view kGetList = "SELECT * FROM lists WHERE id = ? LIMIT 1";
constexpr std::string_view kDeleteList = "DELETE FROM lists WHERE id = ?";
constexpr std::string_view kListItems = "SELECT * FROM list_items WHERE list_id = ? ORDER BY sort_order";
constexpr std::string_view kGetItem = "SELECT * FROM list_items WHERE id = ? LIMIT 1";
// MAX without GROUP BY yields exactly one row even when the list has no items, so the SELECT
// always feeds one insert. COALESCE turns the NULL maximum of an empty list into 0, which gives
// the first item position 1; a list whose highest position is 4 gives 5. Computing the position
// inside the insert avoids a separate read that could be outdated by the time of writing.
constexpr std::string_view kAppendItem =
    "INSERT INTO list_items (list_id, text, completed, sort_order, note_id, created_at) "
    "SELECT ?1, ?2, 0, COALESCE(MAX(sort_order), 0) + 1, ?3, ?4 FROM list_items WHERE list_id = ?1";
constexpr std::string_view kSetItemSortOrder = "UPDATE list_items SET sort_order = ? WHERE id = ?";
constexpr std::string_view kDeleteItem = "DELETE FROM list_items WHERE id = ?";
constexpr std::string_view kClearCompleted = "DELETE FROM list_items WHERE list_id = ? AND completed = 1";

// Takes the query result by value, error included, so callers can nest the query in the call. The
// first row that fails to decode fails the whole read; a partial vector is never returned.
template <class Model, class M>
Result<std::vector<Model>> read_all(const M& mapping, Result<std::vector<Row>> rows) {
  if (!rows) return std::move(rows).error();
  std::vector<Model> models;
  models.reserve(rows->size());
  for (const Row& row : *rows) {
    auto model = mapping.read(row);
    if (!model) return std::move(model).error();
    models.push_back(std::move(*model));
  }
  return models;
}

// Keeps three outcomes apart: an error when the query or decoding fails, an empty optional when
// there is no row, and a model otherwise.
template <class Model, class M>
Result<std::optional<Model>> read_first(const M& mapping, Result<std::optional<Row>> row) {
  if (!row) return std::move(row).error();
  if (!*row) return std::optional<Model>();
  auto model = mapping.read(**row);
  if (!model) return std::move(model).error();
  return std::optional<Model>(std::move(*model));
}

}  // namespace

Result<list::Model> ListRepository::create(Connection& conn, std::string_view name, ListType list_type,
                                           std::optional<std::string_view> description,
                                           std::optional<std::string_view> icon_emoji) const {
  ChangeSet changes = list::kMapping.new_change_set();
  changes.set("name", name);
  changes.set("list_type", list_type);
  // An absent description or icon is written as an explicit NULL, which keeps it distinct from an
  // empty string.
  changes.set_value("description", description ? SqlValue(std::string(*description)) : SqlValue());
  changes.set_value("icon_emoji", icon_emoji ? SqlValue(std::string(*icon_emoji)) : SqlValue());
  changes.set("created_at", clock_->now());
  return list::kMapping.insert(conn, changes);
}

// Looks up and stores the lowercased name, so "Groceries" and "GROCERIES" reach the same list.
// list_type matters only when a row is inserted: a list that already exists is returned with the
// type it has.
Result<list::Model> ListRepository::get_or_create_by_name(Connection& conn, std::string_view name,
                                                          ListType list_type) const {
  const std::string lowered = text::to_lowercase(name);
  auto existing = read_first<list::Model>(list::kMapping, detail::query_first(conn, kFindListByName, {lowered}));
  if (!existing) return std::move(existing).error();
  if (*existing) return std::move(**existing);
  auto inserted = detail::execute(conn, kInsertListUnlessNamed,
                                  {lowered, std::string(enum_text(list_type)), format_stored_date_time(clock_->now())});
  if (!inserted) return std::move(inserted).error();
  // Read back by name, not by last_insert_rowid(): when the insert was skipped because of a
  // conflict, that id would belong to some earlier insert.
  auto created = read_first<list::Model>(list::kMapping, detail::query_first(conn, kFindListByName, {lowered}));
  if (!created) return std::move(created).error();
  if (!*created) return error::Error::database(error::DbError::record_not_found("Failed to find inserted item"));
  return std::move(**created);
}

Result<std::vector<list::Model>> ListRepository::list_all(Connection& conn) const {
  return read_all<list::Model>(list::kMapping, detail::query_all(conn, kListAll, {}));
}

Result<std::optional<list::Model>> ListRepository::get_list(Connection& conn, std::int64_t id) const {
  return read_first<list::Model>(list::kMapping, detail::query_first(conn, kGetList, {id}));
}

// Succeeds even if no list has this id, because the number of deleted rows is not checked.
Status ListRepository::delete_list(Connection& conn, std::int64_t id) const {
  auto deleted = detail::execute(conn, kDeleteList, {id});
  if (!deleted) return std::move(deleted).error();
  return ok();
}

Result<std::vector<list_item::Model>> ListRepository::list_items(Connection& conn, std::int64_t list_id) const {
  return read_all<list_item::Model>(list_item::kMapping, detail::query_all(conn, kListItems, {list_id}));
}

Result<list_item::Model> ListRepository::add_item(Connection& conn, std::int64_t list_id, std::string_view text,
                                                  std::optional<std::int64_t> note_id) const {
  auto inserted = detail::execute(
      conn, kAppendItem,
      {list_id, std::string(text), note_id ? SqlValue(*note_id) : SqlValue(), format_stored_date_time(clock_->now())});
  if (!inserted) return std::move(inserted).error();
  // last_insert_rowid() belongs to the connection, so no other insert may run on it between the
  // append and this read.
  auto item = read_first<list_item::Model>(list_item::kMapping,
                                           detail::query_first(conn, kGetItem, {conn.last_insert_rowid()}));
  if (!item) return std::move(item).error();
  if (!*item) return error::Error::database(error::DbError::record_not_found("Failed to find inserted item"));
  return std::move(**item);
}

// Returns the first item, in sort_order, whose text contains the query regardless of case. With
// "Oat milk" placed before "Milk", the query " milk " returns "Oat milk": an earlier partial match
// wins over a later exact one.
Result<std::optional<list_item::Model>> ListRepository::find_item_by_text(Connection& conn, std::int64_t list_id,
                                                                          std::string_view text) const {
  const std::string query = text::to_lowercase(text::trim_white_space(text));
  // An empty string is found in every text, so without this check a blank query would select the
  // first item of the list.
  if (query.empty()) return std::optional<list_item::Model>();
  auto items = list_items(conn, list_id);
  if (!items) return std::move(items).error();
  for (list_item::Model& item : *items) {
    if (text::to_lowercase(item.text).find(query) != std::string::npos) {
      return std::optional<list_item::Model>(std::move(item));
    }
  }
  return std::optional<list_item::Model>();
}

Result<std::optional<list_item::Model>> ListRepository::get_item(Connection& conn, std::int64_t item_id) const {
  return read_first<list_item::Model>(list_item::kMapping, detail::query_first(conn, kGetItem, {item_id}));
}

// Loads the item as a change set for callers that alter a few fields and then update. A missing
// item becomes a not_found error here, whereas get_item reports it as an empty optional.
Result<ChangeSet> ListRepository::stored_item_changes(Connection& conn, std::int64_t item_id) const {
  auto stored = get_item(conn, item_id);
  if (!stored) return std::move(stored).error();
  if (!*stored) return error::Error::not_found("List item not found");
  return list_item::kMapping.change_set_of(**stored);
}

Result<list_item::Model> ListRepository::set_completed(Connection& conn, std::int64_t item_id, bool completed) const {
  auto changes = stored_item_changes(conn, item_id);
  if (!changes) return std::move(changes).error();
  changes->set("completed", completed);
  // Changed together with the flag: completing stamps the current time, even on an item already
  // completed, and uncompleting clears it to NULL.
  changes->set_value("completed_at", completed ? encode_field(clock_->now()) : SqlValue());
  return list_item::kMapping.update(conn, *changes);
}

Result<list_item::Model> ListRepository::update_item_text(Connection& conn, std::int64_t item_id,
                                                          std::string_view text) const {
  auto changes = stored_item_changes(conn, item_id);
  if (!changes) return std::move(changes).error();
  changes->set("text", text);
  return list_item::kMapping.update(conn, *changes);
}

// Moves this one item only; its neighbours are not renumbered, so a full reorder takes one call
// per item. Returns false when no item has the id.
Result<bool> ListRepository::set_item_sort_order(Connection& conn, std::int64_t item_id,
                                                 std::int32_t sort_order) const {
  auto updated = detail::execute(conn, kSetItemSortOrder, {std::int64_t{sort_order}, item_id});
  if (!updated) return std::move(updated).error();
  return *updated > 0;
}

Result<list_item::Model> ListRepository::complete_item(Connection& conn, std::int64_t item_id) const {
  return set_completed(conn, item_id, true);
}

Result<list_item::Model> ListRepository::uncomplete_item(Connection& conn, std::int64_t item_id) const {
  return set_completed(conn, item_id, false);
}

// As with delete_list, a missing id counts as success.
Status ListRepository::delete_item(Connection& conn, std::int64_t item_id) const {
  auto deleted = detail::execute(conn, kDeleteItem, {item_id});
  if (!deleted) return std::move(deleted).error();
  return ok();
}

// Returns how many items were removed, which is 0 when the list has no completed items or does not
// exist.
Result<std::uint64_t> ListRepository::clear_completed(Connection& conn, std::int64_t list_id) const {
  auto deleted = detail::execute(conn, kClearCompleted, {list_id});
  if (!deleted) return std::move(deleted).error();
  return static_cast<std::uint64_t>(*deleted);
}

}  // namespace orlix::db
