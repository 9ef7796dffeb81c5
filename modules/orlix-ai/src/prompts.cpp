/*
 * Fills the embedded prompt templates with the caller's text and builds the response schemas for
 * keyboard formatting and Ask Mode. A formatter chains `replace_placeholder` calls, one for each
 * placeholder, and feeds each result into the next. Some optional inputs are trimmed and replaced
 * by a default wording when blank, so that the template still reads well. Values whose edges must
 * stay clear to the model are written as JSON strings first. Nothing here sends a request or keeps
 * state between calls.
 */
#include "orlix/ai/prompts.h"

#include <nlohmann/json.hpp>

#include "embedded_prompts.h"
#include "orlix/core/white_space.h"
#include "orlix/json/writer.h"
#include "placeholder.h"

namespace orlix::ai::prompts {

// References, so that they are bound before any code runs, whatever the order files are initialised in.
const std::string_view& EXTRACT_PROMPT = embedded::extract_prompt;
// This is JSON text, not a parsed value: the extraction parses it before each request and ends the
// process if that fails, so an edit to it must stay valid JSON.
const std::string_view& EXTRACT_RESPONSE_SCHEMA = embedded::extract_response_schema;
// Used unfilled by `transform_selection`, which replaces `{selected_text}` and `{instruction}`
// itself.
const std::string_view& ASK_MODE_PROMPT = embedded::ask_mode_prompt;
const std::string_view& KEYBOARD_POLISH_PROMPT = embedded::keyboard_polish_prompt;

namespace {

// The names in braces must match those in `format_cleanup_rules`. `replace_placeholder` does not
// report a name it can't find, so one renamed only here would reach the model as literal text.
constexpr std::string_view kCleanupRulesPrompt =
    "You are a post-dictation editor. Apply ONLY the enabled rules.\n"
    "\n"
    "Enabled rules:\n"
    "{rules}\n"
    "\n"
    "Tone:\n"
    "{tone}\n"
    "\n"
    "Custom instructions:\n"
    "{custom}\n"
    "\n"
    "Rules:\n"
    "- fix_grammar: correct grammar, spelling, and capitalization errors.\n"
    "- smart_punctuation: add sentence boundaries and punctuation.\n"
    "- remove_fillers: remove filler words (um, uh, like, you know, euh, bah, genre) when they add no meaning.\n"
    "- professional_tone: rewrite to a professional tone without changing meaning.\n"
    "\n"
    "Constraints:\n"
    "1. Preserve intent, facts, names, and numbers exactly.\n"
    "2. Do not add new content or summaries.\n"
    "3. Keep structure and length similar (no major expansion).\n"
    "4. Do NOT output JSON or markdown.\n"
    "\n"
    "Text:\n"
    "{text}";

// The trimmed text, or `fallback` when it is absent or blank.
std::string trimmed_or(const std::optional<std::string>& text, std::string_view fallback) {
  // Returns its own string in each case, so the result does not depend on the life of the input. A
  // text of only spaces counts as blank and gives the fallback.
  if (!text) return std::string(fallback);
  const std::string_view trimmed = text::trim_white_space(*text);
  return std::string(trimmed.empty() ? fallback : trimmed);
}

// Matches exact, lower-case names: "message" becomes "sms", while "Email", an unknown name or an
// absent value becomes "auto".
std::string_view destination_name(const std::optional<std::string>& forced) {
  if (forced == "email") return "email";
  if (forced == "sms" || forced == "message") return "sms";
  return "auto";
}

}  // namespace

// Takes the date from the caller and reads no clock, so the same transcript and date give the same
// prompt.
std::string format_extract_at_date(std::string_view transcript, time::Date date) {
  const std::string with_transcript = replace_placeholder(EXTRACT_PROMPT, "{transcription}", transcript);
  return replace_placeholder(with_transcript, "{today_date}", time::format_date(date));
}

// The dictation goes in as a quoted JSON string; the other values go in as plain text, each with a
// default for when it is absent or blank.
std::string format_keyboard_with_context_and_cleanup(std::string_view transcription,
                                                     const std::optional<std::string>& context,
                                                     const std::optional<std::string>& forced_destination,
                                                     const std::optional<std::string>& rule_text,
                                                     const std::optional<std::string>& tone,
                                                     const std::optional<std::string>& custom_instructions) {
  std::string quoted;
  // Trims, then adds quotes and escapes, so a quote or line break in the dictation can't look like
  // its end: say "hi" becomes "say \"hi\"" in the prompt.
  json::write_string(quoted, text::trim_white_space(transcription));
  std::string text = replace_placeholder(embedded::keyboard_format_prompt, "{context}", trimmed_or(context, ""));
  text = replace_placeholder(text, "{forced_destination}", destination_name(forced_destination));
  text = replace_placeholder(text, "{cleanup_rules}", trimmed_or(rule_text, "none"));
  text = replace_placeholder(text, "{cleanup_tone}", trimmed_or(tone, "keep original tone"));
  text = replace_placeholder(text, "{cleanup_custom}", trimmed_or(custom_instructions, "none"));
  // The dictation is filled in last, so braces that it contains, such as a spoken or pasted
  // "{context}", are not taken for a placeholder by a later call.
  return replace_placeholder(text, "{transcription}", quoted);
}

// `rule_text` and `tone` go in as given, even when empty; only the custom instructions are trimmed
// and replaced by "none" when blank.
std::string format_cleanup_rules(std::string_view text, std::string_view rule_text, std::string_view tone,
                                 const std::optional<std::string>& custom_instructions) {
  std::string prompt = replace_placeholder(kCleanupRulesPrompt, "{text}", text);
  prompt = replace_placeholder(prompt, "{rules}", rule_text);
  prompt = replace_placeholder(prompt, "{tone}", tone);
  return replace_placeholder(prompt, "{custom}", trimmed_or(custom_instructions, "none"));
}

// Describes the reply for keyboard formatting. A property added here must also go into the
// `required` list beside it if the model has to send it, and with `additionalProperties` false a
// field not listed is not allowed.
json::Value keyboard_format_json_schema() {
  const auto nullable_string = [](std::string_view description) {
    // The inner list becomes a JSON array, since nlohmann builds an object only from a list whose
    // elements are all pairs that start with a string. The two types let a required field be
    // present and still be null, which is how the metadata says "not found".
    return json::Value{{"type", {"string", "null"}}, {"description", description}};
  };
  return json::Value{
      {"type", "object"},
      {"additionalProperties", false},
      {"required", {"content_type", "formatted_text", "confidence", "metadata"}},
      {"properties",
       {
           {"content_type",
            {{"type", "string"},
             {"enum", {"email", "sms", "note", "code", "command", "other"}},
             {"description",
              "Detected destination type for insertion. Honor requested mode when explicitly provided by context."}}},
           {"formatted_text",
            {{"type", "string"},
             {"minLength", 1},
             {"description",
              "Final insertion-ready text. Keep meaning and details, fix punctuation/grammar, and structure lists "
              "only when clarity improves."}}},
           {"confidence",
            {{"type", "number"},
             {"minimum", 0.0},
             {"maximum", 1.0},
             {"description", "Model confidence in content-type detection and formatting quality."}}},
           {"metadata",
            {{"type", "object"},
             {"additionalProperties", false},
             {"required", {"recipient", "subject", "language"}},
             {"description", "Optional structured hints extracted from the dictation."},
             {"properties",
              {
                  {"recipient", nullable_string("Recipient if clearly present (email or message), otherwise null.")},
                  {"subject", nullable_string("Email subject when relevant, otherwise null.")},
                  {"language", nullable_string("Detected output language code/name (for example: fr, en).")},
              }}}},
       }},
  };
}

// Joins the names with a comma and a space, so "groceries" and "work" become "groceries, work".
std::string format_list_operations(std::string_view transcript, std::span<const std::string> list_names,
                                   std::string_view default_list) {
  std::string names;
  for (std::size_t i = 0; i < list_names.size(); ++i) {
    if (i > 0) names += ", ";
    names += list_names[i];
  }
  // An empty list is spelled out, so the model does not see a blank where names should be.
  if (list_names.empty()) names = "none";
  std::string prompt = replace_placeholder(embedded::list_operations_prompt, "{list_names}", names);
  prompt = replace_placeholder(prompt, "{default_list}", default_list);
  // Comes last, so that braces in the transcript are not filled by the two calls above.
  return replace_placeholder(prompt, "{transcription}", transcript);
}

// Writes the project names as a JSON array, so a name with a comma or quote in it stays one item:
// two projects named "Atlas" and "Home, garden" give ["Atlas","Home, garden"], and no projects
// give [].
std::string format_project_operations(std::string_view transcript, std::span<const std::string> existing_projects,
                                      time::Date today) {
  std::string names = "[";
  for (std::size_t i = 0; i < existing_projects.size(); ++i) {
    if (i > 0) names += ',';
    json::write_string(names, existing_projects[i]);
  }
  names += ']';
  std::string prompt = replace_placeholder(embedded::project_operations_prompt, "{transcription}", transcript);
  prompt = replace_placeholder(prompt, "{existing_projects}", names);
  return replace_placeholder(prompt, "{today_date}", time::format_date(today));
}

// Requires all three fields and a transformed text of at least one character, so that an empty
// reply does not count as a valid replacement for the selection.
json::Value ask_mode_json_schema() {
  return json::Value{
      {"type", "object"},
      {"additionalProperties", false},
      {"required", {"transformed_text", "confidence", "action_applied"}},
      {"properties",
       {
           {"transformed_text", {{"type", "string"}, {"minLength", 1}}},
           {"confidence", {{"type", "number"}, {"minimum", 0.0}, {"maximum", 1.0}}},
           {"action_applied", {{"type", "string"}}},
       }},
  };
}

// The text goes in exactly as given, with no trimming or quoting.
std::string format_keyboard_polish(std::string_view text) {
  return replace_placeholder(KEYBOARD_POLISH_PROMPT, "{text}", text);
}

}  // namespace orlix::ai::prompts
