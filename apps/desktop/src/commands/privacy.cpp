// The privacy commands: the four privacy flags and the log retention of the agent configuration, and the
// interaction logs (append, read back, clean up, forget a note).
// The configuration's own lock stands for the application state's write lock here: update_privacy_config holds
// it for writing, then the privacy-operation lock, while it saves; every other command copies what it needs
// under a read lock. Outbound work takes the privacy lock only after copying from the state, so the order
// (configuration, then privacy lock) cannot deadlock.
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/logging.h"
#include "commands/all.h"
#include "commands/args.h"
#include "orlix/core/log.h"
#include "orlix/db/repository/notes.h"

namespace orlix::commands {
namespace {

constexpr std::string_view kPrivacyTarget = "orlix_desktop::commands::privacy";

// The `input` of update_privacy_config: every key optional; absent or null leaves the setting as it is.
struct UpdatePrivacyInput {
  std::optional<bool> redact_mode;
  std::optional<bool> disable_memory;
  std::optional<bool> confirm_api_calls;
  std::optional<bool> offline_only;
  std::optional<std::uint32_t> log_retention_days;
};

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

struct PrivacySettings {
  agent::PrivacyConfig privacy;
  std::uint32_t log_retention_days = 0;
};

PrivacySettings settings_of(const agent::AgentConfig& config) {
  return {config.privacy, config.memory.log_retention_days};
}

void apply(agent::AgentConfig& config, const PrivacySettings& s) {
  config.privacy = s.privacy;
  config.memory.log_retention_days = s.log_retention_days;
}

JsonText privacy_reply(const PrivacySettings& s) {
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

bool turned_on(bool before, bool after) { return !before && after; }

Reply get_privacy_config(const CommandCall& call) {
  return privacy_reply(settings_of(call.app.state->agent().config_copy()));
}

// Stops the live transcription running in either slot, both at once, and waits for both.
void stop_live_sessions(const app::AgentServices& agent) {
  std::shared_ptr<app::DirectLiveTranscription> direct = agent.live_transcription();
  std::shared_ptr<app::CloudLiveTranscription> cloud = agent.cloud_live_transcription();
  std::thread direct_stop([direct] {
    if (direct) direct->take_active().reset();
  });
  cloud->abort_active();
  direct_stop.join();
}

Reply update_privacy_config(const CommandCall& call) {
  auto input = require_arg<UpdatePrivacyInput>(call, "input");
  if (!input) return input.error();

  const app::AppState& state = *call.app.state;
  app::AgentServices& agent = state.agent();
  auto config = agent.config().write();
  const PrivacySettings before = settings_of(*config);
  PrivacySettings after = before;
  if (input->redact_mode) after.privacy.redact_mode = *input->redact_mode;
  if (input->disable_memory) after.privacy.disable_memory = *input->disable_memory;
  if (input->confirm_api_calls) after.privacy.confirm_api_calls = *input->confirm_api_calls;
  if (input->offline_only) after.privacy.offline_only = *input->offline_only;
  if (input->log_retention_days) after.log_retention_days = *input->log_retention_days;
  apply(*config, after);

  // Work that recorded the old generation stops before it writes results.
  if (turned_on(before.privacy.redact_mode, after.privacy.redact_mode) ||
      turned_on(before.privacy.disable_memory, after.privacy.disable_memory) ||
      turned_on(before.privacy.confirm_api_calls, after.privacy.confirm_api_calls) ||
      turned_on(before.privacy.offline_only, after.privacy.offline_only)) {
    state.capture().privacy_generation()->fetch_add(1);
  }

  // Waits for outbound work in flight and keeps new work out while the file changes.
  std::optional<app::RwLock<std::monostate>::WriteGuard> privacy_lock(state.capture().privacy_lock()->write());
  if (auto saved = agent.persist_config(*config); !saved) {
    apply(*config, before);
    privacy_lock.reset();
    return CommandError("Failed to save config: " + saved.error());
  }

  const bool revoked = turned_on(before.privacy.offline_only, after.privacy.offline_only) ||
                       turned_on(before.privacy.confirm_api_calls, after.privacy.confirm_api_calls);
  if (revoked) state.capture().advance_capture_generation();
  { auto released = std::move(config); }  // the configuration first; the privacy lock stays held
  if (revoked) {
    stop_live_sessions(agent);
    log::info(kPrivacyTarget, "Active cloud transcription stopped after external processing was revoked");
  }
  privacy_lock.reset();
  return privacy_reply(after);
}

std::string lifecycle_failure(std::string_view prefix, const agent::LifecycleError& e) {
  return std::string(prefix) + e.to_string();
}

Reply cleanup_logs(const CommandCall& call) {
  const app::AgentServices& agent = call.app.state->agent();
  auto logs = agent.lifecycle_manager(retention_of(agent));
  if (!logs) return CommandError(logs.error());
  auto cleaned = logs->cleanup_logs();
  if (!cleaned) return CommandError(lifecycle_failure("Cleanup failed: ", cleaned.error()));
  std::string out;
  json::ObjectWriter object(out);
  object.field_u32("deletedCount", cleaned->deleted_count);
  object.field_u64("bytesFreed", cleaned->bytes_freed);
  object.field_string_list("errors", cleaned->errors);
  object.close();
  return JsonText{std::move(out)};
}

Reply get_recent_logs(const CommandCall& call) {
  auto days = optional_arg<std::uint32_t>(call, "days");
  if (!days) return days.error();
  const app::AgentServices& agent = call.app.state->agent();
  auto logs = agent.lifecycle_manager(retention_of(agent));
  if (!logs) return CommandError(logs.error());
  std::string out;
  json::write(out, logs->get_recent_logs(days->value_or(3)));
  return JsonText{std::move(out)};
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
  if (!logs) return CommandError(logs.error());
  if (auto logged = logs->log_interaction(*agent_id, *input, *output, *actions); !logged) {
    return CommandError(lifecycle_failure("Failed to log interaction: ", logged.error()));
  }
  return JsonText::null();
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
  if (!logs) return CommandError(logs.error());
  auto redacted = logs->redact_note_from_logs(*note_id);
  if (!redacted) return CommandError(lifecycle_failure("Failed to redact from logs: ", redacted.error()));
  std::string out;
  json::ObjectWriter object(out);
  object.field_bool("noteDeleted", true);
  object.field_u32("logsRedacted", *redacted);
  object.close();
  return JsonText{std::move(out)};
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
