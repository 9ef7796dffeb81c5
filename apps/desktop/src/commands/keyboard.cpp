// The keyboard commands of the desktop input: paste into the focused application, the clipboard's text, the
// input-event permission, the focused application, the context snapshot, and formatting a text for the
// focused application, and the dictation history. Every one waits on the display, the model or the database
// (and the paste on its short delays), so each runs on the blocking pool.
#include <cstdint>
#include <string>
#include <vector>

#include "commands/all.h"
#include "commands/args.h"
#include "commands/blocking_command.h"
#include "commands/room_reply.h"
#include "keyboard/ask_mode_transform.h"
#include "keyboard/clipboard_text.h"
#include "keyboard/context_snapshot.h"
#include "keyboard/dictation_history_commands.h"
#include "keyboard/frontmost_app.h"
#include "keyboard/keyboard_text_format.h"
#include "keyboard/paste_transcription.h"
#include "orlix/json/convert.h"

namespace orlix::commands {
namespace {

Reply paste_transcription(const CommandCall& call) {
  auto text = require_string(call, "text");
  if (!text) return text.error();
  return null_reply_of(keyboard::paste_transcription(call.app, *text));
}

Reply get_clipboard_text(const CommandCall& call) {
  auto text = keyboard::read_clipboard_text(call.app.platform.desktop_input);
  if (!text) return room_error(text.error());
  return records::JsonText{json::to_text(*text)};
}

// There is nothing to ask for on Linux: the answer is whether the display accepts synthetic key events.
Reply check_accessibility_permission(const CommandCall& call) {
  return records::JsonText::of(call.app.platform.permissions.can_post_input_events());
}

// Nothing to request either: the same answer.
Reply request_accessibility_permission(const CommandCall& call) { return check_accessibility_permission(call); }

Reply get_frontmost_app(const CommandCall& call) {
  return records::JsonText{json::to_text(keyboard::frontmost_app_info(call.app.platform.desktop_input))};
}

Reply get_context_snapshot(const CommandCall& call) {
  auto include_clipboard = require_bool(call, "includeClipboard");
  if (!include_clipboard) return include_clipboard.error();
  auto include_selection = require_bool(call, "includeSelection");
  if (!include_selection) return include_selection.error();
  auto snapshot = keyboard::context_snapshot(
      call.app, {.include_clipboard = *include_clipboard, .include_selection = *include_selection});
  if (!snapshot) return room_error(snapshot.error());
  return records::JsonText{json::to_text(*snapshot)};
}

Outcome<keyboard::KeyboardFormatArgs> read_format_args(const CommandCall& call) {
  auto text = require_string(call, "text");
  if (!text) return text.error();
  auto polish = optional_arg<bool>(call, "polish");
  if (!polish) return polish.error();
  auto rules = optional_arg<std::vector<std::string>>(call, "rules");
  if (!rules) return rules.error();
  auto tone = optional_arg<std::string>(call, "tone");
  if (!tone) return tone.error();
  auto custom_rules = optional_arg<std::string>(call, "customRules");
  if (!custom_rules) return custom_rules.error();
  auto context = optional_arg<keyboard::KeyboardContextInput>(call, "context");
  if (!context) return context.error();
  return keyboard::KeyboardFormatArgs{.text = std::move(*text),
                                      .polish = polish->value_or(false),
                                      .rules = std::move(rules)->value_or(std::vector<std::string>{}),
                                      .tone = std::move(*tone),
                                      .custom_rules = std::move(*custom_rules),
                                      .context = std::move(*context)};
}

Reply format_keyboard_text(const CommandCall& call) {
  auto args = read_format_args(call);
  if (!args) return args.error();
  auto result = keyboard::format_keyboard_text(call.app, *args);
  if (!result) return room_error(result.error());
  return records::JsonText{json::to_text(*result)};
}

Reply format_and_paste(const CommandCall& call) {
  auto args = read_format_args(call);
  if (!args) return args.error();
  auto result = keyboard::format_and_paste(call.app, *args);
  if (!result) return room_error(result.error());
  return records::JsonText{json::to_text(*result)};
}

// The instruction is read, as the front end sends one, though no transform uses it in this build.
Reply ask_mode_transform(const CommandCall& call) {
  auto instruction = require_string(call, "instruction");
  if (!instruction) return instruction.error();
  return null_reply_of(keyboard::ask_mode_transform(call.app));
}

Reply save_dictation(const CommandCall& call) {
  auto raw_text = require_string(call, "rawText");
  if (!raw_text) return raw_text.error();
  auto formatted_text = require_string(call, "formattedText");
  if (!formatted_text) return formatted_text.error();
  auto content_type = require_string(call, "contentType");
  if (!content_type) return content_type.error();
  auto confidence = require_arg<float>(call, "confidence");
  if (!confidence) return confidence.error();
  auto recipient = optional_arg<std::string>(call, "recipient");
  if (!recipient) return recipient.error();
  auto subject = optional_arg<std::string>(call, "subject");
  if (!subject) return subject.error();
  auto language = optional_arg<std::string>(call, "language");
  if (!language) return language.error();
  auto rules_applied = optional_arg<std::vector<std::string>>(call, "rulesApplied");
  if (!rules_applied) return rules_applied.error();
  return reply_of(keyboard::save_dictation(call.app, {.raw_text = std::move(*raw_text),
                                                      .formatted_text = std::move(*formatted_text),
                                                      .content_type = std::move(*content_type),
                                                      .confidence = *confidence,
                                                      .recipient = std::move(*recipient),
                                                      .subject = std::move(*subject),
                                                      .language = std::move(*language),
                                                      .rules_applied = std::move(*rules_applied)}));
}

Reply list_dictations(const CommandCall& call) {
  auto limit = optional_arg<std::uint64_t>(call, "limit");
  if (!limit) return limit.error();
  auto offset = optional_arg<std::uint64_t>(call, "offset");
  if (!offset) return offset.error();
  auto query = optional_arg<std::string>(call, "query");
  if (!query) return query.error();
  return reply_of(keyboard::list_dictations(
      *call.app.state, {.limit = *limit, .offset = *offset, .query = std::move(*query)}));
}

Reply clear_old_dictations(const CommandCall& call) {
  auto days = require_arg<std::int64_t>(call, "days");
  if (!days) return days.error();
  return reply_of(keyboard::clear_old_dictations(*call.app.state, *days));
}

Reply delete_dictation(const CommandCall& call) {
  auto id = require_arg<std::int64_t>(call, "id");
  if (!id) return id.error();
  return reply_of(keyboard::delete_dictation(*call.app.state, *id));
}

Reply list_dictation_apps(const CommandCall& call) {
  auto limit = optional_arg<std::uint64_t>(call, "limit");
  if (!limit) return limit.error();
  return reply_of(keyboard::list_dictation_apps(*call.app.state, *limit));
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
  // format_keyboard_text {text, polish?, rules?, tone?, customRules?, context?} -> {contentType, formattedText, ...}.
  registry.add("format_keyboard_text", on_blocking_pool<format_keyboard_text>);
  // format_and_paste {same} -> the result of the text that was pasted; the paste's error otherwise.
  registry.add("format_and_paste", on_blocking_pool<format_and_paste>);
  // ask_mode_transform {instruction} -> always an error: no selection, or "GEMINI_API_KEY not configured".
  registry.add("ask_mode_transform", on_blocking_pool<ask_mode_transform>);
  // save_dictation {rawText, formattedText, contentType, confidence, recipient?, subject?, language?,
  // rulesApplied?} -> DictationEntry; the same dictation again within 90 s gives the earlier row.
  registry.add("save_dictation", on_blocking_pool<save_dictation>);
  // list_dictations {limit? = 20, offset? = 0, query?} -> [DictationEntry], the owner's, newest first.
  registry.add("list_dictations", on_blocking_pool<list_dictations>);
  // clear_old_dictations {days} -> how many of the owner's rows older than `days` days were deleted.
  registry.add("clear_old_dictations", on_blocking_pool<clear_old_dictations>);
  // delete_dictation {id} -> whether the owner had that row.
  registry.add("delete_dictation", on_blocking_pool<delete_dictation>);
  // list_dictation_apps {limit? = 200} -> [{name, bundleId, count}], most dictated into first.
  registry.add("list_dictation_apps", on_blocking_pool<list_dictation_apps>);
}

}  // namespace orlix::commands
