// The notification scheduler's calendar rules and its ticks, run on the application core with the fake
// notifier, a hand-set wall clock and the Europe/Paris zone.
#include "notifications/notification_scheduler.h"

#include <gtest/gtest.h>

#include "auth_store/auth_store.h"
#include "support/test_app.h"
#include "notifications/notification_schedule.h"
#include "orlix/core/testing/zone_scope.h"
#include "orlix/db/bound_query.h"
#include "orlix/sync/digest.h"

namespace orlix::notifications {
namespace {

using records::NotificationSettings;
using platform::testing::ShownNotification;

// The parse result is dereferenced without a check, so pass only literals that are valid RFC 3339.
time::Timestamp at(const char* rfc3339) { return *time::parse_rfc3339(rfc3339); }

TEST(NotificationSchedule, WeekdayNames) {
  // Days count from Monday = 0 to Sunday = 6. Short and full names match in any letter case, but
  // nothing is trimmed or completed: " mon" and "mo" give no day.
  const std::pair<const char*, std::optional<Weekday>> cases[] = {
      {"mon", 0}, {"Monday", 0}, {"TUE", 1}, {"wednesday", 2}, {"thu", 3}, {"FRI", 4}, {"Saturday", 5},
      {"sun", 6}, {"funday", std::nullopt}, {" mon", std::nullopt}, {"mo", std::nullopt}, {"", std::nullopt},
  };
  for (const auto& [text, expect] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(parse_weekday(text), expect);
  }
}

TEST(NotificationSchedule, QuietHours) {
  struct Case {
    std::optional<std::string> start, end;
    const char* now;  // UTC; the offset below makes it local
    bool quiet;
  };
  // The start belongs to the quiet time and the end does not: 22:00 is quiet, 08:00 is not. A
  // start later than the end runs over midnight, and equal times mean no quiet time at all. If
  // either end is missing or unreadable, as with "8pm", nothing is quiet. An hour of one digit is
  // accepted.
  const Case cases[] = {
      {"22:00", "08:00", "2025-03-31T22:00:00Z", true},
      {"22:00", "08:00", "2025-03-31T07:59:00Z", true},
      {"22:00", "08:00", "2025-03-31T08:00:00Z", false},
      {"22:00", "08:00", "2025-03-31T21:59:59Z", false},
      {"09:00", "17:00", "2025-03-31T09:00:00Z", true},
      {"09:00", "17:00", "2025-03-31T17:00:00Z", false},
      {"12:00", "12:00", "2025-03-31T12:00:00Z", false},
      {std::nullopt, "08:00", "2025-03-31T23:00:00Z", false},
      {"22:00", "8pm", "2025-03-31T23:00:00Z", false},
      {"9:00", "17:00", "2025-03-31T09:30:00Z", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.now + std::string(" ") + c.start.value_or("null") + "-" + c.end.value_or("null"));
    records::NotificationSettings s;
    s.quiet_hours_start = c.start;
    s.quiet_hours_end = c.end;
    // With a zero offset, the UTC times in the table are also the local times.
    EXPECT_EQ(is_within_quiet_hours(at(c.now), std::chrono::seconds(0), s), c.quiet);
  }
  // The offset is added before comparing: 20:30 UTC + 2 h = 22:30 is quiet, 06:30 UTC + 2 h =
  // 08:30 is past the end.
  records::NotificationSettings s;  // 22:00-08:00
  EXPECT_TRUE(is_within_quiet_hours(at("2025-03-31T20:30:00Z"), std::chrono::hours(2), s)) << "22:30 local";
  EXPECT_FALSE(is_within_quiet_hours(at("2025-03-31T06:30:00Z"), std::chrono::hours(2), s)) << "08:30 local";
}

// Calls the tick directly and moves the wall clock by hand, so a test decides exactly which moment
// each tick sees.
class SchedulerTest : public ::testing::Test {
 protected:
  // This moment lies outside the default quiet hours but after the default review time of Monday
  // 09:00. Tests that are not about the weekly review therefore switch it off, or it would be
  // shown as well.
  SchedulerTest() { app_.clock.set(at("2025-03-31T10:00:00Z")); }  // Monday 12:00 in Paris

