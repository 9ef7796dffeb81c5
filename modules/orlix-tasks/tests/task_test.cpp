// The task record against the migrated `tasks` table.
#include "orlix/tasks/task.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "entity_test_support.h"

namespace orlix::tasks {
namespace {

using namespace std::chrono_literals;
using db::testing::at;
using db::testing::exec;
using db::testing::expect_round_trip;
using db::testing::mapped_columns;
using db::testing::migrated_memory;
using db::testing::read_outcome;
using db::testing::schema_columns;
using db::testing::value;

class TaskEntityTest : public ::testing::Test {
 protected:
  // Initialised with the fixture, so each test starts from its own migrated database and may reuse
  // ids such as 1 or 100.
  db::Connection conn_ = migrated_memory();
};

TEST_F(TaskEntityTest, MapsEveryColumnAndReadsBackWhatItWrote) {
  // Compares the mapping with the columns the migrations really create. A column added on one side
  // only fails here, before any value is tested.
  EXPECT_EQ(mapped_columns(task::kMapping.table()), schema_columns(conn_, "tasks"));
  {
    SCOPED_TRACE("every field present");
    // The values are chosen to expose loss: created_at has nine fraction digits, due_time has half
    // a second, and 0.625 is 5/8, which a float holds exactly.
    expect_round_trip(conn_, task::kMapping,
                      task::Model{.id = 100, .note_id = 1, .project_id = 2, .contact_id = 3, .user_id = 4,
                                  .owner_key = "acct-1", .title = "Send the plan", .description = "to Bob",
                                  .status = TaskStatus::InProgress, .priority = TaskPriority::High,
                                  .assignee = "me", .due_date = std::chrono::year{2026} / 7 / 20,
                                  .due_time = time::TimeOfDay{9h + 30min + 500ms}, .next_action = "draft",
                                  .review_status = TaskReviewStatus::Approved,
                                  .action_type = TaskActionType::SendEmail, .action_payload = R"({"to":"bob"})",
                                  .scheduled_at = at("2026-07-20T09:30:00+00:00"), .source_text = "send bob the plan",
                                  .confidence = 0.625F, .created_at = at("2026-07-19T08:05:03.123456789+00:00"),
                                  .updated_at = at("2026-07-19T08:05:04+00:00"),
                                  .completed_at = at("2026-07-19T08:05:05.120+00:00"),
                                  .deleted_at = at("2026-07-19T08:05:06+00:00")});
  }
  {
    SCOPED_TRACE("every optional field absent");
    // The four enumeration fields are given values other than the table's defaults. If the mapping
    // left one out of the insert, the default would come back and the comparison would fail.
    expect_round_trip(conn_, task::kMapping,
                      task::Model{.id = 101, .user_id = 4, .title = "Bare", .status = TaskStatus::Cancelled,
                                  .priority = TaskPriority::Low, .review_status = TaskReviewStatus::Rejected,
                                  .action_type = TaskActionType::Reminder,
                                  .created_at = at("2026-07-19T08:05:03+00:00")});
  }
  // Reads the stored text directly, since a round trip alone would also pass if writer and reader
  // agreed on some other format. It relies on row 100 still being in the table after the round
  // trip.
  EXPECT_EQ(value(conn_, "SELECT due_date || ' ' || due_time FROM tasks WHERE id = 100"), "2026-07-20 09:30:00.500");
}

TEST_F(TaskEntityTest, ATaskLeftToTheTableDefaultsIsAPendingMediumTask) {
  // Only the two columns set here are part of the insert. Writing a full Model instead would
  // supply every value and the table's defaults would not be tested.
  db::ChangeSet changes = task::kMapping.new_change_set();
  changes.set("user_id", std::int64_t{1});
  changes.set("title", "Call Alice");
  auto stored = task::kMapping.insert(conn_, changes);
  ASSERT_TRUE(stored) << stored.error().to_string();
  EXPECT_EQ(stored->status, TaskStatus::Pending);
  EXPECT_EQ(stored->priority, TaskPriority::Medium);
  EXPECT_EQ(stored->review_status, TaskReviewStatus::Auto);
  EXPECT_EQ(stored->action_type, TaskActionType::Task);
  EXPECT_FALSE(stored->updated_at || stored->completed_at || stored->deleted_at);
}

TEST_F(TaskEntityTest, StoredTextsMustMatchExactly) {
  // The omitted columns are filled by the table, created_at among them; the checks for "ok" below
  // need this row to be readable.
  exec(conn_, "INSERT INTO tasks (id, user_id, title) VALUES (1, 1, 'Call Alice')");
  struct Case {
    // `valid` is what the column is set back to after the bad text in `stored` has been tried.
    std::string_view column, valid, stored, expect;
  };
  // The texts are near misses in case or separator, so a reader that ignored case or normalised
  // separators would fail here. The time is refused by a different path, with a message that names
  // the column and not an enumeration.
  const Case kCases[] = {
      {"status", "in_progress", "In_Progress", "unexpected value for TaskStatus enum: In_Progress"},
      {"status", "in_progress", "in progress", "unexpected value for TaskStatus enum: in progress"},
      {"priority", "high", "HIGH", "unexpected value for TaskPriority enum: HIGH"},
      {"review_status", "auto", "Auto", "unexpected value for TaskReviewStatus enum: Auto"},
      {"action_type", "send_email", "send-email", "unexpected value for TaskActionType enum: send-email"},
      {"due_time", "09:30:00", "9h30", "Query Error: column \"due_time\" could not be decoded"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(fmt::format("{} = '{}'", c.column, c.stored));
    exec(conn_, fmt::format("UPDATE tasks SET {} = '{}' WHERE id = 1", c.column, c.stored));
    std::string got = read_outcome(conn_, task::kMapping, "SELECT * FROM tasks");
    // Searches for the message inside the outcome, because the error text carries a prefix in
    // front of it.
    EXPECT_NE(got.find(c.expect), std::string::npos) << got;
    // The row must be repaired before the next case, or its read could fail on this column instead
    // of the one under test. The check that follows also proves that the bad text alone caused the
    // failure.
    exec(conn_, fmt::format("UPDATE tasks SET {} = '{}' WHERE id = 1", c.column, c.valid));
    EXPECT_EQ(read_outcome(conn_, task::kMapping, "SELECT * FROM tasks"), "ok");
  }
  // The alias puts a null under the name created_at without touching the stored row. A required
  // field must then fail to decode and not turn into some default time.
  EXPECT_EQ(read_outcome(conn_, task::kMapping,
                         "SELECT id, user_id, title, status, priority, review_status, action_type, NULL AS created_at"
                         " FROM tasks"),
            "Database error: Type Error: A null value was encountered while decoding created_at");
}

// The stored texts are the database's contents: changing one makes existing rows unreadable.
TEST(TaskEnumTextsTest, StoredTextsInDeclaredOrder) {
  // Generic because each enumeration has its own table type. The comma goes in front of every
  // entry but the first, giving for example "high,medium,low".
  auto texts = [](const auto& table) {
    std::string out;
    for (const auto& e : table.entries) out += std::string(out.empty() ? "" : ",") + std::string(e.text);
    return fmt::format("{}: {}", table.type_name, out);
  };
  // Both the spelling and the order are compared, so moving an entry fails as well as renaming
  // one.
  EXPECT_EQ(texts(kTaskStatusTexts), "TaskStatus: pending,in_progress,done,cancelled");
  EXPECT_EQ(texts(kTaskPriorityTexts), "TaskPriority: high,medium,low");
  EXPECT_EQ(texts(kTaskActionTypeTexts), "TaskActionType: task,send_email,send_sms,reminder");
  EXPECT_EQ(texts(kTaskReviewStatusTexts), "TaskReviewStatus: auto,pending,approved,rejected");
}

}  // namespace
}  // namespace orlix::tasks
