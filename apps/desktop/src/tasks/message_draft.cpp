#include "tasks/message_draft.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "records/no_ai_processor.h"
#include "orlix/ai/processor.h"
#include "orlix/db/repository/contacts.h"
#include "orlix/tasks/service/task_service.h"
#include "tasks/task_scope.h"

namespace orlix::tasks {
namespace {

using records::MessageDraft;

// The instruction the formatter turns into the message, and where the message goes.
struct DraftRequest {
  MessageDraft::Kind kind = MessageDraft::Kind::Email;
  std::string to;
  std::string instruction;
};

// An empty context still leaves the sentence's full stop and blank, as the formatter is used to receiving.
// The contact's address the draft goes to; one the contact lacks refuses the draft with `missing`.
TaskRoomResult<std::string> address_of(const std::optional<std::string>& address, std::string_view missing) {
  if (!address) return TaskFailure(TaskFailureKind::Refused, std::string(missing));
  return *address;
}

TaskRoomResult<DraftRequest> draft_request(const task::Model& task, const db::contact::Model& contact) {
  const std::string context = task.description.value_or("");
  switch (task.action_type) {
    case TaskActionType::SendEmail: {
      auto email = address_of(contact.email, "Contact has no email");
      if (!email) return email.error();
      return DraftRequest{MessageDraft::Kind::Email, std::move(*email),
                          fmt::format("Email to {} about {}. {}", contact.name, task.title, context)};
    }
    case TaskActionType::SendSms: {
      auto phone = address_of(contact.phone, "Contact has no phone");
      if (!phone) return phone.error();
      return DraftRequest{MessageDraft::Kind::Sms, std::move(*phone),
                          fmt::format("Text {}: {}. {}", contact.name, task.title, context)};
    }
    case TaskActionType::Task:
    case TaskActionType::Reminder:
      break;
  }
  return TaskFailure(TaskFailureKind::Refused, "Drafts are only available for email or SMS actions");
}

}  // namespace

TaskRoomResult<records::MessageDraft> generate_message_draft(const app::AppState& state, std::int64_t task_id) {
  const TaskScope scope = task_scope_of(state);
  auto conn = state.db()->acquire();
  if (!conn) return TaskFailure(TaskFailureKind::Store, conn.error());
  auto task = TaskService(state.clock()).get(**conn, scope.owner_key, scope.user_id, task_id);
  if (!task) return task_failure(task.error());
  if (!task->contact_id) return TaskFailure(TaskFailureKind::Refused, "Task has no contact attached");
  auto contact = db::ContactRepository(state.clock()).get_by_id(**conn, scope.user_id, scope.owner_key, *task->contact_id);
  if (!contact) return store_failure(contact.error());
  if (!*contact) return TaskFailure(TaskFailureKind::NotFound, "Contact not found");

  const auto processor = state.ai_processor()->read();
  if (!*processor) return TaskFailure(TaskFailureKind::Service, std::string(records::kNoAiProcessorText));
  auto request = draft_request(*task, **contact);
  if (!request) return request.error();
  ai::KeyboardFormatResult formatted = (*processor)->format_for_keyboard_with_context_and_cleanup(
      request->instruction, std::nullopt, std::nullopt, std::nullopt, std::nullopt, {});
  records::MessageDraft draft{.kind = request->kind, .to = std::move(request->to), .body = std::move(formatted.formatted_text)};
  if (draft.kind == MessageDraft::Kind::Email) draft.subject = formatted.metadata.subject.value_or(task->title);
  return draft;
}

}  // namespace orlix::tasks