  void sql(const std::string& script) {
    auto conn = app_.handle.state->db()->acquire();
    ASSERT_TRUE(conn);
    ASSERT_TRUE((*conn)->execute_script(script)) << script;
  }
  // The notification rows as "id:type:sent" (sent 1 when `sent_at` is set), by id.
  std::vector<std::string> rows() {
    auto conn = app_.handle.state->db()->acquire();
    auto listed = db::query_rows(**conn, "SELECT id, type, sent_at IS NOT NULL AS sent FROM notifications ORDER BY id",
                                 {});
    std::vector<std::string> out;
    for (const auto& r : *listed) {
      out.push_back(std::to_string(r.find("id")->as_integer()) + ":" + r.find("type")->as_text() + ":" +
                    std::to_string(r.find("sent")->as_integer()));
    }
    return out;
  }
  // Replaces the complete settings object, so a key left out goes back to its default and does not
  // keep its earlier value. The JSON is pasted between single quotes and must not contain one.
  void settings(const std::string& json) {
    sql("INSERT OR REPLACE INTO settings (key, value, updated_at) VALUES ('notification_settings', '" + json +
        "', '2025-03-01T00:00:00+00:00')");
  }
  std::vector<std::string> titles() {
    std::vector<std::string> out;
    for (const auto& n : app_.fakes.notifier.shown()) out.push_back(n.title);
    return out;
  }
  Status tick() { return run_notification_tick(app_.handle); }
  auth::AuthStore& store() { return *app_.handle.state->auth_store(); }

  // Pending rows of the signed-out owner and user 1, unless said otherwise.
  static std::string row(int id, const std::string& type, const std::string& created,
                         const std::string& scheduled = "NULL", int user = 1,
                         const std::string& owner = "'local:default'") {
    // The scheduled time and owner are pasted in as SQL expressions, so callers pass either NULL
    // or a text with its own quotes. Type and creation time are quoted here and are passed bare.
    return "INSERT INTO notifications (id, user_id, owner_key, type, title, body, priority, channel, scheduled_at,"
           " created_at) VALUES (" +
           std::to_string(id) + ", " + std::to_string(user) + ", " + owner + ", '" + type + "', 'title " +
           std::to_string(id) + "', NULL, 'normal', 'push', " + scheduled + ", '" + created + "');";
  }

