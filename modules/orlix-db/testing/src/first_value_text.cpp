/*
 * Runs the query for its first row and renders that row's first column; failure, a missing row and
 * null are settled before the storage class decides how the value is read.
 */
#include "orlix/db/testing/first_value_text.h"

#include <fmt/format.h>

#include "orlix/db/bound_query.h"

namespace orlix::db::testing {

std::string first_value_text(Connection& conn, std::string_view sql) {
  auto row = query_first_row(conn, sql, {});
  if (!row) return "error: " + row.error().to_string();
  if (!*row) return "?";
  const auto& v = (**row).values().at(0);
  if (v.is_null()) return "NULL";
  if (v.storage_class() == StorageClass::Integer) return std::to_string(v.as_integer());
  if (v.storage_class() == StorageClass::Real) return fmt::format("{}", v.as_real());
  return v.as_text();
}

}  // namespace orlix::db::testing
