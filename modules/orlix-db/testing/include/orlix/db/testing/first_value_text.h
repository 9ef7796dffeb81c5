// The first value a query gives, as text for a test's assertion:
//   EXPECT_EQ(db::testing::first_value_text(conn, "SELECT title FROM notes"), "Budget");
#pragma once

#include <string>
#include <string_view>

#include "orlix/db/connection.h"

namespace orlix::db::testing {

// The first column of the first row: "NULL" for a null, the number for an integer or a real, the text otherwise;
// "?" when there is no row and "error: …" when the query fails.
std::string first_value_text(Connection& conn, std::string_view sql);

}  // namespace orlix::db::testing
