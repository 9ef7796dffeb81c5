#include "orlix/db/repository/owner_scope.h"

#include <algorithm>
#include <vector>

#include "orlix/core/white_space.h"
#include "orlix/db/field_codec.h"
#include "repository/sql.h"

namespace orlix::db::owner_scope {
namespace {

// Every owner key in use in the examined tables; recordings and transcriptions follow their notes and are
// not examined, and built-in exercises belong to no one.
constexpr std::string_view kOwnerKeysInUse =
    "SELECT DISTINCT owner_key FROM ("
    "SELECT owner_key FROM notes UNION ALL "
    "SELECT owner_key FROM projects UNION ALL "
    "SELECT owner_key FROM tasks UNION ALL "
    "SELECT owner_key FROM workout_sessions UNION ALL "
    "SELECT owner_key FROM exercises WHERE is_custom = 1 UNION ALL "
    "SELECT owner_key FROM personal_records UNION ALL "
    "SELECT owner_key FROM dictations UNION ALL "
    "SELECT owner_key FROM contacts UNION ALL "
    "SELECT owner_key FROM notifications UNION ALL "
    "SELECT owner_key FROM activity_log UNION ALL "
    "SELECT owner_key FROM heartbeat_runs UNION ALL "
    "SELECT owner_key FROM daily_stats UNION ALL "
    "SELECT owner_key FROM user_streaks"
    ") WHERE owner_key IS NOT NULL AND owner_key != ''";

// The tables whose rows move, in the order they are updated; custom exercises are handled last, apart.
constexpr std::string_view kAdoptedTables[] = {
    "recordings", "transcriptions", "notes", "projects", "tasks", "workout_sessions", "personal_records", "dictations",
    "contacts", "notifications", "activity_log", "heartbeat_runs", "daily_stats", "user_streaks",
};

constexpr std::string_view kUnowned = "owner_key IS NULL OR owner_key = ''";

std::vector<std::string> legacy_keys(std::string_view owner_key, std::span<const std::string> alias_keys) {
  std::vector<std::string> keys;
  for (const std::string& alias : alias_keys) {
    const std::string_view trimmed = text::trim_white_space(alias);
    if (trimmed.empty() || trimmed == owner_key) continue;
    keys.emplace_back(trimmed);
  }
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  return keys;
}

// Whether any row the adoption would move exists. Each table is asked twice, for NULL and for the listed keys,
// so that both questions are answered from the table's index on owner_key: the check costs a few index
// probes, where the keys-in-use query reads an index entry per row. With nothing to move the adoption ends
// here, which is what every command of a settled database meets.
Result<bool> any_row_to_adopt(Connection& conn, std::span<const std::string> legacy) {
  std::string keys = "''";
  for (std::size_t i = 0; i < legacy.size(); ++i) keys += ", ?";
  std::string sql = "SELECT 1 WHERE 0";
  std::vector<SqlValue> params;
  auto ask = [&](std::string_view table, std::string_view rows) {
    const std::string exists = " OR EXISTS (SELECT 1 FROM " + std::string(table) + " WHERE " + std::string(rows);
    sql += exists + "owner_key IS NULL)" + exists + "owner_key IN (" + keys + "))";
    params.insert(params.end(), legacy.begin(), legacy.end());
  };
  for (std::string_view table : kAdoptedTables) ask(table, "");
  ask("exercises", "is_custom = 1 AND ");
  auto rows = detail::query_all(conn, sql, params);
  if (!rows) return std::move(rows).error();
  return !rows->empty();
}

}  // namespace

Result<bool> adopt_legacy_owner_keys(Connection& conn, std::string_view owner_key,
                                     std::span<const std::string> alias_keys) {
  const std::vector<std::string> legacy = legacy_keys(owner_key, alias_keys);
  auto pending = any_row_to_adopt(conn, legacy);
  if (!pending) return std::move(pending).error();
  if (!*pending) return false;

  auto rows = detail::query_all(conn, kOwnerKeysInUse, {});
  if (!rows) return std::move(rows).error();
  for (const Row& row : *rows) {
    auto key = read_field<std::string>(row, {}, "owner_key");
    if (!key) return std::move(key).error();
    if (*key != owner_key && !std::binary_search(legacy.begin(), legacy.end(), *key)) return false;
  }

  std::string condition(kUnowned);
  std::vector<SqlValue> params{std::string(owner_key)};
  if (!legacy.empty()) {
    condition += " OR owner_key IN (";
    for (std::size_t i = 0; i < legacy.size(); ++i) {
      condition += i == 0 ? "?" : ", ?";
      params.emplace_back(legacy[i]);
    }
    condition += ")";
  }

  bool moved = false;
  for (std::string_view table : kAdoptedTables) {
    const std::string sql = "UPDATE " + std::string(table) + " SET owner_key = ? WHERE " + condition;
    auto changed = detail::execute(conn, sql, params);
    if (!changed) return std::move(changed).error();
    moved = moved || *changed > 0;
  }
  auto exercises =
      detail::execute(conn, "UPDATE exercises SET owner_key = ? WHERE is_custom = 1 AND (" + condition + ")", params);
  if (!exercises) return std::move(exercises).error();
  return moved || *exercises > 0;
}

}  // namespace orlix::db::owner_scope
