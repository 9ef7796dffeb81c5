// The contact commands: the signed-in account's contacts listed, created, and found from a typed name or "@"
// mention. Contacts belong to the session user and the current owner key together; every command reads both
// once at its start and works within them.
#include <cstdint>
#include <string>
#include <utility>

#include "commands/all.h"
#include "commands/args.h"
#include "commands/blocking_command.h"
#include "commands/room_reply.h"
#include "records/contact_records.h"
#include "tasks/contact_edits.h"

namespace orlix::commands {
namespace {

Reply list_contacts_command(const CommandCall& call) { return reply_of(tasks::list_contacts(*call.app.state)); }

Reply create_contact_command(const CommandCall& call) {
  auto input = require_arg<records::CreateContactInput>(call, "input");
  if (!input) return input.error();
  return reply_of(tasks::create_contact(*call.app.state, std::move(*input)));
}

Reply resolve_contact_command(const CommandCall& call) {
  auto name_or_mention = require_string(call, "nameOrMention");
  if (!name_or_mention) return name_or_mention.error();
  return reply_of(tasks::resolve_contact(*call.app.state, *name_or_mention));
}

}  // namespace

void register_contact_commands(CommandRegistry& registry) {
  // list_contacts {} -> [ContactResponse] of the session user and owner key, in the database's order.
  registry.add("list_contacts", on_blocking_pool<list_contacts_command>);
  // create_contact {input: CreateContactInput} -> ContactResponse; an unknown channel word stores e-mail.
  registry.add("create_contact", on_blocking_pool<create_contact_command>);
  // resolve_contact {nameOrMention} -> the first contact whose name contains it (leading "@"s dropped,
  // ASCII case ignored, "%" and "_" literal), or null.
  registry.add("resolve_contact", on_blocking_pool<resolve_contact_command>);
}

}  // namespace orlix::commands
