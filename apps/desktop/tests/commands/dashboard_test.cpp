// The dashboard's statistics, deadlines, daily digest and notification commands, on the application core with
// a hand-set wall clock in the Europe/Paris zone and rows written with SQL.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "ask/activity_stats.h"
#include "support/test_app.h"
#include "orlix/core/testing/zone_scope.h"

namespace orlix::testing {
namespace {

// Dereferences the parse result without a check, so it is meant for well-formed literals only.
time::Timestamp at(const char* rfc3339) { return *time::parse_rfc3339(rfc3339); }

// Each test seeds rows through sql(), moves app_.clock where the date matters, then runs a command
// by name and compares the reply. The row helpers write user 1 with owner key 'local:default', the
// pair the commands read here; a row under another owner key has to stay out of the reply.
class DashboardTest : public ::testing::Test {
 protected:
  // Returns void because ASSERT_TRUE needs it. A failed assertion leaves only this helper, so the
  // calling test goes on with the rows missing, and the script is printed with the failure. The
  // connection is held just for the script and goes out of scope before the command under test
  // runs.
  void sql(const std::string& script) {
    auto conn = app_.handle.state->db()->acquire();
    ASSERT_TRUE(conn);
    ASSERT_TRUE((*conn)->execute_script(script)) << script;
  }
  // A daily_stats row of user 1 and the signed-out owner: created, completed, notes, workouts.
  static std::string stats(const std::string& date, int created, int completed, int notes, int workouts) {
    // The date is quoted here, so callers pass it bare. Records achieved and total volume stay 0,
    // which keeps them out of the expected scores.
    return "INSERT INTO daily_stats (user_id, owner_key, date, tasks_created, tasks_completed, notes_created,"
           " workouts_logged, prs_achieved, total_volume) VALUES (1, 'local:default', '" + date + "', " +
           std::to_string(created) + ", " + std::to_string(completed) + ", " + std::to_string(notes) + ", " +
           std::to_string(workouts) + ", 0, 0.0);";
  }
  // `due` and `due_time` are pasted in as SQL expressions, so a caller writes the inner quotes
  // itself, as in "'2025-04-07'", or passes NULL. Status and priority are quoted here and are
  // passed bare.
  static std::string task(int id, const std::string& due, const std::string& status = "pending",
                          const std::string& due_time = "NULL", const std::string& priority = "high") {
    return "INSERT INTO tasks (id, user_id, owner_key, title, status, priority, due_date, due_time, review_status,"
           " action_type, created_at) VALUES (" + std::to_string(id) + ", 1, 'local:default', 'task " +
           std::to_string(id) + "', '" + status + "', '" + priority + "', " + due + ", " + due_time +
           ", 'auto', 'task', '2025-03-01T00:00:00+00:00');";
  }
  // Gives the reply as text with an "ok:" or "err:" prefix, for checks where key order and number
  // format matter.
  std::string call(std::string_view command, std::string_view args = "{}") { return app_.call(command, args); }
  // Parses the body, so key order is lost and checks go by key. A failed reply is reported with
  // its body and yields a default value, which lets the test run on to its other checks.
  json::Value ok_json(std::string_view command, std::string_view args = "{}") {
    auto reply = app_.respond(command, args);
    EXPECT_TRUE(reply.ok) << reply.body;
    return reply.ok ? *json::parse_value(reply.body) : json::Value();
  }

