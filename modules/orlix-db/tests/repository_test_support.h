// Helpers of the repository tests: migrated in-memory databases, a clock moved by hand, and one-value selects.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "migration_test_support.h"
#include "orlix/core/clock.h"
#include "orlix/core/testing/manual_clock.h"
#include "orlix/core/timestamp.h"

namespace orlix::db::testing {

using time::testing::ManualClock;

// An instant from RFC 3339 text; fails the test on bad text.
inline time::Timestamp at(std::string_view rfc3339) {
  auto ts = time::parse_rfc3339(rfc3339);
  EXPECT_TRUE(ts.has_value()) << rfc3339;
  return ts ? *ts : time::Timestamp{};
}

// The number of rows of `table` (a fixed test name, never outside input).
inline std::int64_t count_rows(Connection& conn, std::string_view table) {
  return std::stoll(value(conn, "SELECT COUNT(*) FROM " + std::string(table)));
}

}  // namespace orlix::db::testing
