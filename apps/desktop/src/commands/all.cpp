/*
 * Fills the caller's registry by passing it to the command groups one after another; nothing is
 * kept here, so the registry holds the whole result.
 */
#include "commands/all.h"

namespace orlix::commands {

// A group left out of this list still compiles, but its commands are never registered. A new group
// therefore needs its declaration in all.h, its definition and a call here. Calling this twice on
// one registry would add every name a second time.
void register_all_commands(CommandRegistry& registry) {
  register_settings_commands(registry);
  register_permission_commands(registry);
  register_system_commands(registry);
  register_audio_commands(registry);
  register_privacy_commands(registry);
  register_agent_commands(registry);
  register_auth_commands(registry);
  register_account_commands(registry);
  register_fitness_commands(registry);
  register_export_commands(registry);
  register_whisper_commands(registry);
  register_note_commands(registry);
  register_reprocessing_commands(registry);
  register_recording_commands(registry);
  register_meeting_commands(registry);
  register_debrief_commands(registry);
  register_dashboard_commands(registry);
  register_capture_commands(registry);
  register_qa_commands(registry);
  register_capture_control_commands(registry);
  register_pending_transcription_commands(registry);
  register_keyboard_commands(registry);
  register_task_commands(registry);
  register_list_commands(registry);
  register_contact_commands(registry);
  register_template_commands(registry);
  register_project_commands(registry);
  // Registers generate_draft only; the commands that plan and apply task actions come with
  // register_agent_action_commands further down.
  register_action_commands(registry);
  register_hotkey_commands(registry);
  register_keyboard_background_commands(registry);
  register_dictation_commands(registry);
  register_agent_action_commands(registry);
  register_sync_commands(registry);
  register_sync_encryption_commands(registry);
}

}  // namespace orlix::commands
