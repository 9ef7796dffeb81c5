/*
 * Brings the shared rows of the exercises table in line with a supplied catalog, and reads back
 * the exercises a given user may see. Seeding loads the shared rows once, matches them to catalog
 * entries in memory, rewrites rows that differ and inserts the rest in batches, all under one
 * mutex. The read functions take no lock; they differ in how they build the visibility filter,
 * which the id lookup shares with the listing that has both a user and an owner key.
 */
#include "orlix/fitness/repository/exercise_repo.h"

#include <string>
#include <unordered_map>
#include <utility>

#include "orlix/core/lowercase.h"
#include "orlix/core/white_space.h"
#include "orlix/db/stored_date_time.h"
#include "repository/repo_rows.h"

namespace orlix::fitness::exercise_repo {

// Held for the whole read, compare and write sequence of seeding. Without it, two threads could
// both find an entry missing and insert it twice. It is not recursive, so a caller must not hold
// it when calling ensure_catalog_seeded.
std::mutex CATALOG_SEED_LOCK;

namespace {

using db::SqlValue;

constexpr std::size_t kRowsPerInsert = 100;
// visibility_condition spells out this same test in its own SQL, so a change to what counts as
// shared has to be made in both places.
constexpr std::string_view kSharedRows = "exercises.is_custom = 0 AND exercises.user_id IS NULL AND exercises.owner_key IS NULL";
constexpr std::string_view kInsertColumns =
    "INSERT INTO exercises (name, category, equipment, catalog_id, is_custom, user_id, owner_key, created_at) VALUES ";
// The five placeholders take name, category, equipment, catalog_id and created_at, in the order
// insert_batch pushes them. The fixed 0, NULL, NULL make the new row satisfy kSharedRows, so the
// next seeding finds it.
constexpr std::string_view kInsertRow = "(?, ?, ?, ?, 0, NULL, NULL, ?)";

// Both sides of a name match go through this key, so " Bench Press " and "bench press" meet as
// "bench press".
std::string name_key(std::string_view name) { return text::to_lowercase(text::trim_white_space(name)); }

// The comparison is exact, unlike name_key: a row matched by name but differing in case still gets
// rewritten. A row with no catalog_id never equals an entry's id, so it is always updated.
bool up_to_date(const exercise::Model& row, const CatalogExercise& entry) {
  return row.catalog_id == entry.id && row.name == entry.name && row.category == entry.category &&
         row.equipment == entry.equipment;
}

SqlValue optional_text(const std::optional<std::string>& text) { return text ? SqlValue(*text) : SqlValue(); }

// The batch must not be empty, or the statement would end right after VALUES. The caller's loop
// guarantees this.
FitnessStatus insert_batch(db::Connection& conn, std::span<const CatalogExercise* const> batch,
                           const std::string& created_at) {
  std::string sql(kInsertColumns);
  std::vector<SqlValue> params;
  params.reserve(batch.size() * 5);
  for (std::size_t i = 0; i < batch.size(); ++i) {
    if (i > 0) sql.append(", ");
    sql.append(kInsertRow);
    const CatalogExercise& entry = *batch[i];
    params.emplace_back(entry.name);
    params.emplace_back(std::string(db::enum_text(entry.category)));
    params.push_back(optional_text(entry.equipment));
    params.emplace_back(entry.id);
    params.emplace_back(created_at);
  }
  auto inserted = repo::run_statement(conn, sql, params);
  if (!inserted) return std::move(inserted).error();
  return std::monostate{};
}

}  // namespace

FitnessResult<std::uint64_t> ensure_catalog_seeded(db::Connection& conn, std::span<const CatalogExercise> catalog,
                                                   const time::Clock& clock) {
  std::lock_guard seeding(CATALOG_SEED_LOCK);
  auto stored = repo::select_all(conn, exercise::kMapping,
                                 std::string("SELECT * FROM exercises WHERE ") + std::string(kSharedRows), {});
  if (!stored) return std::move(stored).error();

  // A later row with the same key replaces an earlier one.
  std::unordered_map<std::string, const exercise::Model*> by_catalog_id;
  std::unordered_map<std::string, const exercise::Model*> by_name;
  // Both maps point into *stored, which must stay unmodified until the matching loop is done.
  for (const auto& row : *stored) {
    if (row.catalog_id) by_catalog_id[*row.catalog_id] = &row;
    by_name[name_key(row.name)] = &row;
  }

  const std::string created_at = db::format_stored_date_time(clock.now());
  std::vector<const CatalogExercise*> missing;
  for (const CatalogExercise& entry : catalog) {
    const exercise::Model* row = nullptr;
    // The catalog id wins over the name, so an entry renamed from "Squat" to "Back Squat" updates
    // its old row. The name is the fallback that lets a row without this catalog id be adopted,
    // not duplicated.
    if (auto it = by_catalog_id.find(entry.id); it != by_catalog_id.end()) {
      row = it->second;
    } else if (auto named = by_name.find(name_key(entry.name)); named != by_name.end()) {
      row = named->second;
    }
    if (row == nullptr) {
      missing.push_back(&entry);
      continue;
    }
    if (up_to_date(*row, entry)) continue;
    // The row keeps its id and created_at, so sets that refer to the exercise by id stay attached.
    auto updated = repo::run_statement(conn,
                                 "UPDATE exercises SET catalog_id = ?, name = ?, category = ?, equipment = ?"
                                 " WHERE id = ?",
                                 {SqlValue(entry.id), SqlValue(entry.name),
                                  SqlValue(std::string(db::enum_text(entry.category))), optional_text(entry.equipment),
                                  SqlValue(row->id)});
    if (!updated) return std::move(updated).error();
  }

  const std::span<const CatalogExercise* const> queue(missing);
  // With 250 missing entries this sends batches of 100, 100 and 50.
  for (std::size_t start = 0; start < queue.size(); start += kRowsPerInsert) {
    auto batch = queue.subspan(start, std::min(kRowsPerInsert, queue.size() - start));
    if (auto inserted = insert_batch(conn, batch, created_at); !inserted) return std::move(inserted).error();
  }
  // Counts inserted rows only; updated rows are not reported.
  return static_cast<std::uint64_t>(missing.size());
}

// The outer parentheses let callers join this to other conditions with AND despite the OR inside.
// The user id must be bound before the owner key.
db::Condition visibility_condition(std::int64_t user_id, std::string_view owner_key) {
  return db::Condition{
      "((exercises.is_custom = 0 AND exercises.user_id IS NULL AND exercises.owner_key IS NULL)"
      " OR (exercises.user_id = ? AND exercises.owner_key = ?))",
      {SqlValue(user_id), SqlValue(std::string(owner_key))},
  };
}

FitnessResult<std::vector<exercise::Model>> list_visible(db::Connection& conn, std::optional<std::int64_t> user_id,
                                                         std::optional<std::string_view> owner_key) {
  db::Condition condition;
  if (user_id && owner_key) {
    condition = visibility_condition(*user_id, *owner_key);
  } else if (user_id) {
    // An owner key without a user id is ignored and falls to the branch below, which returns
    // shared exercises only.
    condition = {"(exercises.user_id = ? OR exercises.user_id IS NULL)", {SqlValue(*user_id)}};
  } else {
    condition = {"(exercises.user_id IS NULL AND exercises.is_custom = 0)", {}};
  }
  return repo::select_all(conn, exercise::kMapping,
                          "SELECT * FROM exercises WHERE " + condition.sql + " ORDER BY exercises.name ASC",
                          condition.params);
}

FitnessResult<std::vector<exercise::Model>> list_by_ids(db::Connection& conn, std::span<const std::int64_t> ids,
                                                        std::int64_t user_id, std::string_view owner_key) {
  std::vector<exercise::Model> found;
  const db::Condition visible = visibility_condition(user_id, owner_key);
  for (std::size_t start = 0; start < ids.size(); start += repo::kIdsPerStatement) {
    const auto slice = ids.subspan(start, std::min(repo::kIdsPerStatement, ids.size() - start));
    auto params = repo::id_values(slice);
    // The id values come first because the IN list precedes the visibility test in the SQL.
    params.insert(params.end(), visible.params.begin(), visible.params.end());
    auto part = repo::select_all(
        conn, exercise::kMapping,
        "SELECT * FROM exercises WHERE exercises.id IN (" + db::sql_placeholders(slice.size()) + ") AND " + visible.sql,
        params);
    if (!part) return std::move(part).error();
    // Ids that don't exist or aren't visible are dropped without an error. Rows are not returned
    // in the order of ids, and an id repeated in two slices appears twice.
    for (auto& row : *part) found.push_back(std::move(row));
  }
  return found;
}

}  // namespace orlix::fitness::exercise_repo
