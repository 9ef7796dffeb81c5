// The local-time helper and SQLite's 'localtime' modifier (used by the workout-date migration) must name the
// same local date and time for the same instant and the same TZ.
#include <gtest/gtest.h>

#include <string>

#include "db_test_support.h"
#include "orlix/core/local_time.h"
#include "orlix/core/testing/zone_scope.h"

namespace orlix::db {
namespace {

using namespace std::chrono_literals;
using testing::open_memory;
using testing::select_row;
using time::testing::ZoneScope;

TEST(LocalTimeAgreesWithSqlite, OnEveryHalfHourAroundClockChanges) {
  struct Case {
    const char* zone;
    const char* day;  // UTC day whose half hours, with six hours on either side, are compared
  };
  const Case cases[] = {
      {"UTC", "2024-02-29"},
      {"Europe/Paris", "2024-03-31"},      {"Europe/Paris", "2024-10-27"},
      {"America/New_York", "2024-03-10"},  {"America/New_York", "2024-11-03"},
      {"Asia/Kolkata", "2024-06-01"},
      {"Pacific/Chatham", "2024-04-06"},   {"Pacific/Chatham", "2024-09-28"},
      {"America/Havana", "2024-03-10"},
  };
  Connection conn = open_memory();
  for (const auto& c : cases) {
    ZoneScope zone(c.zone);
    const time::Timestamp midnight{std::chrono::sys_days(time::parse_date(c.day).value())};
    for (time::Timestamp ts = midnight - 6h; ts <= midnight + 30h; ts += 30min) {
      const std::string text = time::format_timestamp(ts, time::UtcDesignator::PlusZero);
      SCOPED_TRACE(std::string(c.zone) + " " + text);
      const std::string unix = std::to_string(std::chrono::floor<std::chrono::seconds>(ts).time_since_epoch().count());
      Row row = select_row(conn, "SELECT DATE('" + text + "', 'localtime') AS date, strftime('%H:%M:%S', " + unix +
                                     ", 'unixepoch', 'localtime') AS time");
      ASSERT_NE(row.find("date"), nullptr);
      const time::LocalDateTime local = time::to_local(ts);
      EXPECT_EQ(row.find("date")->as_text(), time::format_date(local.date));
      EXPECT_EQ(row.find("time")->as_text(), time::format_time(local.time));
    }
  }
}

}  // namespace
}  // namespace orlix::db
