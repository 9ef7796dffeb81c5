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
#include "orlix/db/repository/user_templates.h"
#include "records/reply_body.h"
#include "records/template_response.h"

namespace orlix::commands {
namespace {

Reply template_reply(db::user_template::Model row) {
  return JsonText{reply_body(templates::template_to_response(std::move(row)))};
}

Reply list_templates(const CommandCall& call) {
  auto conn = call.app.state->db()->acquire();
  if (!conn) return conn.error();
  auto rows = db::UserTemplateRepository(call.app.state->clock()).list(**conn);
  if (!rows) return rows.error();
  std::vector<TemplateResponse> out;
  out.reserve(rows->size());
  for (db::user_template::Model& row : *rows) out.push_back(templates::template_to_response(std::move(row)));
  return JsonText{reply_body(out)};
}

Reply get_template(const CommandCall& call) {
  auto id = require_arg<std::int32_t>(call, "id");
  if (!id) return id.error();
  auto conn = call.app.state->db()->acquire();
  if (!conn) return conn.error();
  auto row = db::UserTemplateRepository(call.app.state->clock()).get_by_id(**conn, *id);
  if (!row) return row.error();
  if (!*row) return CommandError("Template not found");
  return template_reply(std::move(**row));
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
  auto conn = call.app.state->db()->acquire();
  if (!conn) return conn.error();
  auto created = db::UserTemplateRepository(call.app.state->clock())
                     .create(**conn, {.name = std::move(*name),
                                      .icon = std::move(*icon),
                                      .prompt_text = std::move(*prompt_text),
                                      .extract_fields = templates::extract_fields_text(*extract_fields)});
  if (!created) return created.error();
  return template_reply(std::move(*created));
}

// The optional arguments of update_template; each present one replaces its column.
Outcome<db::UserTemplateChanges> template_changes(const CommandCall& call) {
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
  db::UserTemplateChanges changes{.name = std::move(*name),
                                  .icon = std::move(*icon),
                                  .prompt_text = std::move(*prompt_text),
                                  .is_default = *is_default,
                                  .sort_order = *sort_order};
  if (*extract_fields) changes.extract_fields = templates::extract_fields_text(**extract_fields);
  return changes;
}

Reply update_template(const CommandCall& call) {
  auto id = require_arg<std::int32_t>(call, "id");
  if (!id) return id.error();
  auto changes = template_changes(call);
  if (!changes) return changes.error();
  auto conn = call.app.state->db()->acquire();
  if (!conn) return conn.error();
  auto updated = db::UserTemplateRepository(call.app.state->clock()).update(**conn, *id, *changes);
  if (!updated) return updated.error();
  return template_reply(std::move(*updated));
}

Reply delete_template(const CommandCall& call) {
  auto id = require_arg<std::int32_t>(call, "id");
  if (!id) return id.error();
  auto conn = call.app.state->db()->acquire();
  if (!conn) return conn.error();
  const db::UserTemplateRepository repo(call.app.state->clock());
  auto row = repo.get_by_id(**conn, *id);
  if (!row) return row.error();
  if (!*row) return db::user_template_not_found(*id);
  if ((*row)->is_builtin) return error::Error::validation("Cannot delete built-in templates");
  if (auto removed = repo.remove(**conn, *id); !removed) return removed.error();
  return JsonText::null();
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
