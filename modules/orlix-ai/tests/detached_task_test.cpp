// Detached tasks: the result reaches the waiter, an escaping exception becomes the task-join error instead of
// ending the process, and the work's captures are gone once the result is there.
#include "detached_task.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace orlix::ai {
namespace {

TEST(DetachedTask, HandsOverTheResultOrTheJoinError) {
  auto borrowed = std::make_shared<int>(7);
  auto ok = start_detached_task<std::string>([borrowed]() -> Result<std::string> { return std::to_string(*borrowed); });
  auto value = ok->wait();
  ASSERT_TRUE(value);
  EXPECT_EQ(*value, "7");
  EXPECT_EQ(borrowed.use_count(), 1);  // released before the result was published

  auto failing = start_detached_task<std::string>([]() -> Result<std::string> { throw std::runtime_error("boom"); });
  auto failure = failing->wait();
  ASSERT_FALSE(failure);
  EXPECT_EQ(failure.error().to_string(), "AI processing error: Task join error: boom");
  EXPECT_TRUE(failing->finished().stop_requested());
  EXPECT_TRUE(failing->result_if_finished().has_value());
}

}  // namespace
}  // namespace orlix::ai
