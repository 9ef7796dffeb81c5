// Fixed statements run with bound values, for repositories outside this library (the feature modules). The SQL
// text is always a constant of the calling repository or assembled from constant pieces; outside values only
// ever arrive as `params`, bound in placeholder order.
//   auto rows = db::query_rows(conn, "SELECT * FROM exercises WHERE id = ?", {SqlValue(id)});
// Failures are the connection's: Query errors for reads, Execution errors for statements run for effect.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orlix/core/result.h"
#include "orlix/db/connection.h"
#include "orlix/db/sql_value.h"

namespace orlix::db {

// Every row of a select, in the order SQLite returns them.
Result<std::vector<Row>> query_rows(Connection& conn, std::string_view sql, const std::vector<SqlValue>& params);
// The first row of a select, or nullopt.
Result<std::optional<Row>> query_first_row(Connection& conn, std::string_view sql,
                                           const std::vector<SqlValue>& params);
// Runs a statement for its effect; returns the number of rows it changed.
Result<std::int64_t> execute_bound(Connection& conn, std::string_view sql, const std::vector<SqlValue>& params);

// A LIMIT count as SQLite takes it: counts beyond the 64-bit signed range mean "all" anyway.
SqlValue sql_row_limit(std::uint64_t count);

// "?, ?, ?" with `count` placeholders, for an IN list whose values are bound.
std::string sql_placeholders(std::size_t count);

}  // namespace orlix::db