  // Declared before app_, so the Paris zone is in force before the application is built and until
  // after it is destroyed. Swapping the two members would start the application in the machine's
  // own zone.
  time::testing::ZoneScope zone_{"Europe/Paris"};
  TestApp app_;
};

TEST_F(DashboardTest, NotificationSettingsReadAndStored) {
  constexpr const char* kDefaults =
      R"({"enabled":true,"taskReminders":true,"deadlineAlerts":true,"workoutReminders":true,"dailyDigest":true,)"
      R"("weeklyReview":true,"weeklyReviewDay":"monday","weeklyReviewTime":"09:00","quietHoursStart":"22:00",)"
      R"("quietHoursEnd":"08:00"})";
  // Nothing is stored yet, so this is the reply built from defaults alone. Comparing the whole
  // text also fixes the order of the keys.
  EXPECT_EQ(call("get_notification_settings"), std::string("ok:") + kDefaults);

  // The stored object has one known key and one unknown key: the known one overrides its default,
  // and the unknown one must not reach the reply.
  sql(R"(INSERT INTO settings (key, value, updated_at) VALUES ('notification_settings', '{"enabled":false,"x":1}',
         '2025-03-01T00:00:00+00:00'))");
  auto stored = ok_json("get_notification_settings");
  EXPECT_EQ(stored["enabled"], json::Value(false));
  EXPECT_EQ(stored["quietHoursStart"], json::Value("22:00")) << "a missing key reads as its default";
  EXPECT_FALSE(stored.contains("x"));

  // An explicit null is a value of its own: quietHoursStart then reads back as null, while the
  // quietHoursEnd left out of the same call reads as 08:00. The time text is kept as given, so
  // 25:99 comes back unchanged.
  EXPECT_EQ(call("update_notification_settings",
                 R"({"settings":{"quietHoursStart":null,"weeklyReviewTime":"25:99"}})"),
            "ok:null");
  auto updated = ok_json("get_notification_settings");
  EXPECT_TRUE(updated["quietHoursStart"].is_null());
  EXPECT_EQ(updated["quietHoursEnd"], json::Value("08:00"));
  EXPECT_EQ(updated["weeklyReviewTime"], json::Value("25:99"));

  // A wrong type is refused while the arguments are decoded, and the error names the argument and
  // the command. Only this prefix is pinned, not the detail after it.
  EXPECT_TRUE(call("update_notification_settings", R"({"settings":{"enabled":"yes"}})")
                  .starts_with("err:invalid args `settings` for command `update_notification_settings`: "));
}

TEST_F(DashboardTest, AStoredTextThatDoesNotReadFailsWithItsPosition) {
  // Columns count from 1. In the first text the second "enabled" key ends at column 25, where the
  // duplicate is noticed; the second text breaks off after its 13th character.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"enabled":true,"enabled":false})", "err:duplicate field `enabled` at line 1 column 25"},
      {R"({"enabled":tr)", "err:EOF while parsing a value at line 1 column 13"},
  };
  for (const auto& [text, expect] : cases) {
    SCOPED_TRACE(text);
    // OR REPLACE lets each case overwrite the row of the case before it under the same key. The
    // text goes between single quotes unescaped, so a case must not contain one.
    sql(std::string("INSERT OR REPLACE INTO settings (key, value, updated_at) VALUES ('notification_settings', '") +
        text + "', '2025-03-01T00:00:00+00:00')");
    EXPECT_EQ(call("get_notification_settings"), expect);
  }
}

TEST_F(DashboardTest, TestNotificationAndPermission) {
  EXPECT_EQ(call("send_test_notification"), "ok:null");
  // Comparing the whole list shows that exactly one notification went out, with this title and
  // body.
  EXPECT_EQ(app_.fakes.notifier.shown(),
            (std::vector<platform::testing::ShownNotification>{
                {"Orlix", "Test notification - everything is working! \U0001F389"}}));
  // The notifier's message becomes the command's error word for word. The permission request below
  // is still answered with true after the notifier was told to fail.
  app_.fakes.notifier.set_failure("No desktop notification server on the session bus");
  EXPECT_EQ(call("send_test_notification"), "err:No desktop notification server on the session bus");
  EXPECT_EQ(call("request_notification_permission"), "ok:true");
}

