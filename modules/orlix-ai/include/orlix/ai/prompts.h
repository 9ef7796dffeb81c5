// The prompts and reply schemas of the language-model calls that enrich notes and format dictation, and the
// functions that fill them in.
//   std::string p = prompts::format_extract_at_date(transcript, today);   // with EXTRACT_RESPONSE_SCHEMA
// The long constant texts are compiled in from modules/orlix-ai/prompts/. Pure functions; safe on any thread.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "orlix/core/timestamp.h"
#include "orlix/json/value.h"

namespace orlix::ai::prompts {

// The structured note-extraction prompt, with "{today_date}" (three times) and "{transcription}" (once, on
// the last line).
extern const std::string_view& EXTRACT_PROMPT;
// The JSON Schema of the extraction reply, as text; every object schema lists all its keys, in the same order,
// in "propertyOrdering" and "required".
extern const std::string_view& EXTRACT_RESPONSE_SCHEMA;

// EXTRACT_PROMPT with the transcript in place, then the date ("%Y-%m-%d") in place of every "{today_date}",
// the transcript's own included.
std::string format_extract_at_date(std::string_view transcript, time::Date date);

// The dictation-formatting prompt. Filled in this order, each on the text so far: the context trimmed (empty
// when absent); the destination ("email" for exactly "email", "sms" for exactly "sms" or "message", else
// "auto"); the rule text trimmed or "none"; the tone trimmed or "keep original tone"; the custom instructions
// trimmed or "none"; the transcription trimmed, as a JSON string literal.
std::string format_keyboard_with_context_and_cleanup(std::string_view transcription,
                                                     const std::optional<std::string>& context,
                                                     const std::optional<std::string>& forced_destination,
                                                     const std::optional<std::string>& rule_text,
                                                     const std::optional<std::string>& tone,
                                                     const std::optional<std::string>& custom_instructions);

// The cleanup-only prompt of the fidelity fallback: the text, the rule text and the tone as given, the custom
// instructions trimmed or "none" when absent or blank.
std::string format_cleanup_rules(std::string_view text, std::string_view rule_text, std::string_view tone,
                                 const std::optional<std::string>& custom_instructions);

// The reply schema of the formatting call (content_type, formatted_text, confidence, metadata).
json::Value keyboard_format_json_schema();

// The list-operation prompt with "{list_names}" (the names joined by ", ", "none" when there are none), then
// "{default_list}", then "{transcription}" filled in, each unchanged.
std::string format_list_operations(std::string_view transcript, std::span<const std::string> list_names,
                                   std::string_view default_list);

// The project-operation prompt with "{transcription}", then "{existing_projects}" (the names as one JSON array
// of strings, no spaces: ["Marketing Q4","App Mobile"], [] when none), then "{today_date}" (`today`,
// "%Y-%m-%d") filled in, each on the text so far: placeholders inside the transcript are filled too.
std::string format_project_operations(std::string_view transcript, std::span<const std::string> existing_projects,
                                      time::Date today);

// The selection-transform prompt, with "{selected_text}" (inside <SELECTED_TEXT> tags, marked untrusted) and
// then "{instruction}", so an instruction placeholder inside the selection is filled too.
extern const std::string_view& ASK_MODE_PROMPT;

// The polish pass of the keyboard formatting: a short editing brief with "{text}" alone on its last line.
extern const std::string_view& KEYBOARD_POLISH_PROMPT;
// KEYBOARD_POLISH_PROMPT with `text` in place of "{text}".
std::string format_keyboard_polish(std::string_view text);
// The reply schema of the selection transform: transformed_text (non-empty), confidence (0.0 to 1.0) and
// action_applied, all required, nothing else allowed.
json::Value ask_mode_json_schema();

// The post-meeting debrief prompt: the rules, the answer's JSON skeleton and "{transcription}" alone on the last
// line, with no line break after it.
inline constexpr std::string_view DEBRIEF_PROMPT =
    "You are processing a quick post-meeting debrief. Extract structured outcomes.\n"
    "\n"
    "## CRITICAL RULES\n"
    "1. **RESPOND IN THE SAME LANGUAGE AS THE INPUT**\n"
    "2. Return ONLY valid JSON, no markdown code blocks\n"
    "\n"
    "## Output Schema\n"
    "{\n"
    "  \"changes\": [\"string\"],\n"
    "  \"actions\": [{\"text\": \"string\", \"assignee\": \"string|null\", \"due_date\": \"YYYY-MM-DD|null\"}],\n"
    "  \"risks\": [\"string\"],\n"
    "  \"project_hint\": \"string|null\"\n"
    "}\n"
    "\n"
    "## Debrief Transcription\n"
    "{transcription}";

}  // namespace orlix::ai::prompts
