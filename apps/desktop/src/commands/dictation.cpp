// The dictation commands: starting, stopping (with the delivery of its text), toggling and cancelling a
// dictation, its current operation and recording mode, and formatting and pasting a text already transcribed. Those that wait on the audio thread, the display, the formatter or the
// paste run on the blocking pool.
#include "commands/all.h"
#include "commands/args.h"
#include "commands/blocking_command.h"
#include "commands/room_reply.h"
#include "dictation/dictation_cancel.h"
#include "dictation/dictation_start.h"
#include "dictation/dictation_stop.h"
#include "dictation/dictation_toggle.h"
#include "dictation/format_and_paste.h"
#include "dictation/recording_mode.h"
#include "records/json_text.h"

namespace orlix::commands {
namespace {

// The dictation's control commands act in the order their calls arrive: each takes its place in their lane
// as it is dispatched (app/dictation_lane.h), and its body, on the blocking pool, acts in its turn.
app::DictationLanePlace join_dictation_lane(app::AppHandle& app) { return app.state->capture().join_dictation_lane(); }

template <Reply (*Body)(const CommandCall&, app::DictationLanePlace)>
void in_lane(PendingCall call, app::DictationLanePlace& place) {
  call.app().runtime.run_blocking([call, &place] { call.answer(Body(call.call(), std::move(place))); });
}

Reply start_dictation(const CommandCall& call, app::DictationLanePlace place) {
  return null_reply_of(dictation::start_dictation(call.app, std::move(place)));
}

// "formatWithAi" and "paste": absent or null counts as true.
Outcome<bool> flag_or_true(const CommandCall& call, std::string_view key) {
  auto flag = optional_arg<bool>(call, key);
  if (!flag) return flag.error();
  return flag->value_or(true);
}

Reply stop_dictation_and_paste(const CommandCall& call, app::DictationLanePlace place) {
  auto format_with_ai = flag_or_true(call, "formatWithAi");
  if (!format_with_ai) return format_with_ai.error();
  auto paste = flag_or_true(call, "paste");
  if (!paste) return paste.error();
  return reply_of(dictation::stop_dictation_and_paste(
      call.app, {.format_with_ai = *format_with_ai, .paste = *paste, .stop = call.stop}, std::move(place)));
}

Reply toggle_dictation(const CommandCall& call, app::DictationLanePlace place) {
  auto format_with_ai = flag_or_true(call, "formatWithAi");
  if (!format_with_ai) return format_with_ai.error();
  auto toggled = dictation::toggle_dictation(call.app, *format_with_ai, std::move(place), call.stop);
  if (!toggled) return room_error(toggled.error());
  return records::JsonText{dictation::toggle_dictation_json(*toggled)};
}

Reply cancel_dictation(const CommandCall& call, app::DictationLanePlace place) {
  return null_reply_of(dictation::cancel_dictation(call.app, std::move(place)));
}

Reply get_dictation_lifecycle(const CommandCall& call) {
  auto snapshot = call.app.state->capture().current_dictation_lifecycle();
  if (!snapshot) return records::JsonText::null();
  return records::JsonText{snapshot->to_json()};
}

Reply get_recording_mode(const CommandCall& call) {
  const auto& state = *call.app.state;
  const auto snapshot = state.capture().recording_mode_snapshot();
  return records::JsonText{dictation::recording_mode_json(snapshot, state.clock().now())};
}

Reply dictation_format_and_paste(const CommandCall& call) {
  auto text = require_string(call, "text");
  if (!text) return text.error();
  return reply_of(dictation::format_and_paste_dictation(call.app, *text));
}

}  // namespace

void register_dictation_commands(CommandRegistry& registry) {
  // start_dictation {} -> null once the microphone runs; live transcription comes up in the background.
  registry.add("start_dictation", in_lane<start_dictation>, join_dictation_lane);
  // stop_dictation_and_paste {formatWithAi?, paste?} -> {text, durationMs, autoStopped, pastedTo}; the text is
  // formatted (raw after 8-35 s), pasted or put on the clipboard, kept in the history and as a note.
  registry.add("stop_dictation_and_paste", in_lane<stop_dictation_and_paste>, join_dictation_lane);
  // toggle_dictation {formatWithAi?} -> {action:"started"} or {action:"stopped", text, pasted_to}.
  registry.add("toggle_dictation", in_lane<toggle_dictation>, join_dictation_lane);
  // cancel_dictation {} -> null; the audio is thrown away and the live sessions aborted.
  registry.add("cancel_dictation", in_lane<cancel_dictation>, join_dictation_lane);
  // get_dictation_lifecycle {} -> the running dictation's operation, else the latest one, else null.
  registry.add("get_dictation_lifecycle", get_dictation_lifecycle);
  // get_recording_mode {} -> the dictation or meeting recording now, with its start and duration, else null.
  registry.add("get_recording_mode", get_recording_mode);
  // dictation_format_and_paste {text} -> {text, pasted}; formats (raw after 8-35 s), pastes, else the clipboard.
  registry.add("dictation_format_and_paste", on_blocking_pool<dictation_format_and_paste>);
}

}  // namespace orlix::commands
