// Helpers shared by the orlix-db tests: in-memory connections and one-row selects that fail the test
// instead of returning errors.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "orlix/db/connection.h"

namespace orlix::db::testing {

inline Connection open_memory() {
  auto conn = Connection::open(":memory:");
  EXPECT_TRUE(conn.has_value()) << (conn ? "" : conn.error().to_string());
  return std::move(conn).value();
}

inline void exec(Connection& conn, std::string_view sql) {
  auto s = conn.execute_script(sql);
  ASSERT_TRUE(s.has_value()) << s.error().to_string() << "\n  in: " << sql;
}

// The first row of `sql`; an empty Row when the statement fails or returns nothing (the test fails too).
inline Row select_row(Connection& conn, std::string_view sql) {
  auto st = conn.prepare(sql);
  EXPECT_TRUE(st.has_value()) << (st ? "" : st.error().to_string()) << "\n  in: " << sql;
  if (!st) return Row();
  auto row = st->step();
  EXPECT_TRUE(row.has_value() && row->has_value()) << (row ? "no row" : row.error().to_string());
  if (!row || !*row) return Row();
  return std::move(**row);
}

// The display text of a failed result, or "ok" when it succeeded.
template <class T>
std::string outcome(const Result<T>& r) {
  return r.has_value() ? "ok" : r.error().to_string();
}

}  // namespace orlix::db::testing
