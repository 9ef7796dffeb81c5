// Which kind of text a dictation goes into, guessed from the focused application: a prompt to an AI assistant,
// a chat message, an e-mail, or a note or editor. Words and the public web hosts of well-known services are
// sought as plain substrings of the application name, identifier, window title and page address, ASCII letters
// folded, nothing trimmed. Pure and cheap; safe on any thread.
//   target_channel_hint({.app_name = "Slack", ...}) -> "chat_message"
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/cursor_context.h"

namespace orlix::dictation {

inline constexpr std::string_view kLlmPromptHint = "llm_prompt";
inline constexpr std::string_view kChatMessageHint = "chat_message";
inline constexpr std::string_view kEmailDraftHint = "email_draft";
inline constexpr std::string_view kNoteOrEditorHint = "note_or_editor";

// A code editor's agent first ("cursor" in the name or identifier and "chat", "composer", "agent" or "ask" in
// the title: llm_prompt), then the first group of assistants, chats, mail and notes with an entry anywhere in
// "name identifier title address"; none when nothing matches.
std::optional<std::string> target_channel_hint(const app::CursorContext& context);

}  // namespace orlix::dictation
