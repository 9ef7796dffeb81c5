// Shared by the fitness repositories: running bound statements with failures as FitnessError::Database, reading
// rows into records, and the prefixed column lists of joined selects.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "orlix/db/bound_query.h"
#include "orlix/db/connection.h"
#include "orlix/db/sql_value.h"
#include "orlix/fitness/fitness_error.h"

namespace orlix::fitness::repo {

inline FitnessResult<std::vector<db::Row>> fetch_rows(db::Connection& conn, std::string_view sql,
                                                      const std::vector<db::SqlValue>& params) {
  auto rows = db::query_rows(conn, sql, params);
  if (!rows) return FitnessError::database(rows.error());
  return std::move(*rows);
}

inline FitnessResult<std::int64_t> run_statement(db::Connection& conn, std::string_view sql,
                                           const std::vector<db::SqlValue>& params) {
  auto changed = db::execute_bound(conn, sql, params);
  if (!changed) return FitnessError::database(changed.error());
  return *changed;
}

// The record type a mapping reads.
template <class Mapping>
using RecordOf = std::remove_cvref_t<decltype(*std::declval<const Mapping&>().read(std::declval<const db::Row&>()))>;

// Every row read with `mapping` (and `prefix`); the first unreadable row fails the whole read.
template <class Mapping>
FitnessResult<std::vector<RecordOf<Mapping>>> read_all(const Mapping& mapping, const std::vector<db::Row>& rows,
                                                       std::string_view prefix = {}) {
  std::vector<RecordOf<Mapping>> out;
  out.reserve(rows.size());
  for (const auto& row : rows) {
    auto record = mapping.read(row, prefix);
    if (!record) return FitnessError::database(record.error());
    out.push_back(std::move(*record));
  }
  return out;
}

// The rows of `sql` read with `mapping`.
template <class Mapping>
FitnessResult<std::vector<RecordOf<Mapping>>> select_all(db::Connection& conn, const Mapping& mapping,
                                                         std::string_view sql,
                                                         const std::vector<db::SqlValue>& params) {
  auto rows = fetch_rows(conn, sql, params);
  if (!rows) return std::move(rows).error();
  return read_all(mapping, *rows);
}

// The first row of `sql` read with `mapping`, or nullopt.
template <class Mapping>
FitnessResult<std::optional<RecordOf<Mapping>>> select_first(db::Connection& conn, const Mapping& mapping,
                                                             std::string_view sql,
                                                             const std::vector<db::SqlValue>& params) {
  auto row = db::query_first_row(conn, sql, params);
  if (!row) return FitnessError::database(row.error());
  if (!*row) return std::optional<RecordOf<Mapping>>();
  auto record = mapping.read(**row);
  if (!record) return FitnessError::database(record.error());
  return std::optional<RecordOf<Mapping>>(std::move(*record));
}

// "table.col AS prefixcol, ..." for every column of `mapping`'s table.
template <class Mapping>
std::string prefixed_columns(const Mapping& mapping, std::string_view prefix) {
  const db::Table table = mapping.table();
  std::string out;
  for (const auto& column : table.columns) {
    if (!out.empty()) out.append(", ");
    out.append(table.name).append(".").append(column.name).append(" AS ").append(prefix).append(column.name);
  }
  return out;
}

// The values of an IN list.
inline std::vector<db::SqlValue> id_values(std::span<const std::int64_t> ids) {
  std::vector<db::SqlValue> values;
  values.reserve(ids.size());
  for (std::int64_t id : ids) values.emplace_back(id);
  return values;
}

// SQLite refuses statements with more bound values than its limit (32766); statements that take a list of
// ids of any length run once per slice of this many.
inline constexpr std::size_t kIdsPerStatement = 10000;

}  // namespace orlix::fitness::repo
