// The fitness command tests' application: a TestApp whose database the test also reaches directly, to put rows
// in place and read what the commands stored. The caller of every command is user 1 with "local:default".
//   exec("INSERT INTO workout_sessions ...");
//   EXPECT_EQ(text("SELECT COUNT(*) FROM workout_sets"), "3");
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "orlix/db/bound_query.h"
#include "orlix/json/convert.h"
#include "support/test_app.h"

namespace orlix::testing {

// Exercises 1001..1006 and sessions 1..5 that the fitness tests share:
//   1001 "Zzyx bench" chest, 1002 "Zzyx squat" legs, 1003 "Zzyx run" running: shared rows;
//   1004 "Zzyx mine": the caller's custom chest exercise; 1005 "Zzyx theirs": another owner key's custom one;
//   1006 "Zzyx row" rowing, shared;
//   session 1 open and unnamed, 2 ended; 3 of another user, 4 of another owner key, 5 without owner key.
inline constexpr std::string_view kFitnessRowsSql = R"sql(
  INSERT INTO exercises (id, name, category, is_custom, user_id, owner_key, created_at) VALUES
    (1001, 'Zzyx bench', 'chest', 0, NULL, NULL, '2024-01-01T00:00:00+00:00'),
    (1002, 'Zzyx squat', 'legs', 0, NULL, NULL, '2024-01-01T00:00:00+00:00'),
    (1003, 'Zzyx run', 'running', 0, NULL, NULL, '2024-01-01T00:00:00+00:00'),
    (1004, 'Zzyx mine', 'chest', 1, 1, 'local:default', '2024-01-01T00:00:00+00:00'),
    (1005, 'Zzyx theirs', 'chest', 1, 1, 'acct-other', '2024-01-01T00:00:00+00:00'),
    (1006, 'Zzyx row', 'rowing', 0, NULL, NULL, '2024-01-01T00:00:00+00:00');
  INSERT INTO workout_sessions (id, user_id, owner_key, name, sport_type, started_at, created_at, ended_at) VALUES
    (1, 1, 'local:default', NULL, 'mixed', '2025-03-01T08:00:00+00:00', '2025-03-01T08:00:00+00:00', NULL),
    (2, 1, 'local:default', 'Done', 'strength', '2025-03-02T08:00:00+00:00', '2025-03-02T08:00:00+00:00',
     '2025-03-02T09:00:00+00:00'),
    (3, 2, 'local:default', NULL, 'mixed', '2025-03-01T08:00:00+00:00', '2025-03-01T08:00:00+00:00', NULL),
    (4, 1, 'acct-other', NULL, 'mixed', '2025-03-01T08:00:00+00:00', '2025-03-01T08:00:00+00:00', NULL),
    (5, 1, NULL, NULL, 'mixed', '2025-03-01T08:00:00+00:00', '2025-03-01T08:00:00+00:00', NULL);
)sql";

class FitnessAppTest : public ::testing::Test {
 protected:
  void put_fitness_rows() { exec(kFitnessRowsSql); }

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

  // Everything the interaction logs hold.
  std::string interaction_logs() {
    std::string all;
    if (!std::filesystem::exists(app.layout().logs_dir)) return all;
    for (const auto& entry : std::filesystem::directory_iterator(app.layout().logs_dir)) {
      std::ifstream in(entry.path());
      std::ostringstream text;
      text << in.rdbuf();
      all += text.str();
    }
    return all;
  }

  TestApp app;
  db::ConnectionPool::Lease lease_ = std::move(app.handle.state->db()->acquire()).value();
};

}  // namespace orlix::testing
