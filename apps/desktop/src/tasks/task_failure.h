// How a task operation fails; the text shown for each travels beside its kind.
//   NotFound: "Task not found: {id}", "Task label not found: {id}", "Project not found", "Contact not found",
//     "Note not found", a repository's "Not found: …".
//   Refused: the change or the request cannot be done as asked: "Task already completed", "Invalid status
//     transition: …", "Task is deleted", "Task changed after it was read: {id}", "Validation error: …",
//     "Task has no contact attached", "Contact has no email"/"phone", "Drafts are only available for email or
//     SMS actions", the request checks and the action plan registry's refusals.
//   AccountChanged: the signed-in account moved while a plan was prepared or applied.
//   SignInRequired: planning needs a signed-in account, or the backend asked to sign in again.
//   Service: the backend could not plan, or no AI processor is there to write a draft.
//   Store: the database failed.
#pragma once

#include "orlix/core/expected.h"
#include "orlix/core/room_failure.h"
#include "orlix/tasks/task_error.h"

namespace orlix::tasks {

enum class TaskFailureKind { NotFound, Refused, AccountChanged, SignInRequired, Service, Store };
using TaskFailure = RoomFailure<TaskFailureKind>;
// TaskResult is the task module's own result (with TaskError); the room answers with this one.
template <class T>
using TaskRoomResult = Expected<T, TaskFailure>;

// The task module's error as the room's failure, with the task error's own text.
TaskFailure task_failure(const TaskError& e);

// A lower layer's error as the room's failure, with its own text: NotFound when it names something missing,
// Refused for a validation error, else Store.
TaskFailure store_failure(error::Error e);

}  // namespace orlix::tasks
