// The task commands end to end: one orlix-cli session, signed out, on a temporary HOME, then the database it
// leaves behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_session.h"
#include "orlix/db/bound_query.h"
#include "orlix/db/connection.h"
#include "test_support.h"

namespace orlix::testing {
namespace {

// The session writes one answer for each request line, so lines[n] below belongs to the n-th
// request in the input, counted from zero. Ids follow creation order: "Plain" is task 1 and "Pay
// rent" task 2.
TEST(TasksSession, EditsListsCountsAndExportsWithOneReminderLeft) {
  TempDir home;
  const std::string input =
      cli_request_line("create_task", R"({"input":{"title":"Plain"}})") +
      cli_request_line("create_task", R"({"input":{"title":"Pay rent","action_type":"reminder","priority":"low",)"
                         R"("scheduled_at":"2030-03-08T09:00:00+01:00","next_action":"Transfer"}})") +
      cli_request_line("list_tasks", "{}") + cli_request_line("update_task", R"({"id":1,"input":{"title":"Plain, edited"}})") +
      cli_request_line("complete_task", R"({"id":1})") + cli_request_line("reopen_task", R"({"id":1})") +
      cli_request_line("update_task", R"({"id":2,"input":{"description":"rent"}})") + cli_request_line("delete_task", R"({"id":1})") +
      cli_request_line("get_task_stats", "{}") + cli_request_line("export_tasks_csv", "{}");
  const auto r = run_cli_session(home.path(), input, {{"SPDLOG_LEVEL", "warn"}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::vector<json::Value> lines;  // the answers, without any event line
  // Only replies carry "ok" or "err"; an event line mixed in would shift the indexes used below.
  for (auto& line : json_lines_of(r.out)) {
    if (line.contains("ok") || line.contains("err")) lines.push_back(std::move(line));
  }
  ASSERT_EQ(lines.size(), 10u) << r.out;
  for (const auto& line : lines) EXPECT_TRUE(line.contains("ok")) << line;

  EXPECT_EQ(lines[0]["ok"]["id"], 1);
  // The offset is folded into UTC: 09:00 at +01:00 is stored as 08:00 at +00:00.
  EXPECT_EQ(lines[1]["ok"]["scheduled_at"], "2030-03-08T08:00:00+00:00");
  // The list was taken before task 1 was deleted, so it still holds both tasks.
  EXPECT_EQ(lines[2]["ok"].size(), 2u);
  EXPECT_EQ(lines[3]["ok"]["title"], "Plain, edited");
  EXPECT_EQ(lines[4]["ok"]["status"], "done");
  EXPECT_EQ(lines[5]["ok"]["status"], "pending");
  EXPECT_TRUE(lines[7]["ok"].is_null());
  EXPECT_EQ(lines[8]["ok"], json::Value::parse(
                                R"({"pending":1,"in_progress":0,"done":0,"cancelled":0,"overdue":0})"));
  const auto& csv = lines[9]["ok"];
  EXPECT_EQ(csv["row_count"], 1);
  // The leading newline ties the match to the start of a row, so an id that merely ends in 2
  // cannot satisfy it.
  EXPECT_TRUE(csv["csv"].get<std::string>().find("\n2,Pay rent,rent,pending,low,,,,") != std::string::npos)
      << csv["csv"];

  auto conn = db::Connection::open((home.path() / ".local/share/com.orlix.desktop/orlix.db").string());
  ASSERT_TRUE(conn);
  // In SQL, joining with NULL gives NULL, so the expected text also proves that no joined column
  // is null. The final 1 means sent_at is unset.
  auto rows = db::query_rows(*conn,
                             "SELECT type || '|' || title || '|' || body || '|' || data || '|' || scheduled_at ||"
                             " '|' || priority || '|' || (sent_at IS NULL) AS line FROM notifications",
                             {});
  ASSERT_TRUE(rows) << rows.error().to_string();
  // One row means that editing the description of task 2 added no second reminder.
  ASSERT_EQ(rows->size(), 1u);
  EXPECT_EQ((*rows)[0].find("line")->as_text(),
            R"(task_reminder|Reminder: Pay rent|Transfer|{"task_id":2}|2030-03-08T08:00:00+00:00|low|1)");
}

}  // namespace
}  // namespace orlix::testing