  // Declared before app_ so that the zone is in force while the application is built and until it
  // has been destroyed.
  time::testing::ZoneScope zone_{"Europe/Paris"};
  testing::TestApp app_;
};

TEST_F(SchedulerTest, DeliversDueRowsOfTheAccountOldestFirstAndMarksThem) {
  settings(R"({"weeklyReview":false})");
  // Rows 1 and 2 are due; row 2 is a day older and goes first, and its unknown kind does not hold
  // it back. Row 3 is scheduled a minute ahead. Rows 4, 5 and 6 belong to another user, another
  // owner and no owner, so they stay pending although they are the oldest.
  sql(row(1, "task_reminder", "2025-03-30T10:00:00+00:00") + row(2, "other_kind", "2025-03-29T10:00:00+00:00") +
      row(3, "deadline_alert", "2025-03-28T10:00:00+00:00", "'2025-03-31T10:01:00+00:00'") +
      row(4, "task_reminder", "2025-03-27T10:00:00+00:00", "NULL", 2) +
      row(5, "task_reminder", "2025-03-27T10:00:00+00:00", "NULL", 1, "'auth:other'") +
      row(6, "task_reminder", "2025-03-27T10:00:00+00:00", "NULL", 1, "NULL"));
  ASSERT_TRUE(tick());
  EXPECT_EQ(titles(), (std::vector<std::string>{"title 2", "title 1"}));
  EXPECT_EQ(app_.fakes.notifier.shown()[0].body, std::nullopt);
  EXPECT_EQ(rows(), (std::vector<std::string>{"1:task_reminder:1", "2:other_kind:1", "3:deadline_alert:0",
                                              "4:task_reminder:0", "5:task_reminder:0", "6:task_reminder:0"}));

  // The clock now equals row 3's scheduled time exactly, so a row is due at its instant and not
  // just after it. Three titles in total show that rows 1 and 2 are not repeated.
  app_.clock.advance(std::chrono::minutes(1));  // row 3's time has come
  ASSERT_TRUE(tick());
  EXPECT_EQ(titles().back(), "title 3");
  EXPECT_EQ(titles().size(), 3u);
}

// A scheduled time is an instant whichever accepted form stores it; compared as text, "2025-03-31 23:59:00" came
// before "2025-03-31T10:00:00..." and fired in the morning.
TEST_F(SchedulerTest, AScheduledTimeIsDueByItsInstantInEveryStoredForm) {
  settings(R"({"weeklyReview":false})");
  // The clock stands at 10:00 UTC. "12:30+02:00" is 10:30 UTC and must wait, while "11:59+02:00"
  // is 09:59 UTC and is due. Forms without an offset are read as UTC. Half a second past ten is
  // still ahead, and ten with nine zero decimals is exactly now.
  const struct {
    const char* stored;
    bool due;  // at 10:00 UTC
  } cases[] = {
      {"'2025-03-31 23:59:00'", false},        {"'2025-03-31 09:59:00'", true},
      {"'2025-03-31T23:59:00+00:00'", false},  {"'2025-03-31T09:59:00+00:00'", true},
      {"'2025-03-31T12:30:00+02:00'", false},  {"'2025-03-31T11:59:00+02:00'", true},
      {"'2025-03-31 10:00:00.5'", false},      {"'2025-03-31T10:00:00.000000000+00:00'", true},
  };
  std::string script;
  std::vector<std::string> expected;
  int id = 1;
  for (const auto& c : cases) {
    // The id doubles as the last digit of the seconds, which gives each row its own creation time.
    // This works for ids up to 9.
    script += row(id, "task_reminder", "2025-03-30T10:00:0" + std::to_string(id) + "+00:00", c.stored);
    expected.push_back(std::to_string(id) + ":task_reminder:" + (c.due ? "1" : "0"));
    ++id;
  }
  sql(script);
  const Status ticked = tick();
  ASSERT_TRUE(ticked) << ticked.error().to_string();
  EXPECT_EQ(rows(), expected);
}

TEST_F(SchedulerTest, ASwitchedOffKindStaysPendingUntilSwitchedOn) {
  settings(R"({"weeklyReview":false,"deadlineAlerts":false})");
  sql(row(1, "deadline_alert", "2025-03-30T10:00:00+00:00"));
  ASSERT_TRUE(tick());
  EXPECT_TRUE(titles().empty());
  EXPECT_EQ(rows(), (std::vector<std::string>{"1:deadline_alert:0"}));
  // Leaving the key out turns deadline alerts on again. The next tick reads the new settings and
  // finds the row still pending, so nothing was lost while the kind was off.
  settings(R"({"weeklyReview":false})");
  ASSERT_TRUE(tick());
  EXPECT_EQ(titles(), (std::vector<std::string>{"title 1"}));
}

TEST_F(SchedulerTest, SilentWhenDisabledOrQuiet) {
  sql(row(1, "task_reminder", "2025-03-30T10:00:00+00:00"));
  // The weekly review stays on in this first tick and its time has passed, so the single row at
  // the end also proves that a disabled scheduler creates no review.
  settings(R"({"enabled":false})");
  ASSERT_TRUE(tick());
  app_.clock.set(at("2025-03-31T21:00:00Z"));  // 23:00 in Paris
  settings(R"({"weeklyReview":false})");
  ASSERT_TRUE(tick());
  EXPECT_TRUE(titles().empty());
  EXPECT_EQ(rows(), (std::vector<std::string>{"1:task_reminder:0"})) << "no weekly review was created either";
}

TEST_F(SchedulerTest, UnreadableSettingsUseTheDefaults) {
  // Cut-off JSON that cannot be parsed. The review comes before the reminder although the reminder
  // was created a day earlier, so it is not sorted in with the other rows.
  settings(R"({"enabled":)");
  sql(row(1, "task_reminder", "2025-03-30T10:00:00+00:00"));
  ASSERT_TRUE(tick());
  // Monday 12:00 is past the default review (Monday 09:00): the review first, then the reminder.
  EXPECT_EQ(titles(), (std::vector<std::string>{"Weekly review", "title 1"}));
}

TEST_F(SchedulerTest, AnAccountSwitchDuringAShowLeavesTheRestPending) {
  settings(R"({"weeklyReview":false})");
  sql(row(1, "task_reminder", "2025-03-30T10:00:00+00:00") + row(2, "task_reminder", "2025-03-30T11:00:00+00:00"));
  // The callback runs while row 1 is being shown. That row was displayed and is still marked as
  // sent, but the account is checked again before row 2, which has to stay pending.
  app_.fakes.notifier.on_show([this] { store().clear(); });
  ASSERT_TRUE(tick());
  EXPECT_EQ(titles(), (std::vector<std::string>{"title 1"}));
  EXPECT_EQ(rows(), (std::vector<std::string>{"1:task_reminder:1", "2:task_reminder:0"}));
}

TEST_F(SchedulerTest, AFailedShowEndsTheTickAndKeepsTheRowsPending) {
  settings(R"({"weeklyReview":false})");
  sql(row(1, "task_reminder", "2025-03-30T10:00:00+00:00"));
  // The notifier's message must come out of the tick unchanged. The row is marked only after a
  // successful show, so a later tick can try it again.
  app_.fakes.notifier.set_failure("No desktop notification server on the session bus");
  auto failed = tick();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message(), "No desktop notification server on the session bus");
  EXPECT_EQ(rows(), (std::vector<std::string>{"1:task_reminder:0"}));
}

TEST_F(SchedulerTest, WeeklyReviewOnFridayEveningOncePerIsoWeek) {
  // Without a quiet start there are no quiet hours, so only the review rule decides each step.
  settings(R"({"weeklyReviewDay":"FRI","weeklyReviewTime":"18:30","quietHoursStart":null})");
  struct Step {
    const char* now;  // UTC; Paris is UTC+2
    bool shown;
  };
  // One review per ISO week, from the set local minute onwards: 16:30 UTC is 18:30 in Paris. The
  // new week starting on 7 April does not show one at once, because its own Friday has not come
  // yet.
  const Step steps[] = {
      {"2025-04-04T16:29:00Z", false},  // Friday 18:29
      {"2025-04-04T16:30:00Z", true},   // Friday 18:30
      {"2025-04-04T16:31:00Z", false},
      {"2025-04-06T10:00:00Z", false},  // Sunday, same ISO week
      {"2025-04-07T10:00:00Z", false},  // next Monday
      {"2025-04-11T16:29:00Z", false},  // next Friday 18:29
      {"2025-04-11T16:30:00Z", true},
  };
  std::size_t shown = 0;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.now);
    app_.clock.set(at(step.now));
    ASSERT_TRUE(tick());
    // A running total, so a repeated showing fails at the step where it happens.
    shown += step.shown ? 1 : 0;
    EXPECT_EQ(titles().size(), shown);
  }
  auto conn = app_.handle.state->db()->acquire();
  // The last showing is remembered in settings under a key made from a hash of the owner, so each
  // owner has a separate marker. Its value is a plain date.
  auto marker = db::query_first_row(**conn, "SELECT value FROM settings WHERE key = ?",
                                    {db::SqlValue("weekly_review_last_sent:" + sync::sha256_hex("local:default"))});
  ASSERT_TRUE(marker && *marker);
  EXPECT_EQ((*marker)->find("value")->as_text(), "2025-04-11");
}

