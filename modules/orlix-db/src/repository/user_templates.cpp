/*
 * Keeps the user's templates with their order and their default mark. Creation appends a template
 * after the highest sort order, and listing follows that order. An update runs in a transaction
 * because making one template the default also takes the mark from the others. Lookups return an
 * empty optional for an unknown id, whereas an update reports it as an error.
 */
#include "orlix/db/repository/user_templates.h"

#include <limits>
#include <string>

#include "orlix/db/stored_date_time.h"
#include "orlix/db/transaction.h"
#include "repository/sql.h"

namespace orlix::db {
namespace {

// The id settles ties, so templates with an equal sort_order still list in a stable order.
constexpr std::string_view kList = "SELECT * FROM user_templates ORDER BY sort_order, id";
constexpr std::string_view kGetById = "SELECT * FROM user_templates WHERE id = ? LIMIT 1";
constexpr std::string_view kHighestSortOrder = "SELECT MAX(sort_order) AS highest FROM user_templates";
// Touches only rows that hold the mark, so updated_at of the other templates does not move.
constexpr std::string_view kClearOtherDefaults =
    "UPDATE user_templates SET is_default = 0, updated_at = ? WHERE is_default = 1 AND id <> ?";
constexpr std::string_view kDelete = "DELETE FROM user_templates WHERE id = ?";

// An empty table starts at 1, and a highest value of 7 gives 8. At the maximum the value is
// repeated instead of overflowing; the list then falls back on the id.
std::int32_t sort_order_after(std::optional<std::int32_t> highest) {
  if (!highest) return 1;
  return *highest == std::numeric_limits<std::int32_t>::max() ? *highest : *highest + 1;
}

}  // namespace

error::Error user_template_not_found(std::int32_t id) {
  return error::Error::not_found("Template " + std::to_string(id) + " not found");
}

Result<std::vector<user_template::Model>> UserTemplateRepository::list(Connection& conn) const {
  auto rows = detail::query_all(conn, kList, {});
  if (!rows) return std::move(rows).error();
  std::vector<user_template::Model> templates;
  templates.reserve(rows->size());
  for (const Row& row : *rows) {
    auto model = user_template::kMapping.read(row);
    if (!model) return std::move(model).error();
    templates.push_back(std::move(*model));
  }
  return templates;
}

Result<std::optional<user_template::Model>> UserTemplateRepository::get_by_id(Connection& conn, std::int32_t id) const {
  auto row = detail::query_first(conn, kGetById, {std::int64_t{id}});
  if (!row) return std::move(row).error();
  if (!*row) return std::optional<user_template::Model>();
  auto model = user_template::kMapping.read(**row);
  if (!model) return std::move(model).error();
  return std::optional<user_template::Model>(std::move(*model));
}

// MAX over an empty table still yields one row, holding NULL, so the field is read as an optional.
Result<std::optional<std::int32_t>> UserTemplateRepository::highest_sort_order(Connection& conn) const {
  auto row = detail::query_first(conn, kHighestSortOrder, {});
  if (!row) return std::move(row).error();
  if (!*row) return std::optional<std::int32_t>();
  return read_field<std::optional<std::int32_t>>(**row, {}, "highest");
}

Result<user_template::Model> UserTemplateRepository::create(Connection& conn, const NewUserTemplate& created) const {
  auto highest = highest_sort_order(conn);
  if (!highest) return std::move(highest).error();
  const time::Timestamp now = clock_->now();
  ChangeSet changes = user_template::kMapping.new_change_set();
  changes.set("name", created.name);
  changes.set("icon", created.icon);
  changes.set("prompt_text", created.prompt_text);
  changes.set("extract_fields", created.extract_fields);
  // A template created here is neither built in nor the default; the mark can only be set
  // afterwards through update.
  changes.set("is_builtin", false);
  changes.set("is_default", false);
  changes.set("sort_order", sort_order_after(*highest));
  changes.set("created_at", now);
  changes.set("updated_at", now);
  return user_template::kMapping.insert(conn, changes);
}

// Read, clearing and write share one transaction, and an early return leaves before the commit.
// Otherwise a failed write could follow a completed clearing and leave no default at all.
Result<user_template::Model> UserTemplateRepository::update(Connection& conn, std::int32_t id,
                                                            const UserTemplateChanges& changes) const {
  auto tx = Transaction::begin(conn);
  if (!tx) return std::move(tx).error();
  auto stored = get_by_id(conn, id);
  if (!stored) return std::move(stored).error();
  if (!*stored) return user_template_not_found(id);
  const time::Timestamp now = clock_->now();
  // An unset is_default does not compare equal to true, so only an explicit request gets here. If
  // template 2 is the default and 5 is to become it, 2 is cleared first and 5 is marked by the
  // update below. A template that already has the mark needs no clearing.
  if (changes.is_default == true && !(*stored)->is_default) {
    auto cleared = detail::execute(conn, kClearOtherDefaults, {format_stored_date_time(now), std::int64_t{id}});
    if (!cleared) return std::move(cleared).error();
  }
  ChangeSet update = user_template::kMapping.change_set_of(**stored);
  // An unset field keeps its stored value, while a set one is written even if it is empty text or
  // zero.
  if (changes.name) update.set("name", *changes.name);
  if (changes.icon) update.set("icon", *changes.icon);
  if (changes.prompt_text) update.set("prompt_text", *changes.prompt_text);
  if (changes.extract_fields) update.set("extract_fields", *changes.extract_fields);
  if (changes.is_default) update.set("is_default", *changes.is_default);
  if (changes.sort_order) update.set("sort_order", *changes.sort_order);
  update.set("updated_at", now);
  auto updated = user_template::kMapping.update(conn, update);
  if (!updated) return std::move(updated).error();
  // The updated model is returned only after the commit has succeeded, so a caller never receives
  // changes that were not kept.
  if (auto committed = tx->commit(); !committed) return std::move(committed).error();
  return updated;
}

// Deleting an unknown id succeeds, since the number of deleted rows is not checked.
Status UserTemplateRepository::remove(Connection& conn, std::int32_t id) const {
  auto deleted = detail::execute(conn, kDelete, {std::int64_t{id}});
  if (!deleted) return std::move(deleted).error();
  return ok();
}

}  // namespace orlix::db
