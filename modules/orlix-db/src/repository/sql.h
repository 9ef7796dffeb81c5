// Running the repositories' fixed statements with bound values. The SQL text is always a constant of the
// calling repository (or assembled from constant pieces); outside values only ever arrive as `params`.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "orlix/core/result.h"
#include "orlix/db/connection.h"
#include "orlix/db/sql_value.h"

namespace orlix::db::detail {

// Appends `more` to `params`, keeping placeholder order.
inline void append(std::vector<SqlValue>& params, const std::vector<SqlValue>& more) {
  params.insert(params.end(), more.begin(), more.end());
}

// A LIMIT or OFFSET count as SQLite takes it: counts beyond the 64-bit signed range mean "all" anyway.
inline SqlValue sql_count(std::uint64_t count) {
  constexpr std::uint64_t kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  return SqlValue(static_cast<std::int64_t>(count > kMax ? kMax : count));
}

// Every row of a select, in the order SQLite returns them.
Result<std::vector<Row>> query_all(Connection& conn, std::string_view sql, const std::vector<SqlValue>& params);
// The first row of a select, or nullopt.
Result<std::optional<Row>> query_first(Connection& conn, std::string_view sql, const std::vector<SqlValue>& params);
// Runs a statement for its effect; returns the number of rows changed.
Result<std::int64_t> execute(Connection& conn, std::string_view sql, const std::vector<SqlValue>& params);

}  // namespace orlix::db::detail
