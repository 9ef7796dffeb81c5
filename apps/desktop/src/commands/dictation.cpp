// The dictation commands: starting and cancelling a dictation, its current operation, and formatting and
// pasting a text already transcribed. Those that wait on the audio thread, the display, the formatter or the
// paste run on the blocking pool.
#include "commands/all.h"
#include "commands/args.h"
#include "commands/blocking_command.h"
#include "dictation/dictation_cancel.h"
#include "dictation/dictation_start.h"
#include "dictation/format_and_paste.h"
#include "dictation/recording_mode.h"
#include "orlix/json/convert.h"
#include "records/reply_body.h"

namespace orlix::commands {
namespace {

Reply start_dictation(const CommandCall& call) { return null_reply_of(dictation::start_dictation(call.app)); }

Reply cancel_dictation(const CommandCall& call) { return null_reply_of(dictation::cancel_dictation(call.app)); }

Reply get_dictation_lifecycle(const CommandCall& call) {
  auto snapshot = call.app.state->capture().current_dictation_lifecycle();
  if (!snapshot) return JsonText::null();
  return JsonText{snapshot->to_json()};
}

Reply get_recording_mode(const CommandCall& call) {
  const auto& state = *call.app.state;
  const auto snapshot = state.capture().recording_mode_snapshot();
  return JsonText{dictation::recording_mode_json(snapshot, state.clock().now())};
}

Reply dictation_format_and_paste(const CommandCall& call) {
  auto text = require_string(call, "text");
  if (!text) return text.error();
  auto delivered = dictation::format_and_paste_dictation(call.app, *text);
  if (!delivered) return delivered.error();
  return JsonText{json::to_text(*delivered)};
}

}  // namespace

void register_dictation_commands(CommandRegistry& registry) {
  // start_dictation {} -> null once the microphone runs; live transcription comes up in the background.
  registry.add("start_dictation", on_blocking_pool<start_dictation>);
  // cancel_dictation {} -> null; the audio is thrown away and the live sessions aborted.
  registry.add("cancel_dictation", on_blocking_pool<cancel_dictation>);
  // get_dictation_lifecycle {} -> the running dictation's operation, else the latest one, else null.
  registry.add("get_dictation_lifecycle", get_dictation_lifecycle);
  // get_recording_mode {} -> the dictation or meeting recording now, with its start and duration, else null.
  registry.add("get_recording_mode", get_recording_mode);
  // dictation_format_and_paste {text} -> {text, pasted}; formats (raw after 8-35 s), pastes, else the clipboard.
  registry.add("dictation_format_and_paste", on_blocking_pool<dictation_format_and_paste>);
}

}  // namespace orlix::commands
