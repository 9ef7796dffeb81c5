/*
 * Exercises the activity repository on a migrated in-memory database, with a clock advanced by
 * hand so that stored times can be compared as exact text. Rows of another user or another owner
 * key sit beside the fixture's own, to show that reads and writes are limited to both. Each test
 * gets a new fixture, and so its own connection and clock.
 */
#include "orlix/db/repository/activity.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>

#include "repository_test_support.h"

namespace orlix::db {
namespace {

using namespace std::chrono_literals;
using namespace std::chrono;
using testing::at;
using testing::ManualClock;
using testing::outcome;
using testing::rows;

constexpr std::int64_t kUser = 1;
constexpr std::string_view kOwner = "auth:https://issuer:user_1";

class ActivityRepositoryTest : public ::testing::Test {
 protected:
  // Checks with EXPECT because ASSERT needs a function returning void. On failure the caller gets
  // a default model and the test runs on, already marked as failed.
  activity::notification::Model notify(NewNotification n, std::string_view owner = kOwner, std::int64_t user = kUser) {
    auto made = activity_.create_notification(conn_, user, owner, n);
    EXPECT_TRUE(made) << outcome(made);
    return made ? *made : activity::notification::Model{};
  }

  activity::notification::Model reminder(std::int64_t task_id, std::string_view owner = kOwner,
                                         std::int64_t user = kUser) {
    return notify({.type = "task_reminder", .title = "Due", .data = activity::task_reminder_data(task_id)}, owner,
                  user);
  }

