/*
 * Drives the workout session commands by name and checks both the reply text and the rows they
 * leave in workout_sessions. An id obtained from start() is fed to later queries and to
 * end_workout, and since an open session blocks the next start, loops that start several sessions
 * end each one before going on. Time comes from app.clock and, where the local date matters, the
 * zone from a ZoneScope, so dates, offsets and durations are fixed numbers. Refusals are compared
 * as whole messages, which also fixes the order of the checks behind them.
 */
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "orlix/core/testing/zone_scope.h"
#include "support/fitness_app_test.h"

namespace orlix::testing {
namespace {

using Events = std::vector<std::string>;

class WorkoutSessions : public FitnessAppTest {
 protected:
  // The new session's id; a failed start fails the test and gives 0.
  std::int64_t start(std::string_view input) {
    // Doubled braces are fmt's escape for one brace. The input goes in as it stands, so it must be
    // a complete JSON object: "{}" gives {"input":{}}.
    auto session = ok_value("start_workout", fmt::format(R"({{"input":{}}})", input));
    return session.is_object() ? session["id"].get<std::int64_t>() : 0;
  }
  std::vector<std::string> event_names() {
    std::vector<std::string> names;
    for (const auto& e : app.events.events()) names.push_back(e.name);
    return names;
  }
};

TEST_F(WorkoutSessions, StartTrimsTheNameDetectsTheSportAndDatesTheSessionLocally) {
  time::testing::ZoneScope zone("Europe/Paris");
  // 23:30 UTC on 31 March is 01:30 on 1 April in Paris, where summer time is already in force.
  // That is why the date below is 2025-04-01 and the offset 120.
  app.clock.set(*time::parse_rfc3339("2025-03-31T23:30:00Z"));
  const std::string long_name(200, 'a');
  // The sport is taken from the name only when none is given: "Morning run" becomes running, while
  // "Run" with swimming stays swimming. A null sport_type counts as not given, and a name of
  // blanks is stored as NULL.
  const struct {
    const char* input;
    const char* name;  // "NULL" for none
    const char* sport;
  } cases[] = {
      {R"({"name":"  Morning run  "})", "Morning run", "running"},
      {R"({"name":"Leg day"})", "Leg day", "mixed"},
      {"{}", "NULL", "mixed"},
      {R"({"name":"   ","sport_type":null})", "NULL", "mixed"},
      {R"({"name":"Run","sport_type":"swimming"})", "Run", "swimming"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    const auto id = start(c.input);
    EXPECT_EQ(text(fmt::format("SELECT name FROM workout_sessions WHERE id = {}", id)), c.name);
    EXPECT_EQ(text(fmt::format("SELECT sport_type FROM workout_sessions WHERE id = {}", id)), c.sport);
    EXPECT_EQ(text(fmt::format("SELECT workout_date FROM workout_sessions WHERE id = {}", id)), "2025-04-01");
    EXPECT_EQ(text(fmt::format("SELECT utc_offset_minutes FROM workout_sessions WHERE id = {}", id)), "120");
    // SQLite yields 1 for a true condition, so "1/" means that both note_id and ended_at are NULL.
    EXPECT_EQ(text(fmt::format("SELECT (note_id IS NULL AND ended_at IS NULL) || '/' || owner_key "
                               "FROM workout_sessions WHERE id = {}",
                               id)),
              "1/local:default");
    // Without this the next start would be refused because a session is still open.
    ASSERT_EQ(app.call("end_workout", fmt::format(R"({{"sessionId":{}}})", id)).substr(0, 3), "ok:");
  }
  const auto id = start(fmt::format(R"({{"name":"{}"}})", long_name));
  // A name that is too long is cut, not refused: 200 characters go in and 160 are stored.
  EXPECT_EQ(text(fmt::format("SELECT length(name) FROM workout_sessions WHERE id = {}", id)), "160");
}

TEST_F(WorkoutSessions, TheZoneNameComesFromTheSameSourceAsTheOffset) {
  app.clock.set(*time::parse_rfc3339("2025-03-31T23:30:00Z"));
  // The instant is 23:30 UTC. Kiritimati is 14 hours ahead (840), so it is already 1 April there;
  // New York is 4 hours behind (-240), so it is still 31 March. A leading colon or a zoneinfo path
  // is stripped from the stored name. POSIX rules count west as positive, so XYZ-3 means three
  // hours ahead of UTC, or 180.
  const struct {
    const char* tz;
    const char* zone_id;  // "NULL" for none
    const char* offset;
    const char* date;
  } cases[] = {
      {"Pacific/Kiritimati", "Pacific/Kiritimati", "840", "2025-04-01"},
      {":America/New_York", "America/New_York", "-240", "2025-03-31"},
      {"/usr/share/zoneinfo/Asia/Kolkata", "Asia/Kolkata", "330", "2025-04-01"},
      {"", "Etc/UTC", "0", "2025-03-31"},
      {"XYZ-3", "NULL", "180", "2025-04-01"},  // a rule naming no zone: no name rather than another zone's
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tz);
    time::testing::ZoneScope zone(c.tz);
    const std::int64_t id = start(R"({"name":"Zone check"})");
    // With id 0 the queries below would match no row and report misleading differences, so the
    // test stops here.
    ASSERT_NE(id, 0);
    const std::string where = fmt::format(" FROM workout_sessions WHERE id = {}", id);
    EXPECT_EQ(text("SELECT COALESCE(timezone_id, 'NULL')" + where), c.zone_id);
    EXPECT_EQ(text("SELECT utc_offset_minutes" + where), c.offset);
    EXPECT_EQ(text("SELECT workout_date" + where), c.date);
    ASSERT_TRUE(ok_value("end_workout", fmt::format(R"({{"sessionId":{}}})", id)).is_object());
  }
}

TEST_F(WorkoutSessions, StartRefusesWhileASessionIsOpenAndUnknownSports) {
  const auto open = start("{}");
  EXPECT_EQ(app.call("start_workout", R"({"input":{"sport_type":"nonsense"}})"),
            fmt::format("err:Already have active session: {}", open))
      << "the open session is named before the sport is read";
  ASSERT_EQ(app.call("end_workout", fmt::format(R"({{"sessionId":{}}})", open)).substr(0, 3), "ok:");
  // An empty sport is an unknown one, unlike null, which counts as not given.
  EXPECT_EQ(app.call("start_workout", R"({"input":{"sport_type":""}})"), "err:Unknown workout sport: ");
  EXPECT_EQ(app.call("start_workout", R"({"input":{"sport_type":"chess"}})"), "err:Unknown workout sport: chess");
  // The one row is the session ended above; none of the refused starts left one behind.
  EXPECT_EQ(text("SELECT COUNT(*) FROM workout_sessions"), "1");
}

TEST_F(WorkoutSessions, TwoStartsAtOnceOpenOneSession) {
  std::vector<std::future<commands::Response>> starts;
  for (int i = 0; i < 2; ++i) {
    // std::launch::async forces a thread for each call, so the two starts can overlap. The default
    // policy could run them one after the other inside get().
    starts.push_back(std::async(std::launch::async, [this] { return app.respond("start_workout", R"({"input":{}})"); }));
  }
  int opened = 0;
  for (auto& s : starts) {
    const auto r = s.get();
    // Either call may win, so the winners are counted. The loser's message ends with the winner's
    // id, which is not known here, hence the prefix check.
    if (r.ok) ++opened;
    else EXPECT_TRUE(r.body.starts_with("Already have active session: ")) << r.body;
  }
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(text("SELECT COUNT(*) FROM workout_sessions"), "1");
}

TEST_F(WorkoutSessions, ReadsFindOnlyTheCallersSessions) {
  put_fitness_rows();
  // Session 6 becomes the newest open one. Clearing note_id on all rows leaves no session for the
  // lookup by note further down.
  exec("INSERT INTO workout_sessions (id, user_id, owner_key, name, sport_type, started_at, created_at) VALUES"
       " (6, 1, 'local:default', 'Later', 'mixed', '2025-03-05T08:00:00+00:00', '2025-03-05T08:00:00+00:00');"
       "UPDATE workout_sessions SET note_id = NULL;");
  EXPECT_EQ(ok_value("get_active_workout", "{}")["id"], 6) << "the latest open session";
  EXPECT_EQ(ok_value("get_workout_session", R"({"sessionId":2})")["is_active"], false);
  // Ids 3 to 5 are rows of other users or owner keys and 999 does not exist; all four get the same
  // reply.
  for (const char* id : {"3", "4", "5", "999"}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(app.call("get_workout_session", fmt::format(R"({{"sessionId":{}}})", id)),
              "err:Workout session not found");
  }
  // A note without a session is an ordinary answer of null, whereas an unknown session id is an
  // error.
  EXPECT_EQ(app.call("get_workout_session_by_note", R"({"noteId":77})"), "ok:null");
  // An id given as text is not converted to a number. The 17 characters are exactly the prefix
  // "err:invalid args ".
  EXPECT_EQ(app.call("get_workout_session", R"({"sessionId":"2"})").substr(0, 17), "err:invalid args ");
}

TEST_F(WorkoutSessions, EndingSetsTheDurationOnceAndNeverBelowZero) {
  app.clock.set(*time::parse_rfc3339("2025-03-31T10:00:00Z"));
  const auto first = start("{}");
  // 90.9 seconds are cut down to 90, not rounded to 91.
  app.clock.advance(std::chrono::milliseconds(90'900));
  auto ended = ok_value("end_workout", fmt::format(R"({{"sessionId":{}}})", first));
  EXPECT_EQ(ended["duration_seconds"], 90);
  EXPECT_EQ(ended["is_active"], false);
  EXPECT_EQ(app.call("end_workout", fmt::format(R"({{"sessionId":{}}})", first)), "err:Session already ended");

  const auto second = start("{}");
  app.clock.set(*time::parse_rfc3339("2025-03-31T09:00:00Z"));  // the clock was set back meanwhile
  // The end lies one hour before the start, which would give -3600 seconds; the result is held at
  // 0.
  EXPECT_EQ(ok_value("end_workout", fmt::format(R"({{"sessionId":{}}})", second))["duration_seconds"], 0);
  EXPECT_TRUE(app.events.events().empty());
}

TEST_F(WorkoutSessions, TheSportIsCorrectedOnlyOnceTheSessionHasEnded) {
  put_fitness_rows();
  // The sport is just as invalid here as in the next call, but the open session is reported first,
  // so the session's state is checked before the sport is read.
  EXPECT_EQ(app.call("update_workout_sport", R"({"sessionId":1,"sportType":"nonsense"})"),
            "err:Finish the workout before correcting its sport");
  EXPECT_EQ(app.call("update_workout_sport", R"({"sessionId":2,"sportType":"nonsense"})"),
            "err:Unknown workout sport: nonsense");
  EXPECT_EQ(app.call("update_workout_sport", R"({"sessionId":4,"sportType":"yoga"})"),
            "err:Workout session not found");
  EXPECT_TRUE(event_names().empty());
  EXPECT_EQ(ok_value("update_workout_sport", R"({"sessionId":2,"sportType":"yoga"})")["sport_type"], "yoga");
  // The correction touches the sport alone: the name and the end time keep their values.
  EXPECT_EQ(text("SELECT name || '/' || ended_at FROM workout_sessions WHERE id = 2"),
            "Done/2025-03-02T09:00:00+00:00");
  // One successful correction gives exactly one event; the three refusals before it gave none.
  EXPECT_EQ(event_names(), Events{"workouts-updated"});
}

}  // namespace
}  // namespace orlix::testing