TEST_F(DashboardTest, ActivityStatsPeriodsAndTrends) {
  // Now is 2025-03-31 (UTC). The week compares 03-24..03-31 with 03-17..03-23.
  sql(stats("2025-03-31", 4, 7, 3, 0) + stats("2025-03-25", 0, 14, 0, 0) + stats("2025-03-24", 1, 0, 15, 0) +
      stats("2025-03-23", 0, 20, 0, 0) + stats("2025-03-17", 0, 0, 20, 0) + stats("2025-03-16", 0, 99, 99, 99));
  // Completed tasks are 7 + 14 = 21 against 20, which is +5.0% and still "same"; notes are 3 + 15
  // = 18 against 20, which is -10.0% and "down". The 99s of 03-16 would show up at once if the
  // earlier period reached a day too far back. The heatmap splits completed tasks plus notes
  // 30/50/20 and cuts the fractions: 14 on 03-25 gives 4.2, 7 and 2.8, so 4, 7 and 2.
  const std::string week = call("get_activity_stats");
  EXPECT_TRUE(week.starts_with(R"(ok:{"period":"week","tasks":{"count":21,"change_percent":5.0,"trend":"same"},)"
                               R"("notes":{"count":18,"change_percent":-10.0,"trend":"down"},)"
                               R"("workouts":{"count":0,"change_percent":0.0,"trend":"same"},)"
                               R"("heatmap":[{"date":"2025-03-25","morning":4,"afternoon":7,"evening":2},)"))
      << week;
  // 7 completed tasks and 3 notes make 10, split into 3, 5 and 2. The 4 created tasks are not
  // counted.
  EXPECT_NE(week.find(R"({"date":"2025-03-31","morning":3,"afternoon":5,"evening":2}],)"), std::string::npos) << week;
  // Days without a row have no entry here, unlike in the heatmap. 03-25 has 14 completed and none
  // created and reads as 1.0 instead of dividing by zero; 03-31 has 7 completed of 4 created and
  // is capped at 1.0. The score is capped too, at 100.
  EXPECT_NE(week.find(R"("completion_rate":[{"date":"2025-03-24","rate":0.0},{"date":"2025-03-25","rate":1.0},)"
                      R"({"date":"2025-03-31","rate":1.0}],"productivity_score":100,)"),
            std::string::npos)
      << week;
  // The totals take in 03-24 but the heatmap starts on 03-25, so it has seven days and not eight.
  EXPECT_EQ(ok_json("get_activity_stats")["heatmap"].size(), 7u);

  auto day = ok_json("get_activity_stats", R"({"period":"day"})");
  EXPECT_EQ(day["heatmap"].size(), 1u);
  // An unknown period is no error: its name is echoed back and the heatmap has the seven days of a
  // week. A month also gets seven days.
  auto odd = ok_json("get_activity_stats", R"({"period":"fortnight"})");
  EXPECT_EQ(odd["period"], json::Value("fortnight"));
  EXPECT_EQ(odd["heatmap"].size(), 7u);
  EXPECT_EQ(ok_json("get_activity_stats", R"({"period":"month"})")["heatmap"].size(), 7u);
}

TEST_F(DashboardTest, ActivityStatsWithoutRowsAndScores) {
  // With both periods empty the change is 0.0, with no division by zero. The heatmap still lists
  // each of its days with zeros, while completion_rate stays empty because it needs rows.
  EXPECT_EQ(call("get_activity_stats"),
            R"(ok:{"period":"week","tasks":{"count":0,"change_percent":0.0,"trend":"same"},)"
            R"("notes":{"count":0,"change_percent":0.0,"trend":"same"},)"
            R"("workouts":{"count":0,"change_percent":0.0,"trend":"same"},"heatmap":[)"
            R"({"date":"2025-03-25","morning":0,"afternoon":0,"evening":0},)"
            R"({"date":"2025-03-26","morning":0,"afternoon":0,"evening":0},)"
            R"({"date":"2025-03-27","morning":0,"afternoon":0,"evening":0},)"
            R"({"date":"2025-03-28","morning":0,"afternoon":0,"evening":0},)"
            R"({"date":"2025-03-29","morning":0,"afternoon":0,"evening":0},)"
            R"({"date":"2025-03-30","morning":0,"afternoon":0,"evening":0},)"
            R"({"date":"2025-03-31","morning":0,"afternoon":0,"evening":0}],"completion_rate":[],)"
            R"("productivity_score":0,"productivity_trend":"Maintaining steady productivity 💪"})");

  // Three workouts after a period with none count as +100.0%, since there is no base to divide by.
  // The rates are 1 of 4 created on 03-29, so 0.25, and 0 of 1 on 03-30.
  sql(stats("2025-03-30", 1, 0, 0, 3) + stats("2025-03-29", 4, 1, 0, 0));
  const std::string three = call("get_activity_stats");
  EXPECT_NE(three.find(R"("workouts":{"count":3,"change_percent":100.0,"trend":"up"})"), std::string::npos) << three;
  EXPECT_NE(three.find(R"("completion_rate":[{"date":"2025-03-29","rate":0.25},{"date":"2025-03-30","rate":0.0}],)"
                       R"("productivity_score":100,)"),
            std::string::npos)
      << "one task and three workouts: (1 + 9) x 10; " << three;
}

