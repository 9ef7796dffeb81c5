// The dictation's presets and what each asks of the formatter: the cleanup rules it turns on, the instruction
// put in front of the user's own rules, and the backend mode it forces; with the small readers of the
// dictation settings. Trimming is Unicode white space, case folding ASCII only. Pure; safe on any thread.
//   const auto preset = normalize_preset(" Professional ");          // "professional"
//   const auto rules = resolve_preset_rules(preset, global_rules);    // a fresh list
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orlix::dictation {

inline constexpr std::string_view kAutoPreset = "auto";
inline constexpr std::string_view kFixGrammarRule = "fix_grammar";
inline constexpr std::string_view kRemoveFillersRule = "remove_fillers";
inline constexpr std::string_view kSmartPunctuationRule = "smart_punctuation";
inline constexpr std::string_view kProfessionalToneRule = "professional_tone";

// "raw", "auto", "code", "email", "casual", "structured", "llm_prompt" or "professional" after trimming and
// lower-casing; "default", nothing, blank and any other text give "auto".
std::string normalize_preset(std::optional<std::string_view> name);

// The rules of `preset` (compared exactly: pass a normalised name): none for "raw", a copy of `global_rules`
// for "auto" and every unknown name.
std::vector<std::string> resolve_preset_rules(std::string_view preset, std::span<const std::string> global_rules);

// Both trimmed; both non-empty: base, a blank line, custom; one: that one; neither: none.
std::optional<std::string> merge_custom_rules(std::optional<std::string_view> base,
                                              std::optional<std::string_view> custom);

// True for "1", "on", "yes", "true", false for "0", "no", "off", "false" (trimmed, ASCII case ignored);
// anything else, blank and missing included, is `default_value`.
bool parse_bool_setting(std::optional<std::string_view> value, bool default_value);

// The built-in instruction of "code", "email", "structured" and "llm_prompt"; none for the other presets.
std::optional<std::string_view> preset_instruction(std::string_view preset);

// "email" for the email preset, "note" for structured; none otherwise.
std::optional<std::string> resolve_preset_mode_override(std::string_view preset);

// True for "gym", "exercise", "training", "workout" and "fitness" (trimmed, ASCII case ignored): tags too
// generic to keep on a dictated workout.
bool is_workout_tag_name(std::string_view name);

}  // namespace orlix::dictation
