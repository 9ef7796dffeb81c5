// A migrated in-memory database with a clock that stands still, for the repository and service tests, and a
// raw read of a task row that sees every row, whoever owns it and whether deleted or not.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "db_test_support.h"
#include "orlix/core/testing/manual_clock.h"
#include "orlix/db/bound_query.h"
#include "orlix/db/testing/migrated_database.h"
#include "orlix/tasks/task.h"

namespace orlix::tasks::testing {

class TaskDbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto conn = db::testing::migrated_memory_copy();
    ASSERT_TRUE(conn) << conn.error().to_string();
    conn_.emplace(std::move(*conn));
  }

  db::Connection& conn() { return *conn_; }

  // The stored row `id`, or none.
  std::optional<task::Model> raw_row(std::int64_t id) {
    auto row = db::query_first_row(*conn_, "SELECT * FROM tasks WHERE id = ?", {db::SqlValue(id)});
    EXPECT_TRUE(row) << row.error().to_string();
    if (!row || !*row) return std::nullopt;
    auto task = task::kMapping.read(**row);
    EXPECT_TRUE(task) << task.error().to_string();
    return task ? std::optional<task::Model>(std::move(*task)) : std::nullopt;
  }

  std::int64_t row_count() {
    return db::testing::select_row(*conn_, "SELECT COUNT(*) AS n FROM tasks").find("n")->as_integer();
  }

  std::optional<db::Connection> conn_;
  time::testing::ManualClock clock_{*time::parse_rfc3339("2025-03-07T09:30:00.123456Z")};
};

}  // namespace orlix::tasks::testing