TEST(ActivityMessages, MeanChangeEdges) {
  const std::pair<float, const char*> cases[] = {
      {10.0F, "Slight improvement of 10% over last period 📈"},
      {10.5F, "You're 10% more productive than last period! 🌟"},
      {11.5F, "You're 12% more productive than last period! 🌟"},
      {0.0F, "Maintaining steady productivity 💪"},
      {-9.9F, "Maintaining steady productivity 💪"},
      {-10.0F, "Down 10% from last period - let's get back on track! 💪"},
  };
  for (const auto& [mean, expect] : cases) {
    SCOPED_TRACE(mean);
    EXPECT_EQ(ask::productivity_message(mean), expect);
  }
}

TEST_F(DashboardTest, UpcomingDeadlines) {
  // With today at 2025-03-31 the default window reaches seven days ahead: task 1 on 04-07 is the
  // last day inside and task 3 on 04-08 is outside. Task 4 is already overdue, 5 and 7 are closed
  // and 6 has no due date. Task 2 is in progress and due today, so it counts and is listed first.
  sql(task(1, "'2025-04-07'", "pending", "'09:30:00'") + task(2, "'2025-03-31'", "in_progress", "NULL", "low") +
      task(3, "'2025-04-08'") + task(4, "'2025-03-30'") + task(5, "'2025-04-01'", "done") + task(6, "NULL") +
      task(7, "'2025-04-02'", "cancelled"));
  EXPECT_EQ(call("get_upcoming_deadlines"),
            R"(ok:[{"id":2,"title":"task 2","due_time":null,"priority":"low"},)"
            R"({"id":1,"title":"task 1","due_time":"09:30:00","priority":"high"}])");
  // A negative window ends before it starts and matches nothing, without an error. The largest
  // 64-bit number passes argument decoding and is then refused by the command with its own
  // message.
  EXPECT_EQ(call("get_upcoming_deadlines", R"({"days":-1})"), "ok:[]");
  EXPECT_EQ(call("get_upcoming_deadlines", R"({"days":9223372036854775807})"), "err:Deadline window is too large.");
}

TEST_F(DashboardTest, DailyDigestOfANewAccount) {
  // With no rows at all each number reads as 0 and each list as empty, and the greeting falls back
  // to "User".
  EXPECT_EQ(call("get_daily_digest"),
            R"(ok:{"date":"2025-03-31","greeting":"Good afternoon, User! ☀️","tasks_due_today":[],"overdue_tasks":[],)"
            R"("yesterday_summary":{"tasks_completed":0,"notes_created":0,"workouts_logged":0,"prs_achieved":0},)"
            R"("streaks":{"task_completion":0,"workout":0,"note_taking":0},"productivity_score":0,)"
            R"("tip":"💡 Try time-blocking your most important tasks"})");
}

