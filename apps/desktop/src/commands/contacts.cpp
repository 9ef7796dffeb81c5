// The contact commands: the signed-in account's contacts listed, created, and found from a typed name or "@"
// mention. Contacts belong to the session user and the current owner key together; every command reads both
// once at its start and works within them.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "commands/all.h"
#include "commands/args.h"
#include "commands/blocking_command.h"
#include "orlix/db/repository/contacts.h"
#include "records/contact_records.h"
#include "records/reply_body.h"
#include "tasks/task_scope.h"

namespace orlix::commands {
namespace {

Reply contact_reply(std::optional<db::contact::Model> contact) {
  if (!contact) return JsonText::null();
  return JsonText{reply_body(contacts::contact_to_response(std::move(*contact)))};
}

Reply list_contacts(const CommandCall& call) {
  const app::AppState& state = *call.app.state;
  const tasks::TaskScope owner = tasks::task_scope_of(state);
  auto conn = state.db()->acquire();
  if (!conn) return conn.error();
  auto rows = db::ContactRepository(state.clock()).list(**conn, owner.user_id, owner.owner_key);
  if (!rows) return rows.error();
  std::vector<ContactResponse> out;
  out.reserve(rows->size());
  for (db::contact::Model& row : *rows) out.push_back(contacts::contact_to_response(std::move(row)));
  return JsonText{reply_body(out)};
}

Reply create_contact(const CommandCall& call) {
  auto input = require_arg<CreateContactInput>(call, "input");
  if (!input) return input.error();
  const app::AppState& state = *call.app.state;
  const tasks::TaskScope owner = tasks::task_scope_of(state);
  const db::NewContact contact{
      .name = std::move(input->name),
      .email = std::move(input->email),
      .phone = std::move(input->phone),
      .preferred_channel =
          contacts::parse_channel(input->preferred_channel.value_or("")).value_or(db::PreferredChannel::Email),
      .notes = std::move(input->notes),
  };
  auto conn = state.db()->acquire();
  if (!conn) return conn.error();
  auto created = db::ContactRepository(state.clock()).create(**conn, owner.user_id, owner.owner_key, contact);
  if (!created) return created.error();
  return contact_reply(std::move(*created));
}

Reply resolve_contact(const CommandCall& call) {
  auto name_or_mention = require_string(call, "nameOrMention");
  if (!name_or_mention) return name_or_mention.error();
  const std::string_view name = contacts::mentioned_name(*name_or_mention);
  if (name.empty()) return JsonText::null();
  const app::AppState& state = *call.app.state;
  const tasks::TaskScope owner = tasks::task_scope_of(state);
  auto conn = state.db()->acquire();
  if (!conn) return conn.error();
  auto found = db::ContactRepository(state.clock()).find_by_name(**conn, owner.user_id, owner.owner_key, name);
  if (!found) return found.error();
  return contact_reply(std::move(*found));
}

}  // namespace

void register_contact_commands(CommandRegistry& registry) {
  // list_contacts {} -> [ContactResponse] of the session user and owner key, in the database's order.
  registry.add("list_contacts", on_blocking_pool<list_contacts>);
  // create_contact {input: CreateContactInput} -> ContactResponse; an unknown channel word stores e-mail.
  registry.add("create_contact", on_blocking_pool<create_contact>);
  // resolve_contact {nameOrMention} -> the first contact whose name contains it (leading "@"s dropped,
  // ASCII case ignored, "%" and "_" literal), or null.
  registry.add("resolve_contact", on_blocking_pool<resolve_contact>);
}

}  // namespace orlix::commands
