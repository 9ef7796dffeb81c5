#include "tasks/contact_edits.h"

#include <string>
#include <utility>

#include "orlix/db/repository/contacts.h"
#include "tasks/task_scope.h"

namespace orlix::tasks {

TaskRoomResult<std::vector<records::ContactResponse>> list_contacts(const app::AppState& state) {
  const tasks::TaskScope owner = tasks::task_scope_of(state);
  auto conn = state.db()->acquire();
  if (!conn) return TaskFailure(TaskFailureKind::Store, conn.error());
  auto rows = db::ContactRepository(state.clock()).list(**conn, owner.user_id, owner.owner_key);
  if (!rows) return store_failure(rows.error());
  std::vector<records::ContactResponse> out;
  out.reserve(rows->size());
  for (db::contact::Model& row : *rows) out.push_back(records::contacts::contact_to_response(std::move(row)));
  return out;
}

TaskRoomResult<records::ContactResponse> create_contact(const app::AppState& state, records::CreateContactInput input) {
  const tasks::TaskScope owner = tasks::task_scope_of(state);
  const db::NewContact contact{
      .name = std::move(input.name),
      .email = std::move(input.email),
      .phone = std::move(input.phone),
      .preferred_channel =
          records::contacts::parse_channel(input.preferred_channel.value_or("")).value_or(db::PreferredChannel::Email),
      .notes = std::move(input.notes),
  };
  auto conn = state.db()->acquire();
  if (!conn) return TaskFailure(TaskFailureKind::Store, conn.error());
  auto created = db::ContactRepository(state.clock()).create(**conn, owner.user_id, owner.owner_key, contact);
  if (!created) return store_failure(created.error());
  return records::contacts::contact_to_response(std::move(*created));
}

TaskRoomResult<std::optional<records::ContactResponse>> resolve_contact(const app::AppState& state, std::string_view name_or_mention) {
  const std::string_view name = records::contacts::mentioned_name(name_or_mention);
  if (name.empty()) return std::optional<records::ContactResponse>();
  const tasks::TaskScope owner = tasks::task_scope_of(state);
  auto conn = state.db()->acquire();
  if (!conn) return TaskFailure(TaskFailureKind::Store, conn.error());
  auto found = db::ContactRepository(state.clock()).find_by_name(**conn, owner.user_id, owner.owner_key, name);
  if (!found) return store_failure(found.error());
  if (!*found) return std::optional<records::ContactResponse>();
  return std::optional<records::ContactResponse>(records::contacts::contact_to_response(std::move(**found)));
}

}  // namespace orlix::tasks
