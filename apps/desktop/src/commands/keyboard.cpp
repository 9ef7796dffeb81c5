// The keyboard commands of the desktop input: paste into the focused application, the clipboard's text, the
// input-event permission, the focused application and the context snapshot. Every one waits on the display
// (and the paste on its short delays), so each runs on the blocking pool.
#include <string>

#include "commands/all.h"
#include "commands/args.h"
#include "commands/blocking_command.h"
#include "keyboard/clipboard_text.h"
#include "keyboard/context_snapshot.h"
#include "keyboard/frontmost_app.h"
#include "keyboard/paste_transcription.h"
#include "orlix/json/convert.h"

namespace orlix::commands {
namespace {

Reply paste_transcription(const CommandCall& call) {
  auto text = require_string(call, "text");
  if (!text) return text.error();
  if (auto pasted = keyboard::paste_transcription(call.app, *text); !pasted) return pasted.error();
  return JsonText::null();
}

Reply get_clipboard_text(const CommandCall& call) {
  auto text = keyboard::read_clipboard_text(call.app.platform.desktop_input);
  if (!text) return text.error();
  return JsonText{json::to_text(*text)};
}

// There is nothing to ask for on Linux: the answer is whether the display accepts synthetic key events.
Reply check_accessibility_permission(const CommandCall& call) {
  return JsonText::of(call.app.platform.permissions.can_post_input_events());
}

// Nothing to request either: the same answer.
Reply request_accessibility_permission(const CommandCall& call) { return check_accessibility_permission(call); }

Reply get_frontmost_app(const CommandCall& call) {
  return JsonText{json::to_text(keyboard::frontmost_app_info(call.app.platform.desktop_input))};
}

Reply get_context_snapshot(const CommandCall& call) {
  auto include_clipboard = require_bool(call, "includeClipboard");
  if (!include_clipboard) return include_clipboard.error();
  auto include_selection = require_bool(call, "includeSelection");
  if (!include_selection) return include_selection.error();
  auto snapshot = keyboard::context_snapshot(
      call.app, {.include_clipboard = *include_clipboard, .include_selection = *include_selection});
  if (!snapshot) return snapshot.error();
  return JsonText{json::to_text(*snapshot)};
}

}  // namespace

void register_keyboard_commands(CommandRegistry& registry) {
  // paste_transcription {text} -> null; pastes into the focused application, the clipboard back after 1 s.
  registry.add("paste_transcription", on_blocking_pool<paste_transcription>);
  // get_clipboard_text {} -> the clipboard's text; "Clipboard error: {}" / "Failed to get clipboard: {}".
  registry.add("get_clipboard_text", on_blocking_pool<get_clipboard_text>);
  // check_accessibility_permission {} -> whether synthetic key events can be posted.
  registry.add("check_accessibility_permission", on_blocking_pool<check_accessibility_permission>);
  // request_accessibility_permission {} -> the same answer; Linux has no prompt to show.
  registry.add("request_accessibility_permission", on_blocking_pool<request_accessibility_permission>);
  // get_frontmost_app {} -> {name, bundleId}, null members when unknown; never an error.
  registry.add("get_frontmost_app", on_blocking_pool<get_frontmost_app>);
  // get_context_snapshot {includeClipboard, includeSelection} -> {frontmostApp, clipboardText, selectionText}.
  registry.add("get_context_snapshot", on_blocking_pool<get_context_snapshot>);
}

}  // namespace orlix::commands
