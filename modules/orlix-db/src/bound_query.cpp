/*
 * Thin public entry points that pass SQL text and its bound values straight to the helpers in
 * detail, so results and errors come back unchanged, plus a builder for placeholder lists.
 */
#include "orlix/db/bound_query.h"

#include "repository/sql.h"

namespace orlix::db {

Result<std::vector<Row>> query_rows(Connection& conn, std::string_view sql, const std::vector<SqlValue>& params) {
  return detail::query_all(conn, sql, params);
}

Result<std::optional<Row>> query_first_row(Connection& conn, std::string_view sql,
                                           const std::vector<SqlValue>& params) {
  return detail::query_first(conn, sql, params);
}

Result<std::int64_t> execute_bound(Connection& conn, std::string_view sql, const std::vector<SqlValue>& params) {
  return detail::execute(conn, sql, params);
}

SqlValue sql_row_limit(std::uint64_t count) { return detail::sql_count(count); }

std::string sql_placeholders(std::size_t count) {
  std::string out;
  // Three characters per placeholder is enough: a count of 3 gives "?, ?, ?", 7 characters in 9
  // reserved. A count of 0 gives an empty text.
  out.reserve(count * 3);
  for (std::size_t i = 0; i < count; ++i) out.append(i == 0 ? "?" : ", ?");
  return out;
}

}  // namespace orlix::db
