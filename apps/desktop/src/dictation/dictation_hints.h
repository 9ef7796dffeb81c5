// What the formatter is told about a dictation beyond its preset: the mode a caller asks for, the backend's
// output mode, what the transcript itself reads as (a workout log, a shopping list, a task list) and the merged
// target hint. Keyword tests are plain substring tests on a copy with ASCII letters lower-cased. Pure.
//   merge_context_target_hint("chat_message", transcript_intent_hint("buy milk")) -> "chat_message|shopping_list"
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/cursor_context.h"

namespace orlix::dictation {

// "sms" for "sms", "text" and "message"; "email" for "email" and "mail" (trimmed, ASCII case ignored); none
// for anything else, blank or missing.
std::optional<std::string> normalize_requested_dictation_mode(std::optional<std::string_view> mode);

// The forced mode as given, else the preset's mode, else the context's channel: email_draft "email",
// chat_message "sms", llm_prompt and note_or_editor "note"; none without a context or a channel.
std::optional<std::string> resolve_cloud_dictation_mode(const std::optional<std::string>& forced_mode,
                                                        const std::optional<std::string>& preset_mode,
                                                        const std::optional<app::CursorContext>& context);

// "workout_log", "shopping_list" or "task_list", the first that the transcript reads as; none otherwise.
std::optional<std::string> transcript_intent_hint(std::string_view transcript);

// Equal in ASCII case: the context hint; both: "context|intent"; one: that one; neither: none.
std::optional<std::string> merge_context_target_hint(const std::optional<std::string>& context_hint,
                                                     const std::optional<std::string>& intent_hint);

}  // namespace orlix::dictation
