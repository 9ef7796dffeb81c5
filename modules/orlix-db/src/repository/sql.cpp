/*
 * Prepares a statement, binds its values in order and runs it, either collecting all rows, taking
 * the first or returning the result of execution.
 */
#include "repository/sql.h"

namespace orlix::db::detail {
namespace {

Result<Statement> prepare_bound(Connection& conn, std::string_view sql, const std::vector<SqlValue>& params) {
  auto st = conn.prepare(sql);
  if (!st) return std::move(st).error();
  // SQLite counts parameters from 1, so params[0] is bound to the first placeholder.
  for (std::size_t i = 0; i < params.size(); ++i) st->bind(static_cast<int>(i + 1), params[i]);
  return st;
}

}  // namespace

Result<std::vector<Row>> query_all(Connection& conn, std::string_view sql, const std::vector<SqlValue>& params) {
  auto st = prepare_bound(conn, sql, params);
  if (!st) return std::move(st).error();
  std::vector<Row> rows;
  for (;;) {
    auto row = st->step();
    // A failing step discards the rows collected so far.
    if (!row) return std::move(row).error();
    if (!*row) return rows;
    rows.push_back(std::move(**row));
  }
}

Result<std::optional<Row>> query_first(Connection& conn, std::string_view sql, const std::vector<SqlValue>& params) {
  auto st = prepare_bound(conn, sql, params);
  if (!st) return std::move(st).error();
  // Steps once only, so later rows of the select are not read.
  return st->step();
}

Result<std::int64_t> execute(Connection& conn, std::string_view sql, const std::vector<SqlValue>& params) {
  auto st = prepare_bound(conn, sql, params);
  if (!st) return std::move(st).error();
  return st->execute();
}

}  // namespace orlix::db::detail
