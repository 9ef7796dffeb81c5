// The keyboard-session commands of the phone's keyboard extension: handoff sessions, the keyboard's Picture in
// Picture window and foreground dictation. The front end calls them on every platform; this desktop has none
// of these features, so each gives its fixed answer at once and touches nothing.
#include <cstdint>
#include <string>

#include "commands/all.h"
#include "commands/args.h"

namespace orlix::commands {
namespace {

constexpr const char* kHandoffText = "Keyboard handoff sessions are iOS-only";
constexpr const char* kPictureInPictureText = "Keyboard Picture in Picture is iOS-only";
constexpr const char* kForegroundDictationText = "Keyboard foreground dictation is iOS-only";

// One handler per command: the registry gives each handler one command.
Reply keyboard_session_status(const CommandCall&) { return CommandError(kHandoffText); }
Reply shutdown_keyboard_session(const CommandCall&) { return CommandError(kHandoffText); }
Reply start_keyboard_picture_in_picture(const CommandCall&) { return CommandError(kPictureInPictureText); }
Reply stop_keyboard_picture_in_picture(const CommandCall&) { return CommandError(kPictureInPictureText); }
Reply complete_keyboard_foreground_dictation(const CommandCall&) { return CommandError(kForegroundDictationText); }

// The arguments are read, and refused when malformed, before the fixed answer; valid ones are ignored.
Reply activate_keyboard_session(const CommandCall& call) {
  if (auto request_id = optional_arg<std::string>(call, "requestId"); !request_id) return request_id.error();
  if (auto sequence = optional_arg<std::uint64_t>(call, "sequence"); !sequence) return sequence.error();
  if (auto start = optional_arg<bool>(call, "startRecording"); !start) return start.error();
  if (auto user = optional_arg<bool>(call, "userInitiated"); !user) return user.error();
  return CommandError(kHandoffText);
}

Reply keyboard_picture_in_picture_status(const CommandCall&) {
  return records::JsonText{R"({"supported":false,"preferred":false,"possible":false,"active":false,"live":false})"};
}

Reply consume_keyboard_reactivation_intent(const CommandCall&) { return records::JsonText::null(); }

}  // namespace

void register_keyboard_background_commands(CommandRegistry& registry) {
  registry.add("activate_keyboard_session", activate_keyboard_session);
  registry.add("keyboard_session_status", keyboard_session_status);
  registry.add("shutdown_keyboard_session", shutdown_keyboard_session);
  registry.add("start_keyboard_picture_in_picture", start_keyboard_picture_in_picture);
  registry.add("stop_keyboard_picture_in_picture", stop_keyboard_picture_in_picture);
  registry.add("keyboard_picture_in_picture_status", keyboard_picture_in_picture_status);
  registry.add("complete_keyboard_foreground_dictation", complete_keyboard_foreground_dictation);
  registry.add("consume_keyboard_reactivation_intent", consume_keyboard_reactivation_intent);
}

}  // namespace orlix::commands