TEST_F(DashboardTest, DailyDigestGreetingsAndTips) {
  // Paris is two hours ahead of UTC on this date, so the four instants sit on either side of local
  // noon and 17:00. Reading the hour in UTC would greet 10:00Z with the morning text.
  const std::pair<const char*, const char*> greetings[] = {
      {"2025-03-31T09:59:59Z", "Good morning, User! ☀️"},  // 11:59:59 in Paris
      {"2025-03-31T10:00:00Z", "Good afternoon, User! ☀️"},
      {"2025-03-31T14:59:59Z", "Good afternoon, User! ☀️"},
      {"2025-03-31T15:00:00Z", "Good evening, User! ☀️"},
  };
  for (const auto& [now, greeting] : greetings) {
    SCOPED_TRACE(now);
    app_.clock.set(at(now));
    EXPECT_EQ(ok_json("get_daily_digest")["greeting"], json::Value(greeting));
  }
  // The tip follows the date. Days 1 and 5 of the year differ, while day 5 gives the same tip as
  // 03-31, day 90, in the test above.
  app_.clock.set(at("2025-01-01T10:00:00Z"));
  EXPECT_EQ(ok_json("get_daily_digest")["tip"], json::Value("🎯 Focus on completing 3 important tasks today"));
  app_.clock.set(at("2025-01-05T10:00:00Z"));
  EXPECT_EQ(ok_json("get_daily_digest")["tip"], json::Value("💡 Try time-blocking your most important tasks"));
}

TEST_F(DashboardTest, DailyDigestTasksStatsAndStreaks) {
  // Tasks 1 and 2 are due today, one without and one with a time, and task 3 was due yesterday.
  // The 'other' streak belongs to another owner key, so note_taking must read 0, just like
  // task_completion, which has no row.
  sql(task(1, "'2025-03-31'") + task(2, "'2025-03-31'", "pending", "'18:00:00'") + task(3, "'2025-03-30'") +
      stats("2025-03-30", 0, 2, 2, 0) + stats("2025-03-24", 0, 0, 0, 1) + stats("2025-03-23", 0, 0, 0, 1) +
      "INSERT INTO user_streaks (user_id, owner_key, streak_type, current_streak, longest_streak, updated_at)"
      " VALUES (1, 'local:default', 'workout', 4, 4, '2025-03-30T00:00:00+00:00'),"
      " (1, 'other', 'note_taking', 7, 7, '2025-03-30T00:00:00+00:00');");
  auto digest = ok_json("get_daily_digest");
  // The parsed value prints its keys in alphabetical order, so these texts check content and not
  // the order in the raw reply.
  EXPECT_EQ(json::json_value_to_string(digest["tasks_due_today"]),
            R"([{"due_time":null,"id":1,"priority":"high","title":"task 1"},)"
            R"({"due_time":"18:00:00","id":2,"priority":"high","title":"task 2"}])");
  EXPECT_EQ(json::json_value_to_string(digest["overdue_tasks"]),
            R"([{"due_time":null,"id":3,"priority":"high","title":"task 3"}])");
  // Yesterday is 03-30, whose row has 2 completed tasks and 2 notes; the two workout rows are
  // older and stay out.
  EXPECT_EQ(json::json_value_to_string(digest["yesterday_summary"]),
            R"({"notes_created":2,"prs_achieved":0,"tasks_completed":2,"workouts_logged":0})");
  EXPECT_EQ(json::json_value_to_string(digest["streaks"]), R"({"note_taking":0,"task_completion":0,"workout":4})");
  // 2 tasks and 2 notes (50) plus the workout of 7 days ago (20); the workout of 8 days ago is not counted.
  EXPECT_EQ(digest["productivity_score"], json::Value(70));

  // A day later both tasks due on 03-31 have joined task 3 as overdue. The score keeps its 50
  // although yesterday, 03-31, has no row, because it looks back over a window of days and not at
  // yesterday alone.
  app_.clock.set(at("2025-04-01T10:00:00Z"));
  auto next_day = ok_json("get_daily_digest");
  EXPECT_EQ(next_day["overdue_tasks"].size(), 3u);
  EXPECT_EQ(json::json_value_to_string(next_day["overdue_tasks"][2]),
            R"({"due_time":null,"id":2,"priority":"high","title":"task 2"})")
      << "an overdue task is listed without its time";
  EXPECT_EQ(next_day["productivity_score"], json::Value(50)) << "the workout of 03-24 is now 8 days back";
}

}  // namespace
}  // namespace orlix::testing
