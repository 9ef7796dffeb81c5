// The dictation commands that need no recording: formatting and pasting a text already transcribed. It waits
// on the display, the formatter and the paste, so it runs on the blocking pool.
#include "commands/all.h"
#include "commands/args.h"
#include "commands/blocking_command.h"
#include "dictation/format_and_paste.h"
#include "orlix/json/convert.h"

namespace orlix::commands {
namespace {

Reply dictation_format_and_paste(const CommandCall& call) {
  auto text = require_string(call, "text");
  if (!text) return text.error();
  auto delivered = dictation::format_and_paste_dictation(call.app, *text);
  if (!delivered) return delivered.error();
  return JsonText{json::to_text(*delivered)};
}

}  // namespace

void register_dictation_commands(CommandRegistry& registry) {
  // dictation_format_and_paste {text} -> {text, pasted}; formats (raw after 8-35 s), pastes, else the clipboard.
  registry.add("dictation_format_and_paste", on_blocking_pool<dictation_format_and_paste>);
}

}  // namespace orlix::commands
