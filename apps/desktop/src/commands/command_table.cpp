/*
 * Holds the names and modes of the commands and finds a name's position without hashing or
 * allocation. Two index arrays are computed at compile time from the table: one orders the
 * positions by name length and then by bytes, the other marks where each length begins in that
 * order. A lookup uses the second to cut out the names of its own length and searches them by
 * halves in the first. Static assertions stop the build when the table breaks a rule that the
 * lookup relies on.
 */
#include "commands/command_table.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace orlix::commands {
namespace {

constexpr CommandMode kSync = CommandMode::Synchronous;
constexpr CommandMode kAsync = CommandMode::Asynchronous;

// The sections are for the reader; lookup sorts its own index, so a row may stand anywhere. A
// row's place is still its identity: find_command returns it, and inserting a row shifts the
// positions of those after it. A new row also needs kCommandCount raised, and a new synchronous
// one the count in table_is_well_formed.
constexpr CommandSpec kCommands[] = {
    // the shell, answered on the calling thread
    {"get_clerk_publishable_key", kSync},
    {"get_loopback_status", kSync},
    {"is_loopback_available", kSync},
    {"list_audio_sources", kSync},
    {"log_clerk_bootstrap_error", kSync},
    {"log_frontend_event", kSync},
    {"open_microphone_settings", kSync},
    {"open_screen_recording_settings", kSync},
    {"open_system_settings", kSync},
    {"request_loopback_permission", kSync},
    // settings
    {"get_settings", kAsync},
    {"update_settings", kAsync},
    // permissions
    {"check_permissions_preflight", kAsync},
    {"request_microphone_permission", kAsync},
    // recording overlay
    {"hide_recording_overlay", kAsync},
    {"set_recording_overlay_interactive", kAsync},
    {"show_recording_overlay", kAsync},
    // audio capture and recording service
    {"get_audio_level", kAsync},
    {"push_audio_chunk", kAsync},
    {"start_native_recording", kAsync},
    {"stop_native_recording", kAsync},
    // cloud account session
    {"begin_clerk_session_sync", kAsync},
    {"clear_clerk_token", kAsync},
    {"delete_orlix_account", kAsync},
    {"get_auth_status", kAsync},
    {"get_clerk_auth_generation", kAsync},
    {"get_clerk_transport_header", kAsync},
    {"get_current_user", kAsync},
    {"set_clerk_token", kAsync},
    {"set_clerk_transport_header", kAsync},
    {"start_dev_oauth_callback", kAsync},
    // speech-to-text engines
    {"download_whisper_model", kAsync},
    {"get_supported_languages", kAsync},
    {"is_transcription_available", kAsync},
    {"list_whisper_models", kAsync},
    // capture pipeline
    {"cancel_processing", kAsync},
    {"cancel_recording", kAsync},
    {"check_microphone_permission", kAsync},
    {"delete_note", kAsync},
    {"get_note", kAsync},
    {"get_note_recordings", kAsync},
    {"get_note_segments", kAsync},
    {"get_notes", kAsync},
    {"get_recording_waveform", kAsync},
    {"list_microphones", kAsync},
    {"pause_recording", kAsync},
    {"purge_recording_audio", kAsync},
    {"resume_recording", kAsync},
    {"retranscribe_note", kAsync},
    {"retry_pending_transcriptions", kAsync},
    {"search_notes", kAsync},
    {"start_recording", kAsync},
    {"stop_and_append", kAsync},
    {"stop_and_transcribe", kAsync},
    {"stop_recording", kAsync},
    {"stop_recording_in_background", kAsync},
    {"toggle_recording", kAsync},
    {"transcribe_file", kAsync},
    {"update_note_metadata", kAsync},
    {"update_note_type", kAsync},
    // note AI enrichment
    {"generate_debrief", kAsync},
    {"generate_meeting_summary", kAsync},
    {"list_meeting_templates", kAsync},
    {"rename_note_speaker", kAsync},
    {"reprocess_note", kAsync},
    {"retry_degraded_extractions", kAsync},
    {"save_meeting_to_db", kAsync},
    // Ask, briefing and reminders
    {"ask_question", kAsync},
    {"generate_recent_briefing", kAsync},
    {"get_activity_stats", kAsync},
    {"get_daily_digest", kAsync},
    {"get_notification_settings", kAsync},
    {"get_recent_briefing", kAsync},
    {"get_upcoming_deadlines", kAsync},
    {"request_notification_permission", kAsync},
    {"send_test_notification", kAsync},
    {"update_notification_settings", kAsync},
    // dictation sessions
    {"cancel_dictation", kAsync},
    {"get_dictation_lifecycle", kAsync},
    {"get_recording_mode", kAsync},
    {"start_dictation", kAsync},
    {"stop_dictation_and_paste", kAsync},
    {"toggle_dictation", kAsync},
    // dictation text, context capture and paste
    {"activate_keyboard_session", kAsync},
    {"ask_mode_transform", kAsync},
    {"check_accessibility_permission", kAsync},
    {"clear_old_dictations", kAsync},
    {"complete_keyboard_foreground_dictation", kAsync},
    {"consume_keyboard_reactivation_intent", kAsync},
    {"delete_dictation", kAsync},
    {"dictation_format_and_paste", kAsync},
    {"format_and_paste", kAsync},
    {"format_keyboard_text", kAsync},
    {"get_clipboard_text", kAsync},
    {"get_context_snapshot", kAsync},
    {"get_current_hotkey", kAsync},
    {"get_frontmost_app", kAsync},
    {"get_shortcut_health", kAsync},
    {"keyboard_picture_in_picture_status", kAsync},
    {"keyboard_session_status", kAsync},
    {"list_dictation_apps", kAsync},
    {"list_dictations", kAsync},
    {"paste_transcription", kAsync},
    {"request_accessibility_permission", kAsync},
    {"save_dictation", kAsync},
    {"shutdown_keyboard_session", kAsync},
    {"start_keyboard_picture_in_picture", kAsync},
    {"stop_keyboard_picture_in_picture", kAsync},
    {"sync_keyboard_settings", kAsync},
    {"update_language_hotkeys", kAsync},
    {"update_push_to_talk_hotkey", kAsync},
    {"update_recording_hotkey", kAsync},
    // tasks, lists, projects, contacts and templates
    {"add_list_item", kAsync},
    {"apply_project_voice_text", kAsync},
    {"apply_task_actions", kAsync},
    {"approve_task_proposals", kAsync},
    {"clear_completed_items", kAsync},
    {"complete_list_item", kAsync},
    {"complete_task", kAsync},
    {"create_contact", kAsync},
    {"create_list", kAsync},
    {"create_project", kAsync},
    {"create_task", kAsync},
    {"create_template", kAsync},
    {"delete_list", kAsync},
    {"delete_list_item", kAsync},
    {"delete_task", kAsync},
    {"delete_template", kAsync},
    {"export_tasks_csv", kAsync},
    {"extract_tasks", kAsync},
    {"generate_draft", kAsync},
    {"get_list", kAsync},
    {"get_project_status", kAsync},
    {"get_task_stats", kAsync},
    {"get_template", kAsync},
    {"list_contacts", kAsync},
    {"list_lists", kAsync},
    {"list_projects", kAsync},
    {"list_tasks", kAsync},
    {"list_templates", kAsync},
    {"propose_task_actions", kAsync},
    {"reopen_task", kAsync},
    {"reorder_list_items", kAsync},
    {"resolve_contact", kAsync},
    {"uncomplete_list_item", kAsync},
    {"update_list_item", kAsync},
    {"update_project", kAsync},
    {"update_task", kAsync},
    {"update_template", kAsync},
    // agent configuration, budget, logs and privacy
    {"can_perform_action", kAsync},
    {"cleanup_logs", kAsync},
    {"forget_note", kAsync},
    {"get_agent_metrics", kAsync},
    {"get_agent_state", kAsync},
    {"get_available_actions", kAsync},
    {"get_budget_status", kAsync},
    {"get_privacy_config", kAsync},
    {"get_recent_logs", kAsync},
    {"log_interaction", kAsync},
    {"reset_agent_state", kAsync},
    {"update_privacy_config", kAsync},
    // fitness
    {"add_set", kAsync},
    {"add_sets", kAsync},
    {"backfill_prs", kAsync},
    {"create_exercise", kAsync},
    {"delete_set", kAsync},
    {"end_workout", kAsync},
    {"export_prs_csv", kAsync},
    {"export_workouts_csv", kAsync},
    {"get_active_workout", kAsync},
    {"get_coach_motivation", kAsync},
    {"get_current_prs", kAsync},
    {"get_exercise_prs", kAsync},
    {"get_recent_prs", kAsync},
    {"get_workout_session", kAsync},
    {"get_workout_session_by_note", kAsync},
    {"get_workout_sets", kAsync},
    {"list_exercises", kAsync},
    {"list_workouts", kAsync},
    {"override_block_rounds", kAsync},
    {"parse_workout_voice", kAsync},
    {"reorder_block_sequence", kAsync},
    {"save_note_workout", kAsync},
    {"start_workout", kAsync},
    {"update_set", kAsync},
    {"update_workout_sport", kAsync},
    // sync engine
    {"acknowledge_sync_recovery_code_saved", kAsync},
    {"delete_cloud_recording_audio", kAsync},
    {"delete_local_recording_audio", kAsync},
    {"delete_sync_cloud_data", kAsync},
    {"disable_encrypted_sync", kAsync},
    {"download_synced_recording_audio", kAsync},
    {"enable_encrypted_sync", kAsync},
    {"export_sync_recovery_code", kAsync},
    {"get_sync_conflict", kAsync},
    {"get_sync_overview", kAsync},
    {"import_sync_recovery_code", kAsync},
    {"list_sync_conflicts", kAsync},
    {"list_sync_devices", kAsync},
    {"recover_revoked_sync_device", kAsync},
    {"resolve_sync_conflict", kAsync},
    {"revoke_sync_device", kAsync},
    {"set_sync_audio_enabled", kAsync},
    {"sync_now", kAsync},
};

// The index arrays and the span's fixed extent are sized by kCommandCount, so it has to equal the
// number of rows exactly.
static_assert(std::size(kCommands) == kCommandCount);

// Accepts lowercase letters and inner underscores only, so a digit fails: "get_note" passes,
// "get_note2" and "_sync" do not. The empty test comes first because front() and back() need at
// least one character.
constexpr bool is_snake_case(std::string_view name) {
  if (name.empty() || name.front() == '_' || name.back() == '_') return false;
  return std::all_of(name.begin(), name.end(), [](char c) { return (c >= 'a' && c <= 'z') || c == '_'; });
}

// Positions of the commands ordered by name length, then by bytes.
constexpr auto kByLength = [] {
  // One byte per position keeps the index small but limits the table to 255 rows: kLengthStart
  // stores the row count itself as an end mark, and 256 would wrap to 0.
  std::array<std::uint8_t, kCommandCount> order{};
  for (std::size_t i = 0; i < kCommandCount; ++i) order[i] = static_cast<std::uint8_t>(i);
  // Names of equal length end up in byte order, the same order the search in find_command compares
  // by; changing one without the other would make it miss names. Duplicates become neighbours.
  std::sort(order.begin(), order.end(), [](std::uint8_t a, std::uint8_t b) {
    const auto x = kCommands[a].name, y = kCommands[b].name;
    return x.size() != y.size() ? x.size() < y.size() : x < y;
  });
  return order;
}();

// kLengthStart[n] is the first entry of kByLength whose name has n or more bytes.
constexpr auto kLengthStart = [] {
  // The two extra slots cover length 0 and the end mark after the longest name. With the longest
  // at 38 bytes the array has 40 slots, and slot 39 holds the row count, so reading the slot after
  // a name's length stays inside the array.
  std::array<std::uint8_t, kLongestCommandName + 2> start{};
  std::size_t next = 0;
  // One pass is enough, as next only moves forward through the sorted names. "add_set" is the only
  // name of 7 bytes and four names have 8, so slots 0 to 7 hold 0, slot 8 holds 1 and slot 9 holds
  // 5. A length that no name has gets the same start as the next one, an empty range.
  for (std::size_t length = 0; length < start.size(); ++length) {
    while (next < kCommandCount && kCommands[kByLength[next]].name.size() < length) ++next;
    start[length] = static_cast<std::uint8_t>(next);
  }
  return start;
}();

// Names are read in sorted order, so comparing each with the one before it finds every duplicate.
// The mode is read in table order with the same counter; both orders visit each row once.
constexpr bool table_is_well_formed() {
  std::size_t synchronous = 0;
  for (std::size_t i = 0; i < kCommandCount; ++i) {
    const auto name = kCommands[kByLength[i]].name;
    if (!is_snake_case(name) || name.size() < kShortestCommandName || name.size() > kLongestCommandName) return false;
    if (i > 0 && kCommands[kByLength[i - 1]].name == name) return false;  // unique
    if (kCommands[i].mode == kSync) ++synchronous;
  }
  // The first and last sorted names must match the length limits exactly, so a limit left too wide
  // after a name is removed fails the build as well.
  return synchronous == 10 && kCommands[kByLength.front()].name.size() == kShortestCommandName &&
         kCommands[kByLength.back()].name.size() == kLongestCommandName;
}
static_assert(table_is_well_formed());

}  // namespace

