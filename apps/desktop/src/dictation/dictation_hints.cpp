/*
 * Reduces free text, the captured context and the transcript to the few fixed words that the
 * formatter passes on. The functions keep no state, and each applies its tests in order of
 * precedence, so the first match wins. The mode and the target hint are resolved separately,
 * though both may start from the same channel of the context.
 */
#include "dictation/dictation_hints.h"

#include "dictation/substring_match.h"
#include "dictation/target_channel.h"
#include "enrichment/heuristic_extraction.h"
#include "orlix/core/ascii_case.h"
#include "orlix/core/white_space.h"

namespace orlix::dictation {

std::optional<std::string> normalize_requested_dictation_mode(std::optional<std::string_view> mode) {
  if (!mode) return std::nullopt;
  // Trimming and lower-casing come first, so " Mail " is read as "mail" and gives "email".
  const std::string word = text::to_ascii_lowercase(text::trim_white_space(*mode));
  if (word == "sms" || word == "text" || word == "message") return "sms";
  if (word == "email" || word == "mail") return "email";
  return std::nullopt;
}

std::optional<std::string> resolve_cloud_dictation_mode(const std::optional<std::string>& forced_mode,
                                                        const std::optional<std::string>& preset_mode,
                                                        const std::optional<app::CursorContext>& context) {
  if (forced_mode) return forced_mode;
  if (preset_mode) return preset_mode;
  if (!context) return std::nullopt;
  const auto hint = target_channel_hint(*context);
  if (!hint) return std::nullopt;
  if (*hint == kEmailDraftHint) return "email";
  if (*hint == kChatMessageHint) return "sms";
  return "note";  // llm_prompt and note_or_editor
}

std::optional<std::string> transcript_intent_hint(std::string_view transcript) {
  if (enrichment::looks_like_workout_log(transcript)) return "workout_log";
  const std::string lowered = text::to_ascii_lowercase(transcript);
  if (contains_any(lowered, {"shopping", "grocery", "groceries", "liste de courses", "courses", "acheter", "buy"})) {
    return "shopping_list";
  }
  if (contains_any(lowered, {"todo", "to-do", "task", "tasks", "tache", "t\u00e2che", "a faire", "\u00e0 faire",
                             "need to", "must", "do "})) {
    return "task_list";
  }
  return std::nullopt;
}

std::optional<std::string> merge_context_target_hint(const std::optional<std::string>& context_hint,
                                                     const std::optional<std::string>& intent_hint) {
  if (context_hint && intent_hint) {
    // Avoids a doubled hint such as "note|note"; the spelling of the context hint is kept.
    if (text::equals_ignoring_ascii_case(*context_hint, *intent_hint)) return context_hint;
    return *context_hint + "|" + *intent_hint;
  }
  if (context_hint) return context_hint;
  return intent_hint;
}

}  // namespace orlix::dictation
