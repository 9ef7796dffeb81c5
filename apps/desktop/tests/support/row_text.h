// Query rows as text, to compare what two databases hold: each row's columns joined by "|", NULL as "NULL".
//   EXPECT_EQ(rows_as_text(*db::query_rows(conn_b, sql, {})), rows_as_text(*db::query_rows(conn_a, sql, {})));
#pragma once

#include <string>
#include <vector>

#include "orlix/db/bound_query.h"

namespace orlix::testing {

inline std::vector<std::string> rows_as_text(const std::vector<db::Row>& rows) {
  std::vector<std::string> out;
  for (const auto& row : rows) {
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
