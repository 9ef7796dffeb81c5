// The hotkey commands: replace the user's recording, push-to-talk and language hotkeys, read the recording
// hotkey and the hotkeys' health report, and take the keyboard extension's settings (which this desktop has
// no use for). None writes the settings: a saved change reaches the registrations at the next start, or at
// once when the front end also calls the update. Registration waits on the shortcut service's thread and the
// report on the database, so each runs on the blocking pool.
#include <string>

#include "commands/all.h"
#include "commands/args.h"
#include "commands/blocking_command.h"
#include "commands/room_reply.h"
#include "keyboard/hotkey_tables.h"
#include "keyboard/hotkey_updates.h"
#include "keyboard/keyboard_settings_input.h"
#include "keyboard/shortcut_health.h"
#include "orlix/json/convert.h"

namespace orlix::commands {
namespace {

Reply update_recording_hotkey(const CommandCall& call) {
  auto hotkey = require_string(call, "newHotkey");
  if (!hotkey) return hotkey.error();
  return null_reply_of(keyboard::update_recording_hotkey(call.app.platform, *hotkey));
}

Reply update_push_to_talk_hotkey(const CommandCall& call) {
  auto hotkey = require_string(call, "newHotkey");
  if (!hotkey) return hotkey.error();
  auto enabled = require_bool(call, "enabled");
  if (!enabled) return enabled.error();
  return null_reply_of(keyboard::update_push_to_talk_hotkey(call.app.platform, *hotkey, *enabled));
}

Reply update_language_hotkeys(const CommandCall& call) {
  auto hotkeys = require_arg<json::TextMap>(call, "hotkeys");
  if (!hotkeys) return hotkeys.error();
  return null_reply_of(keyboard::update_language_hotkeys(call.app.platform, *hotkeys));
}

Reply get_current_hotkey(const CommandCall&) { return records::JsonText{json::to_text(keyboard::current_hotkey().get())}; }

Reply get_shortcut_health(const CommandCall& call) {
  auto health = keyboard::shortcut_health(call.app);
  if (!health) return room_error(health.error());
  return records::JsonText{json::to_text(*health)};
}

Reply sync_keyboard_settings(const CommandCall& call) {
  auto input = require_arg<keyboard::KeyboardSettingsSyncInput>(call, "input");
  if (!input) return input.error();
  return records::JsonText::null();
}

}  // namespace

void register_hotkey_commands(CommandRegistry& registry) {
  // update_recording_hotkey {newHotkey} -> null; "Hotkey '{}' conflicts with {} hotkey", "Invalid hotkey format
  // '{}': {}", "Failed to register hotkey '{}': {}".
  registry.add("update_recording_hotkey", on_blocking_pool<update_recording_hotkey>);
  // update_push_to_talk_hotkey {newHotkey, enabled} -> null; the same errors, "PTT" in the refusal.
  registry.add("update_push_to_talk_hotkey", on_blocking_pool<update_push_to_talk_hotkey>);
  // update_language_hotkeys {hotkeys: {language: hotkey}} -> null; the whole map is checked first.
  registry.add("update_language_hotkeys", on_blocking_pool<update_language_hotkeys>);
  // get_current_hotkey {} -> the recording hotkey's text, or null.
  registry.add("get_current_hotkey", get_current_hotkey);
  // get_shortcut_health {} -> {recordingHotkey, dictationHotkey, dictationEnabled, languageHotkeys, warnings,
  // healthy}; "Failed to load settings: {}".
  registry.add("get_shortcut_health", on_blocking_pool<get_shortcut_health>);
  // sync_keyboard_settings {input: object, or an array of six} -> null; nothing is kept.
  registry.add("sync_keyboard_settings", sync_keyboard_settings);
}

}  // namespace orlix::commands
