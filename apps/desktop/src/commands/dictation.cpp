// The dictation commands: the current dictation operation, and formatting and pasting a text already
// transcribed (which waits on the display, the formatter and the paste, so it runs on the blocking pool).
#include "commands/all.h"
#include "commands/args.h"
#include "commands/blocking_command.h"
#include "dictation/format_and_paste.h"
#include "orlix/json/convert.h"

namespace orlix::commands {
namespace {

Reply get_dictation_lifecycle(const CommandCall& call) {
  auto snapshot = call.app.state->capture().current_dictation_lifecycle();
  if (!snapshot) return JsonText::null();
  return JsonText{snapshot->to_json()};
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
  // get_dictation_lifecycle {} -> the running dictation's operation, else the latest one, else null.
  registry.add("get_dictation_lifecycle", get_dictation_lifecycle);
  // dictation_format_and_paste {text} -> {text, pasted}; formats (raw after 8-35 s), pastes, else the clipboard.
  registry.add("dictation_format_and_paste", on_blocking_pool<dictation_format_and_paste>);
}

}  // namespace orlix::commands
