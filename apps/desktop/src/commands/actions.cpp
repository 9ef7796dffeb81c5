// The task action commands: the message a task's e-mail or text-message action stands for, drafted and
// returned, never sent.
#include <cstdint>

#include "commands/all.h"
#include "commands/args.h"
#include "commands/blocking_command.h"
#include "commands/room_reply.h"
#include "tasks/message_draft.h"

namespace orlix::commands {
namespace {

Reply generate_draft(const CommandCall& call) {
  auto task_id = require_arg<std::int64_t>(call, "taskId");
  if (!task_id) return task_id.error();
  return reply_of(tasks::generate_message_draft(*call.app.state, *task_id));
}

}  // namespace

void register_action_commands(CommandRegistry& registry) {
  // generate_draft {taskId} -> MessageDraft {"type":"email","to","subject","body"} or {"type":"sms","to","body"}.
  registry.add("generate_draft", on_blocking_pool<generate_draft>);
}

}  // namespace orlix::commands
