// The message a task's e-mail or text-message action stands for, written by the AI processor's dictation
// formatter from the task and its contact. Nothing is stored or sent.
//   auto draft = tasks::generate_message_draft(state, task_id);
// Blocks on the database and the language model: call it from the blocking pool.
#pragma once

#include <cstdint>

#include "app/app_state.h"
#include "records/message_draft.h"
#include "tasks/task_failure.h"

namespace orlix::tasks {

// Fails, in the order of the checks, with the task error ("Task not found: {id}"), "Task has no contact
// attached" (Refused), the contact lookup's database error, "Contact not found", "AI processor not available"
// (Service), "Drafts are only available for email or SMS actions", "Contact has no email" or "Contact has no
// phone" (Refused). The
// processor is held from its check until the draft is written, so it cannot be replaced meanwhile.
TaskRoomResult<records::MessageDraft> generate_message_draft(const app::AppState& state, std::int64_t task_id);

}  // namespace orlix::tasks