  Connection conn_ = testing::migrated_memory();
  ManualClock clock_{at("2026-07-19T08:05:03+00:00")};
  // Must stay declared after clock_, which it is constructed from: members are initialized in
  // declaration order.
  ActivityRepository activity_{clock_};
};

TEST_F(ActivityRepositoryTest, DailyStatsBetweenTwoDatesOfTheUserAndOwner) {
  // The dates go in out of order, so the expected {1, 2, 3} also proves sorting by date. The rows
  // with 9 tasks belong to another user, another owner or no owner, so a 9 in a result means that
  // a filter was lost.
  testing::exec(conn_,
                "INSERT INTO daily_stats (user_id, owner_key, date, tasks_created, total_volume) VALUES "
                "(1, 'auth:https://issuer:user_1', '2026-07-03', 3, 1.5),"
                "(1, 'auth:https://issuer:user_1', '2026-07-01', 1, 0.0),"
                "(1, 'auth:https://issuer:user_1', '2026-07-02', 2, 0.0),"
                "(1, 'auth:https://issuer:user_1', '2026-07-04', 4, 0.0),"
                "(2, 'auth:https://issuer:user_1', '2026-07-05', 9, 0.0),"
                "(1, 'local:default', '2026-07-02', 9, 0.0),"
                "(1, NULL, '2026-07-02', 9, 0.0);");
  struct Case {
    year_month_day first;
    year_month_day last;
    std::vector<int> tasks_created;
  };
  // Both bounds are inclusive: 1 to 3 July gives three days and leaves out the 4th, and equal
  // bounds give that one day. A reversed range gives an empty list, not an error.
  const Case kCases[] = {
      {2026y / July / 1, 2026y / July / 3, {1, 2, 3}},
      {2026y / July / 2, 2026y / July / 2, {2}},
      {2026y / July / 5, 2026y / July / 9, {}},  // only another user's row
      {2026y / July / 3, 2026y / July / 1, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(time::format_date(c.first) + ".." + time::format_date(c.last));
    auto stats = activity_.list_daily_stats(conn_, kUser, kOwner, c.first, c.last);
    ASSERT_TRUE(stats) << outcome(stats);
    std::vector<int> got;
    for (const auto& day : *stats) got.push_back(day.tasks_created);
    EXPECT_EQ(got, c.tasks_created);
  }
  EXPECT_FLOAT_EQ(
      (*activity_.list_daily_stats(conn_, kUser, kOwner, 2026y / July / 3, 2026y / July / 3))[0].total_volume, 1.5F);
}

TEST_F(ActivityRepositoryTest, CreateNotificationStoresNullsAndThePushChannel) {
  // Sets just the type and title, so the row shows what the rest become: nulls, except for
  // priority "normal", channel "push" and the clock's time.
  const activity::notification::Model plain = notify({.type = "digest", .title = "Today"});
  EXPECT_EQ(rows(conn_, fmt::format("SELECT user_id, owner_key, body, data, scheduled_at, sent_at, read_at, priority, "
                                    "channel, created_at FROM notifications WHERE id = {}",
                                    plain.id)),
            std::vector<std::string>{
                "1|auth:https://issuer:user_1|NULL|NULL|NULL|NULL|NULL|normal|push|2026-07-19T08:05:03+00:00"});

  const activity::notification::Model urgent = notify({.type = "task_reminder",
                                                       .title = "Call",
                                                       .body = "Ada",
                                                       .data = activity::task_reminder_data(42),
                                                       .scheduled_at = clock_.now() + 1h,
                                                       .priority = activity::NotificationPriority::Urgent});
  // The exact text matters, spacing included, because deleting reminders depends on it.
  EXPECT_EQ(urgent.data, R"({"task_id":42})");
  EXPECT_EQ(urgent.scheduled_at, clock_.now() + 1h);
  EXPECT_EQ(urgent.priority, activity::NotificationPriority::Urgent);
  EXPECT_EQ(urgent.channel, activity::NotificationChannel::Push);
}

TEST_F(ActivityRepositoryTest, MarkSentTouchesOnlyTheOwnersNotification) {
  const auto mine = notify({.type = "digest", .title = "Mine"});
  const auto other_owner = notify({.type = "digest", .title = "Theirs"}, "local:default");
  clock_.advance(5min);
  ASSERT_EQ(outcome(activity_.mark_notification_sent(conn_, mine.id, kUser, kOwner)), "ok");
  // This call and the next two match no row, by owner, by user and by id in turn, yet return "ok":
  // marking nothing is not an error.
  ASSERT_EQ(outcome(activity_.mark_notification_sent(conn_, other_owner.id, kUser, kOwner)), "ok");
  ASSERT_EQ(outcome(activity_.mark_notification_sent(conn_, mine.id, 2, kOwner)), "ok");
  ASSERT_EQ(outcome(activity_.mark_notification_sent(conn_, 999, kUser, kOwner)), "ok");
  EXPECT_EQ(rows(conn_, "SELECT title, sent_at FROM notifications ORDER BY id"),
            (std::vector<std::string>{"Mine|2026-07-19T08:10:03+00:00", "Theirs|NULL"}));
  clock_.advance(1min);
  // Marking again overwrites the earlier time: 08:05:03 plus five minutes, then one more, gives
  // 08:11:03.
  ASSERT_TRUE(activity_.mark_notification_sent(conn_, mine.id, kUser, kOwner));
  EXPECT_EQ(testing::value(conn_, fmt::format("SELECT sent_at FROM notifications WHERE id = {}", mine.id)),
            "2026-07-19T08:11:03+00:00");
}

TEST_F(ActivityRepositoryTest, DeleteTaskRemindersRemovesOnlyPendingExactReminders) {
  reminder(1);
  reminder(2);
  reminder(3);
  const auto sent = reminder(1);
  ASSERT_TRUE(activity_.mark_notification_sent(conn_, sent.id, kUser, kOwner));
  // The same task id as a pending reminder, but with a space in the JSON. It must survive, as must
  // the next one with its extra key: data is matched as whole text, not by the id inside it.
  notify({.type = "task_reminder", .title = "Spaced", .data = R"({"task_id": 1})"});
  notify({.type = "task_reminder", .title = "Extra key", .data = R"({"task_id":2,"x":1})"});
  notify({.type = "digest", .title = "Other type", .data = activity::task_reminder_data(1)});
  reminder(1, "local:default");
  reminder(2, kOwner, 2);

  const std::int64_t kTasks[] = {1, 2};
  // Of the reminders for tasks 1 and 2, just the first two made above qualify; the later ones are
  // already sent, or differ in data, type, owner or user.
  EXPECT_EQ(*activity_.delete_task_reminders_on(conn_, kUser, kOwner, kTasks), 2u);
  // An empty task list deletes nothing; it must not be taken to mean every task.
  EXPECT_EQ(*activity_.delete_task_reminders_on(conn_, kUser, kOwner, {}), 0u);
  EXPECT_EQ(*activity_.delete_task_reminders(conn_, kUser, kOwner, 3), 1u);
  EXPECT_EQ(*activity_.delete_task_reminders(conn_, kUser, kOwner, 3), 0u);
  // Nine were created and three deleted, which leaves the sent one, the spaced one, the one with
  // an extra key, the digest, the other owner's and the other user's.
  EXPECT_EQ(testing::count_rows(conn_, "notifications"), 6);
}

}  // namespace
}  // namespace orlix::db
