// The status transition rule and the display texts of TaskError.
#include "orlix/tasks/task_error.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "orlix/tasks/task_variant_names.h"

namespace orlix::tasks {
namespace {

TEST(TaskStatusRuleTest, EveryMoveBetweenTwoStatuses) {
  using enum TaskStatus;
  struct Case {
    TaskStatus from, to;
    bool allowed;
  };
  // All sixteen pairs of the four statuses. Staying in the same status is refused, and so is
  // moving between Done and Cancelled. Done may reopen to Pending or InProgress, whereas Cancelled
  // may return only to Pending. A new status needs its row and column added here.
  const Case kCases[] = {
      {Pending, Pending, false},       {Pending, InProgress, true},      {Pending, Done, true},
      {Pending, Cancelled, true},      {InProgress, Pending, true},      {InProgress, InProgress, false},
      {InProgress, Done, true},        {InProgress, Cancelled, true},    {Done, Pending, true},
      {Done, InProgress, true},        {Done, Done, false},              {Done, Cancelled, false},
      {Cancelled, Pending, true},      {Cancelled, InProgress, false},   {Cancelled, Done, false},
      {Cancelled, Cancelled, false},
  };
  for (const Case& c : kCases) {
    // Every case fails on the same source line, so the trace names the pair that broke.
    SCOPED_TRACE(std::string(variant_name(c.from)) + " -> " + std::string(variant_name(c.to)));
    EXPECT_EQ(can_transition_to(c.from, c.to), c.allowed);
  }
}

TEST(TaskErrorTest, DisplayTexts) {
  // A core error that is itself of the database kind, as a failed statement would give, to check
  // that wrapping it does not repeat the prefix.
  const error::Error query_failure = error::Error::database(error::DbError::query("no such table: tasks"));
  struct Case {
    std::string_view name;
    TaskError error;
    std::string_view text;
  };
  // The factory decides the leading text, not the wrapped error: a parse error passed to
  // database() reads "Database error: Parse error: ...", while a not-found error passed to core()
  // reads "Core error: Not found: ...".
  const Case kCases[] = {
      {"not found", TaskError::not_found(42), "Task not found: 42"},
      {"label not found", TaskError::label_not_found(-7), "Task label not found: -7"},
      {"refused move shows variant names",
       TaskError::invalid_transition(TaskStatus::Done, TaskStatus::Cancelled),
       "Invalid status transition: Done -> Cancelled"},
      {"two-word variant name", TaskError::invalid_transition(TaskStatus::Cancelled, TaskStatus::InProgress),
       "Invalid status transition: Cancelled -> InProgress"},
      {"already completed", TaskError::already_completed(), "Task already completed"},
      {"deleted", TaskError::deleted(), "Task is deleted"},
      {"conflict", TaskError::conflict(9), "Task changed after it was read: 9"},
      {"validation", TaskError::validation("Title cannot be empty"), "Validation error: Title cannot be empty"},
      {"database prefix shown once", TaskError::database(query_failure),
       "Database error: Query Error: no such table: tasks"},
      {"database message prefix shown once", TaskError::database(error::Error::database_message("disk full")),
       "Database error: disk full"},
      {"other core error behind the database prefix", TaskError::database(error::Error::parse("bad text")),
       "Database error: Parse error: bad text"},
      {"core", TaskError::core(error::Error::not_found("Note not found")), "Core error: Not found: Note not found"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.error.to_string(), c.text);
  }
}

TEST(TaskErrorTest, PayloadsAreReadableByKind) {
  const TaskError refused = TaskError::invalid_transition(TaskStatus::Pending, TaskStatus::Pending);
  EXPECT_EQ(refused.kind(), TaskError::Kind::InvalidTransition);
  // Must stop the test on null, because the next line dereferences the pointer.
  ASSERT_NE(refused.transition(), nullptr);
  EXPECT_EQ(*refused.transition(), (TaskError::Transition{"Pending", "Pending"}));
  EXPECT_EQ(TaskError::conflict(5).id(), 5);
  EXPECT_EQ(TaskError::validation("x").message(), "x");
  // An accessor that does not fit the kind gives a neutral value: an empty text, 0 for the id,
  // null for the inner error. An id of 0 therefore does not prove that the error carries one.
  EXPECT_EQ(TaskError::deleted().message(), "");
  EXPECT_EQ(TaskError::deleted().id(), 0);
  EXPECT_EQ(TaskError::not_found(3).inner(), nullptr);
}

}  // namespace
}  // namespace orlix::tasks
