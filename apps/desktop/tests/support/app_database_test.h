// A TestApp whose database the test also reaches directly, to put rows in place and read what the commands
// stored. The caller of every command is user 1 with "local:default".
//   exec("INSERT INTO tasks ...");
//   EXPECT_EQ(text("SELECT COUNT(*) FROM tasks"), "3");
//   json::Value task = ok_value("create_task", R"({"input":{"title":"Call Ana"}})");
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "orlix/db/bound_query.h"
#include "orlix/json/convert.h"
#include "support/test_app.h"

namespace orlix::testing {

class AppDatabaseTest : public ::testing::Test {
 protected:
  db::Connection& conn() { return *lease_; }
  void exec(std::string_view sql) {
    auto done = conn().execute_script(sql);
    ASSERT_TRUE(done.has_value()) << done.error().to_string();
  }
  // The first column of the first row as text; "NULL" for a null, "?" when there is no row.
  std::string text(std::string_view sql) {
    auto row = db::query_first_row(conn(), sql, {});
    if (!row) return "error: " + row.error().to_string();
    if (!*row) return "?";
    const auto& v = (**row).values().at(0);
    if (v.is_null()) return "NULL";
    switch (v.storage_class()) {
      case db::StorageClass::Integer: return std::to_string(v.as_integer());
      case db::StorageClass::Real: return fmt::format("{}", v.as_real());
      default: return v.as_text();
    }
  }
  // The reply's JSON value; a failure of the call or of its parse is a test failure and gives null.
  json::Value ok_value(std::string_view command, std::string_view args) {
    const auto r = app.respond(command, args);
    EXPECT_TRUE(r.ok) << command << ": " << r.body;
    auto value = json::parse_value(r.body);
    EXPECT_TRUE(value.has_value()) << r.body;
    return value ? std::move(*value) : json::Value(nullptr);
  }

  TestApp app;
  db::ConnectionPool::Lease lease_ = std::move(app.handle.state->db()->acquire()).value();
};

}  // namespace orlix::testing
