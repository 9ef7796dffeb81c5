#include "records/record_fingerprint.h"

#include <gtest/gtest.h>

#include <chrono>

namespace orlix::records {
namespace {

using namespace std::chrono_literals;

// The expected digests are sha256sum of the rows' texts (the golden texts of the row writers' own tests),
// computed outside the code under test.
TEST(RecordFingerprint, TaskRowVectors) {
  tasks::task::Model row{.id = 7, .user_id = 1, .title = "Buy milk",
                         .created_at = time::Timestamp(std::chrono::sys_days{std::chrono::year{2024} / 5 / 1} + 8h + 30min)};
  EXPECT_EQ(task_fingerprint(row), "7e67cfc132c6fc0ac02ec6dfaddc9f272b3361155b85f7b69d9e949a79db2405");
  row.status = tasks::TaskStatus::InProgress;
  EXPECT_EQ(task_fingerprint(row), "cb256f471050b75340df240d491e1aa474b2d30472fd55bda1e6d496c71ab9b6");
}

TEST(RecordFingerprint, WorkoutSetVectors) {
  fitness::workout_set::Model row{.id = 11, .session_id = 2, .exercise_id = 3, .set_number = 1,
                                  .created_at = time::Timestamp(std::chrono::sys_days{std::chrono::year{2025} / 1 / 2} + 7h)};
  EXPECT_EQ(workout_set_fingerprint(row), "a78b6bd60cb566c1b6f76d9b3e052a3c3702c93dfa3c7b93c8435aeb115d8ebb");
  row.rest_seconds = 90;  // only the rest time changes
  EXPECT_EQ(workout_set_fingerprint(row), "38041a922ef88920a0a50e68a56e4722225db254d1e58c1d85d74cae471f8423");
}

}  // namespace
}  // namespace orlix::records