TEST_F(SchedulerTest, WeeklyReviewFirstRunLateInTheWeekAndUnreadableDayAndTime) {
  settings(R"({"weeklyReviewDay":"fri","weeklyReviewTime":"18:30","quietHoursStart":null})");
  app_.clock.set(at("2025-04-05T08:00:00Z"));  // Saturday, no marker: shown at once
  ASSERT_TRUE(tick());
  EXPECT_EQ(titles(), (std::vector<std::string>{"Weekly review"}));
  EXPECT_EQ(app_.fakes.notifier.shown()[0].body, "Take 5 minutes to review projects, tasks, and notes.");

  // Both values are unreadable and fall back to Monday 09:00. Saturday's showing does not block
  // this one, since Monday 7 April opens a new ISO week.
  settings(R"({"weeklyReviewDay":"funday","weeklyReviewTime":"7pm","quietHoursStart":null})");
  app_.clock.set(at("2025-04-07T06:59:00Z"));  // Monday 08:59: before the fallback Monday 09:00
  ASSERT_TRUE(tick());
  EXPECT_EQ(titles().size(), 1u);
  // 07:00 UTC is 09:00 in Paris, exactly the fallback time, which already counts as due.
  app_.clock.set(at("2025-04-07T07:00:00Z"));
  ASSERT_TRUE(tick());
  EXPECT_EQ(titles().size(), 2u);
}