// Rows come in the order written above, so a position from find_command indexes this span
// directly. The array is static, and the span stays valid for the whole run.
std::span<const CommandSpec, kCommandCount> command_table() { return std::span<const CommandSpec, kCommandCount>(kCommands); }

// The length test rejects empty and overlong names and also keeps both kLengthStart reads in
// range. For "get_note", 8 bytes, the range is entries 1 to 4: add_sets, get_list, get_note,
// sync_now; the search stops at the third.
std::optional<std::size_t> find_command(std::string_view name) {
  if (name.size() < kShortestCommandName || name.size() > kLongestCommandName) return std::nullopt;
  const auto* first = kByLength.data() + kLengthStart[name.size()];
  const auto* last = kByLength.data() + kLengthStart[name.size() + 1];
  // Equal lengths: std::string_view's comparison is one memcmp over the name's bytes.
  const auto* found =
      std::lower_bound(first, last, name, [](std::uint8_t index, std::string_view n) { return kCommands[index].name < n; });
  // lower_bound gives the first name not less than the one sought, which may be a different one:
  // "get_nose" lands on get_note and is refused here. The end test must come first, because last
  // lies outside the range and, for the longest names, past the array.
  if (found == last || kCommands[*found].name != name) return std::nullopt;
  // The value stored in the index is returned, a position in kCommands, not the place where the
  // search stopped.
  return *found;
}

}  // namespace orlix::commands
