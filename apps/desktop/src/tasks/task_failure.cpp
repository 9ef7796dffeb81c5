/*
 * Sorts errors from the task module and from the shared layers into the few kinds the room answers
 * with, keeping the original error as the source of the text.
 */
#include "tasks/task_failure.h"

#include <utility>

namespace orlix::tasks {

TaskFailure task_failure(const TaskError& e) {
  using Kind = TaskFailureKind;
  switch (e.kind()) {
    case TaskError::Kind::NotFound:
    case TaskError::Kind::LabelNotFound: return TaskFailure(Kind::NotFound, e);
    case TaskError::Kind::InvalidTransition:
    case TaskError::Kind::AlreadyCompleted:
    case TaskError::Kind::Deleted:
    case TaskError::Kind::Conflict:
    case TaskError::Kind::Validation: return TaskFailure(Kind::Refused, e);
    // Both leave the switch for the Store return below, as does any value outside the listed ones.
    case TaskError::Kind::Database:
    case TaskError::Kind::Core: break;
  }
  return TaskFailure(Kind::Store, e);
}

TaskFailure store_failure(error::Error e) {
  // Handled first because failure_of is given just two kinds to choose from, NotFound and Store,
  // and a validation error should be Refused.
  if (e.kind() == error::ErrorKind::Validation) return TaskFailure(TaskFailureKind::Refused, std::move(e));
  return failure_of(std::move(e), TaskFailureKind::NotFound, TaskFailureKind::Store);
}

}  // namespace orlix::tasks