TEST_F(SchedulerTest, AFailingNotifierLeavesOneWeeklyReviewRowShownOnceItRecovers) {
  settings(R"({"quietHoursStart":null})");
  app_.fakes.notifier.set_failure("No desktop notification server on the session bus");
  // The review row is created before it is shown, and failed ticks have to reuse it. Ten failures
  // must leave one pending row, not ten.
  for (int minute = 0; minute < 10; ++minute) {
    ASSERT_FALSE(tick());
    app_.clock.advance(std::chrono::minutes(1));
  }
  EXPECT_EQ(rows(), (std::vector<std::string>{"1:weekly_review:0"}));
  app_.fakes.notifier.set_failure(std::nullopt);
  ASSERT_TRUE(tick());
  // The second tick after recovery must find nothing to do; otherwise the review would be shown
  // twice.
  ASSERT_TRUE(tick());
  EXPECT_EQ(titles(), (std::vector<std::string>{"Weekly review"}));
  EXPECT_EQ(rows(), (std::vector<std::string>{"1:weekly_review:1"}));
}

TEST_F(SchedulerTest, TheLoopTicksAtOnceThenEveryMinute) {
  settings(R"({"weeklyReview":false})");
  sql(row(1, "task_reminder", "2025-03-30T10:00:00+00:00"));
  time::testing::ManualSteadyClock steady;
  steady.set_auto_advance(true);
  const auto start = steady.now();
  std::vector<std::chrono::seconds> shown_at;
  // Runs inside the loop's own ticks. The first show adds row 2, which the running tick does not
  // pick up, so it appears one interval later at 60 s. The second show closes the clock, which is
  // what lets the scheduler call below return.
  app_.fakes.notifier.on_show([&] {
    shown_at.push_back(std::chrono::duration_cast<std::chrono::seconds>(steady.now() - start));
    if (shown_at.size() == 1) sql(row(2, "task_reminder", "2025-03-31T10:00:00+00:00"));
    if (shown_at.size() == 2) steady.close();
  });
  run_notification_scheduler(app_.handle, steady);
  EXPECT_EQ(shown_at, (std::vector<std::chrono::seconds>{std::chrono::seconds(0), std::chrono::seconds(60)}));
  EXPECT_EQ(titles(), (std::vector<std::string>{"title 1", "title 2"}));
}

}  // namespace
}  // namespace orlix::notifications
