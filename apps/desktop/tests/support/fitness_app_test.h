// The fitness command tests' application: the database test application with the exercises and sessions that
// the fitness tests share.
//   put_fitness_rows();
//   EXPECT_EQ(text("SELECT COUNT(*) FROM workout_sets"), "3");
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "support/app_database_test.h"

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

class FitnessAppTest : public AppDatabaseTest {
 protected:
  void put_fitness_rows() { exec(kFitnessRowsSql); }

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
};

}  // namespace orlix::testing
