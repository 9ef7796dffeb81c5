// The note template commands: the built-in and the user's own templates listed in their order, read,
// created at the end, edited (at most one made the default) and deleted, built-in ones excepted. Templates
// belong to no account: every command works on all of them, whoever is signed in.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "commands/all.h"
#include "commands/args.h"
#include "commands/blocking_command.h"
#include "commands/room_reply.h"
#include "records/json_text.h"
#include "templates/template_edits.h"

namespace orlix::commands {
namespace {

Reply list_templates(const CommandCall& call) { return reply_of(templates::all(*call.app.state)); }

Reply get_template(const CommandCall& call) {
  auto id = require_arg<std::int32_t>(call, "id");
  if (!id) return id.error();
  return reply_of(templates::find(*call.app.state, *id));
}

Reply create_template(const CommandCall& call) {
  auto name = require_string(call, "name");
  if (!name) return name.error();
  auto icon = require_string(call, "icon");
  if (!icon) return icon.error();
  auto prompt_text = require_string(call, "promptText");
  if (!prompt_text) return prompt_text.error();
  auto extract_fields = require_arg<std::vector<std::string>>(call, "extractFields");
  if (!extract_fields) return extract_fields.error();
  return reply_of(templates::create(*call.app.state, {.name = std::move(*name),
                                                      .icon = std::move(*icon),
                                                      .prompt_text = std::move(*prompt_text),
                                                      .extract_fields = std::move(*extract_fields)}));
}

// The optional arguments of update_template; each present one replaces its field.
Outcome<templates::TemplateEdits> template_edits(const CommandCall& call) {
  auto name = optional_arg<std::string>(call, "name");
  if (!name) return name.error();
  auto icon = optional_arg<std::string>(call, "icon");
  if (!icon) return icon.error();
  auto prompt_text = optional_arg<std::string>(call, "promptText");
  if (!prompt_text) return prompt_text.error();
  auto extract_fields = optional_arg<std::vector<std::string>>(call, "extractFields");
  if (!extract_fields) return extract_fields.error();
  auto is_default = optional_arg<bool>(call, "isDefault");
  if (!is_default) return is_default.error();
  auto sort_order = optional_arg<std::int32_t>(call, "sortOrder");
  if (!sort_order) return sort_order.error();
  return templates::TemplateEdits{.name = std::move(*name),
                                  .icon = std::move(*icon),
                                  .prompt_text = std::move(*prompt_text),
                                  .extract_fields = std::move(*extract_fields),
                                  .is_default = *is_default,
                                  .sort_order = *sort_order};
}

Reply update_template(const CommandCall& call) {
  auto id = require_arg<std::int32_t>(call, "id");
  if (!id) return id.error();
  auto edits = template_edits(call);
  if (!edits) return edits.error();
  return reply_of(templates::edit(*call.app.state, *id, *edits));
}

Reply delete_template(const CommandCall& call) {
  auto id = require_arg<std::int32_t>(call, "id");
  if (!id) return id.error();
  return null_reply_of(templates::remove(*call.app.state, *id));
}

}  // namespace

void register_template_commands(CommandRegistry& registry) {
  // list_templates {} -> [TemplateResponse] by sort order, then id.
  registry.add("list_templates", on_blocking_pool<list_templates>);
  // get_template {id} -> TemplateResponse; "Template not found".
  registry.add("get_template", on_blocking_pool<get_template>);
  // create_template {name, icon, promptText, extractFields} -> TemplateResponse, placed last, not default.
  registry.add("create_template", on_blocking_pool<create_template>);
  // update_template {id, name?, icon?, promptText?, extractFields?, isDefault?, sortOrder?} ->
  // TemplateResponse; making it the default clears every other default; "Not found: Template {id} not found".
  registry.add("update_template", on_blocking_pool<update_template>);
  // delete_template {id} -> null; built-in templates are refused ("Validation error: Cannot delete built-in
  // templates").
  registry.add("delete_template", on_blocking_pool<delete_template>);
}

}  // namespace orlix::commands
