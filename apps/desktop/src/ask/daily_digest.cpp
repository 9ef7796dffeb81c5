/*
 * Builds the digest in two stages: database reads fill a DigestRows, then a writer without
 * database access turns it into JSON. daily_digest_json adopts legacy rows, then takes one local
 * time and one connection for the rest. The local date picks today's tasks, the printed date and
 * the tip, so these agree. The first failed read ends the digest with that failure, and no partial
 * JSON is returned.
 */
#include "ask/daily_digest.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "ask/deadlines.h"
#include "notes/owner_scope.h"
#include "orlix/core/local_time.h"
#include "orlix/db/repository/activity.h"
#include "orlix/json/convert.h"
#include "orlix/json/writer.h"
#include "orlix/tasks/repository/task_repo.h"
#include "orlix/tasks/service/task_service.h"
#include "records/command_replies.h"

namespace orlix::ask {
namespace {

// The bounds are exclusive: 11:59 is still morning, 12:00 is afternoon and 17:00 is evening. The
// hours after midnight count as morning.
std::string_view greeting_at(time::TimeOfDay local) {
  if (local.since_midnight < std::chrono::hours(12)) return "Good morning";
  if (local.since_midnight < std::chrono::hours(17)) return "Good afternoon";
  return "Good evening";
}

std::string_view tip_of(time::Date today) {
  static constexpr std::string_view kTips[] = {
      "💡 Try time-blocking your most important tasks",
      "🎯 Focus on completing 3 important tasks today",
      "⏰ Take a 5-minute break every 25 minutes",
      "📝 Review your tasks at the start of each day",
      "💪 Consistency beats intensity - show up every day",
  };
  const std::chrono::sys_days first_of_year{today.year() / std::chrono::January / 1};
  // The difference is 0 on 1 January, so 1 is added: 1 January is day 1 and gets the second tip, 5
  // January gives 5 % 5 = 0 and the first.
  const auto day_of_year = (std::chrono::sys_days(today) - first_of_year).count() + 1;
  // The divisor has to match the number of tips: a larger one would index past the array, a
  // smaller one would leave tips unreachable.
  return kTips[day_of_year % 5];
}

// The first row of each streak type counts; later rows of a type are ignored.
records::ActivityStreaks current_streaks(const std::vector<db::activity::user_streak::Model>& rows) {
  records::ActivityStreaks streaks;
  bool seen[3] = {false, false, false};
  for (const auto& row : rows) {
    // The enum value doubles as the index into `seen`, so a streak type must be below 3.
    const auto index = static_cast<std::size_t>(row.streak_type);
    if (seen[index]) continue;
    seen[index] = true;
    const auto value = static_cast<std::uint32_t>(row.current_streak);
    if (row.streak_type == db::activity::StreakType::TaskCompletion) streaks.task_completion = value;
    if (row.streak_type == db::activity::StreakType::Workout) streaks.workout = value;
    if (row.streak_type == db::activity::StreakType::NoteTaking) streaks.note_taking = value;
  }
  return streaks;
}

// 10 points per task completed, 15 per note, 20 per workout, between 0 and 100.
std::uint32_t productivity_score(const std::vector<db::activity::daily_stats::Model>& week) {
  std::int64_t points = 0;
  for (const auto& row : week) {
    // Three tasks, two notes and one workout give 30 + 30 + 20 = 80. The sum runs in 64 bits and
    // is limited only after the last row.
    points += 10LL * row.tasks_completed + 15LL * row.notes_created + 20LL * row.workouts_logged;
  }
  return static_cast<std::uint32_t>(std::clamp<std::int64_t>(points, 0, 100));
}

// What the digest reads from the database.
struct DigestRows {
  std::vector<tasks::task::Model> due_today;
  std::vector<tasks::task::Model> overdue;
  db::activity::daily_stats::Model yesterday{};
  records::ActivityStreaks streaks;
  std::uint32_t score = 0;
};

AskResult<DigestRows> read_digest_rows(db::Connection& conn, const time::Clock& clock, const AccountContext& account,
                                       time::Date today) {
  DigestRows rows;
  const time::Timestamp now = clock.now();
  auto upcoming = tasks::TaskService(clock).upcoming_deadlines(conn, account.owner_key, account.user_id, 0);
  if (!upcoming) return deadline_error(upcoming.error());
  for (auto& task : *upcoming) {
    // The zero-day window is narrowed to tasks due exactly on the caller's `today`, the date the
    // digest prints.
    if (task.due_date == today) rows.due_today.push_back(std::move(task));
  }
  auto overdue = tasks::TaskRepository(clock).list_overdue(conn, account.owner_key, account.user_id);
  if (!overdue) return store_failure(overdue.error());
  rows.overdue = std::move(*overdue);

  const db::ActivityRepository activity(clock);
  const time::Date yesterday = time::local_date(now - std::chrono::hours(24));
  auto yesterday_rows = activity.list_daily_stats(conn, account.user_id, account.owner_key, yesterday, yesterday);
  if (!yesterday_rows) return store_failure(yesterday_rows.error());
  // A day without a row is no error: the value-initialised model stays in place and the summary is
  // written from it.
  if (!yesterday_rows->empty()) rows.yesterday = yesterday_rows->front();
  auto streak_rows = activity.list_streaks(conn, account.user_id, account.owner_key);
  if (!streak_rows) return store_failure(streak_rows.error());
  rows.streaks = current_streaks(*streak_rows);
  // The range starts at the local date of 168 hours ago and ends at `today`, so today's activity
  // already counts.
  auto week_rows = activity.list_daily_stats(conn, account.user_id, account.owner_key,
                                             time::local_date(now - std::chrono::hours(24 * 7)), today);
  if (!week_rows) return store_failure(week_rows.error());
  rows.score = productivity_score(*week_rows);
  return rows;
}

std::string write_digest(const DigestRows& rows, const time::LocalDateTime& local) {
  std::string out;
  json::ObjectWriter digest(out);
  digest.field_str("date", time::format_date(local.date));
  digest.field_str("greeting", fmt::format("{}, User! ☀️", greeting_at(local.time)));
  write_deadline_list(digest.key("tasks_due_today"), rows.due_today, true);
  write_deadline_list(digest.key("overdue_tasks"), rows.overdue, false);
  {
    // This writer appends to the same string as `digest`, so it must be closed before the outer
    // object writes its next key.
    json::ObjectWriter summary(digest.key("yesterday_summary"));
    summary.field_i32("tasks_completed", rows.yesterday.tasks_completed);
    summary.field_i32("notes_created", rows.yesterday.notes_created);
    summary.field_i32("workouts_logged", rows.yesterday.workouts_logged);
    summary.field_i32("prs_achieved", rows.yesterday.prs_achieved);
    summary.close();
  }
  json::write(digest.key("streaks"), rows.streaks);
  digest.field_u32("productivity_score", rows.score);
  digest.field_str("tip", tip_of(local.date));
  digest.close();
  return out;
}

}  // namespace

AskResult<std::string> daily_digest_json(db::ConnectionPool& db, const time::Clock& clock,
                                         const AccountContext& account) {
  // Adoption goes first because the reads below select by owner key and would miss rows not yet
  // adopted.
  if (auto adopted = notes::ensure_local_owner_scope(db, account.owner_key, account.aliases); !adopted) {
    return store_failure(adopted.error());
  }
  const time::LocalDateTime local = time::to_local(clock.now());
  auto conn = db.acquire();
  if (!conn) return store_failure(conn.error());
  auto rows = read_digest_rows(**conn, clock, account, local.date);
  if (!rows) return rows.error();
  return write_digest(*rows, local);
}

}  // namespace orlix::ask
