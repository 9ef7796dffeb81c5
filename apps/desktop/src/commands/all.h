// The command groups of this build. Each group's file registers its handlers in its register_*_commands
// function; register_all_commands calls every one of them once.
#pragma once

#include "commands/registry.h"

namespace orlix::commands {

// The group functions share one shape: they take the registry by reference, add to it in place and
// return nothing, so no failure is reported through a return value. None receives the application;
// handlers reach it through the call they are given when a command runs.
void register_settings_commands(CommandRegistry& registry);
void register_permission_commands(CommandRegistry& registry);
void register_system_commands(CommandRegistry& registry);
void register_audio_commands(CommandRegistry& registry);
void register_privacy_commands(CommandRegistry& registry);
// These handlers take a CommandCall and return their Reply, so the answer is complete when the
// handler returns.
void register_agent_commands(CommandRegistry& registry);
void register_auth_commands(CommandRegistry& registry);
// The handler checks its arguments first, then the window, then the typed word, and only then
// queues the deletion. A call from another window that also lacks the confirmation therefore gets
// the argument error.
void register_account_commands(CommandRegistry& registry);
void register_fitness_commands(CommandRegistry& registry);
void register_export_commands(CommandRegistry& registry);
void register_whisper_commands(CommandRegistry& registry);
void register_note_commands(CommandRegistry& registry);
void register_reprocessing_commands(CommandRegistry& registry);
void register_recording_commands(CommandRegistry& registry);
void register_meeting_commands(CommandRegistry& registry);
void register_debrief_commands(CommandRegistry& registry);
void register_dashboard_commands(CommandRegistry& registry);
void register_capture_commands(CommandRegistry& registry);
void register_qa_commands(CommandRegistry& registry);
void register_capture_control_commands(CommandRegistry& registry);
void register_pending_transcription_commands(CommandRegistry& registry);
void register_keyboard_commands(CommandRegistry& registry);
void register_task_commands(CommandRegistry& registry);
void register_list_commands(CommandRegistry& registry);
void register_contact_commands(CommandRegistry& registry);
void register_template_commands(CommandRegistry& registry);
void register_project_commands(CommandRegistry& registry);
// The handler returns its Reply like the agent group's, but on_blocking_pool wraps it at
// registration.
void register_action_commands(CommandRegistry& registry);
void register_hotkey_commands(CommandRegistry& registry);
void register_keyboard_background_commands(CommandRegistry& registry);
void register_dictation_commands(CommandRegistry& registry);
// These handlers take a PendingCall: argument errors are answered at once, and the remaining work
// is queued and answers the call later.
void register_agent_action_commands(CommandRegistry& registry);
void register_sync_commands(CommandRegistry& registry);
void register_sync_encryption_commands(CommandRegistry& registry);

// The entry point for filling a registry. A group declared above becomes available only through
// its call in this function's body.
void register_all_commands(CommandRegistry& registry);

}  // namespace orlix::commands
