// A query's rows as texts, each row's columns joined by "|" ("NULL" for a null), so that a test compares what
// two databases hold, or what one holds, in one expectation.
//   EXPECT_EQ(joined_rows(conn, "SELECT title FROM notes"), std::vector<std::string>{"Harbour crane review"});
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "orlix/db/bound_query.h"

namespace orlix::testing {

// Every row of `sql`; a failing query fails the test and gives no rows.
inline std::vector<std::string> joined_rows(db::Connection& conn, std::string_view sql,
                                            const std::vector<db::SqlValue>& params = {}) {
  auto found = db::query_rows(conn, sql, params);
  EXPECT_TRUE(found) << sql << ": " << (found ? "" : found.error().to_string());
  std::vector<std::string> out;
  for (const auto& row : found ? *found : std::vector<db::Row>{}) {
    std::string line;
    for (const auto& value : row.values()) {
      if (!line.empty()) line += "|";
      line += value.is_null()                                     ? "NULL"
              : value.storage_class() == db::StorageClass::Integer ? std::to_string(value.as_integer())
              : value.storage_class() == db::StorageClass::Real    ? std::to_string(value.as_real())
                                                                   : value.as_text();
    }
    out.push_back(line);
  }
  return out;
}

}  // namespace orlix::testing
