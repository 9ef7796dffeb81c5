// Running the repositories' fixed statements with bound values. The SQL text is always a constant of the
// calling repository (or assembled from constant pieces); outside values only ever arrive as `params`.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "orlix/core/result.h"
#include "orlix/db/connection.h"
#include "orlix/db/sql_value.h"

namespace orlix::db::detail {

// Every row of a select, in the order SQLite returns them.
Result<std::vector<Row>> query_all(Connection& conn, std::string_view sql, const std::vector<SqlValue>& params);
// The first row of a select, or nullopt.
Result<std::optional<Row>> query_first(Connection& conn, std::string_view sql, const std::vector<SqlValue>& params);
// Runs a statement for its effect; returns the number of rows changed.
Result<std::int64_t> execute(Connection& conn, std::string_view sql, const std::vector<SqlValue>& params);

}  // namespace orlix::db::detail
