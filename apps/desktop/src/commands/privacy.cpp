// The privacy commands: the four privacy flags and the log retention of the agent configuration, and the
// interaction logs (append, read back, clean up, forget a note).
// The change of the privacy settings and its locks are app/privacy_settings.h's; every other command here
// copies what it needs under the configuration's read lock.
#include <optional>
#include <string>
#include <vector>

#include "app/privacy_settings.h"
#include "commands/all.h"
#include "commands/args.h"
#include "commands/room_reply.h"
#include "orlix/core/log.h"
#include "orlix/db/repository/notes.h"

namespace orlix::commands {
namespace {

// The `input` of update_privacy_config: every key optional; absent or null leaves the setting as it is.
using UpdatePrivacyInput = app::PrivacySettingsChange;

}  // namespace
}  // namespace orlix::commands

template <>
struct orlix::json::Record<orlix::commands::UpdatePrivacyInput> {
  using T = orlix::commands::UpdatePrivacyInput;
  static constexpr std::string_view name = "UpdatePrivacyInput";
  static constexpr std::string_view expecting = "struct UpdatePrivacyInput";
  static constexpr bool object_only = true;
  static constexpr auto fields =
      std::tuple{json::optional("redactMode", &T::redact_mode), json::optional("disableMemory", &T::disable_memory),
                 json::optional("confirmApiCalls", &T::confirm_api_calls),
                 json::optional("offlineOnly", &T::offline_only),
                 json::optional("logRetentionDays", &T::log_retention_days)};
};

namespace orlix::commands {
namespace {

records::JsonText privacy_reply(const app::PrivacySettings& s) {
  std::string out;
  json::ObjectWriter object(out);
  object.field_bool("redactMode", s.privacy.redact_mode);
  object.field_bool("disableMemory", s.privacy.disable_memory);
  object.field_bool("confirmApiCalls", s.privacy.confirm_api_calls);
  object.field_bool("offlineOnly", s.privacy.offline_only);
  object.field_u32("logRetentionDays", s.log_retention_days);
  object.close();
  return {std::move(out)};
}

std::uint32_t retention_of(const app::AgentServices& agent) { return agent.config().read()->memory.log_retention_days; }

Reply get_privacy_config(const CommandCall& call) {
  return privacy_reply(app::privacy_settings_of(call.app.state->agent().config_copy()));
}

Reply update_privacy_config(const CommandCall& call) {
  auto input = require_arg<UpdatePrivacyInput>(call, "input");
  if (!input) return input.error();
  auto after = app::change_privacy_settings(*call.app.state, *input);
  if (!after) return room_error(after.error());
  return privacy_reply(*after);
}

std::string lifecycle_failure(std::string_view prefix, const agent::LifecycleError& e) {
  return std::string(prefix) + e.to_string();
}

Reply cleanup_logs(const CommandCall& call) {
  const app::AgentServices& agent = call.app.state->agent();
  auto logs = agent.lifecycle_manager(retention_of(agent));
  if (!logs) return room_error(logs.error());
  auto cleaned = logs->cleanup_logs();
  if (!cleaned) return CommandError(lifecycle_failure("Cleanup failed: ", cleaned.error()));
  std::string out;
  json::ObjectWriter object(out);
  object.field_u32("deletedCount", cleaned->deleted_count);
  object.field_u64("bytesFreed", cleaned->bytes_freed);
  object.field_string_list("errors", cleaned->errors);
  object.close();
  return records::JsonText{std::move(out)};
}

Reply get_recent_logs(const CommandCall& call) {
  auto days = optional_arg<std::uint32_t>(call, "days");
  if (!days) return days.error();
  const app::AgentServices& agent = call.app.state->agent();
  auto logs = agent.lifecycle_manager(retention_of(agent));
  if (!logs) return room_error(logs.error());
  std::string out;
  json::write(out, logs->get_recent_logs(days->value_or(3)));
  return records::JsonText{std::move(out)};
}

Reply log_interaction(const CommandCall& call) {
  auto agent_id = require_string(call, "agentId");
  if (!agent_id) return agent_id.error();
  auto input = require_string(call, "input");
  if (!input) return input.error();
  auto output = require_string(call, "output");
  if (!output) return output.error();
  auto actions = require_arg<std::vector<std::string>>(call, "actions");
  if (!actions) return actions.error();
  const app::AgentServices& agent = call.app.state->agent();
  auto logs = agent.lifecycle_manager(retention_of(agent));
  if (!logs) return room_error(logs.error());
  if (auto logged = logs->log_interaction(*agent_id, *input, *output, *actions); !logged) {
    return CommandError(lifecycle_failure("Failed to log interaction: ", logged.error()));
  }
  return records::JsonText::null();
}

Reply forget_note(const CommandCall& call) {
  auto note_id = require_arg<std::int64_t>(call, "noteId");
  if (!note_id) return note_id.error();
  const app::AppState& state = *call.app.state;
  auto conn = state.db()->acquire();
  if (!conn) return CommandError("Failed to delete note: " + conn.error().to_string());
  const std::string owner_key = state.capture().current_capture_owner_context().owner_key;
  if (auto deleted = db::NoteRepository().soft_delete(**conn, owner_key, *note_id); !deleted) {
    return CommandError("Failed to delete note: " + deleted.error().to_string());
  }
  // The note stays deleted whatever happens to the logs.
  const app::AgentServices& agent = state.agent();
  auto logs = agent.lifecycle_manager(retention_of(agent));
  if (!logs) return room_error(logs.error());
  auto redacted = logs->redact_note_from_logs(*note_id);
  if (!redacted) return CommandError(lifecycle_failure("Failed to redact from logs: ", redacted.error()));
  std::string out;
  json::ObjectWriter object(out);
  object.field_bool("noteDeleted", true);
  object.field_u32("logsRedacted", *redacted);
  object.close();
  return records::JsonText{std::move(out)};
}

}  // namespace

void register_privacy_commands(CommandRegistry& registry) {
  // get_privacy_config {} -> {redactMode, disableMemory, confirmApiCalls, offlineOnly, logRetentionDays}.
  registry.add("get_privacy_config", get_privacy_config);
  // update_privacy_config {input: {any of the five}} -> the settings after the change; saved to agent.toml.
  registry.add("update_privacy_config", update_privacy_config);
  // cleanup_logs {} -> {deletedCount, bytesFreed, errors}; daily logs older than the retention are deleted.
  registry.add("cleanup_logs", cleanup_logs);
  // get_recent_logs {days?=3} -> ["# YYYY-MM-DD\n<file>", ...], today first.
  registry.add("get_recent_logs", get_recent_logs);
  // log_interaction {agentId, input, output, actions} -> null; one entry in today's log.
  registry.add("log_interaction", log_interaction);
  // forget_note {noteId} -> {noteDeleted, logsRedacted}; deletes the note, then blanks its ids in the logs.
  registry.add("forget_note", forget_note);
}

}  // namespace orlix::commands
