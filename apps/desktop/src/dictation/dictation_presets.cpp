#include "dictation/dictation_presets.h"

#include <array>
#include <initializer_list>

#include "orlix/core/ascii_case.h"
#include "orlix/core/white_space.h"

namespace orlix::dictation {
namespace {

struct PresetRules {
  std::string_view preset;
  std::initializer_list<std::string_view> rules;
};

const std::array<PresetRules, 7> kPresetRules{{
    {"raw", {}},
    {"code", {kRemoveFillersRule}},
    {"casual", {kRemoveFillersRule, kSmartPunctuationRule}},
    {"structured", {kFixGrammarRule, kSmartPunctuationRule, kRemoveFillersRule}},
    {"llm_prompt", {kFixGrammarRule, kSmartPunctuationRule, kRemoveFillersRule}},
    {"email", {kFixGrammarRule, kSmartPunctuationRule, kRemoveFillersRule, kProfessionalToneRule}},
    {"professional", {kFixGrammarRule, kSmartPunctuationRule, kRemoveFillersRule, kProfessionalToneRule}},
}};

struct PresetInstruction {
  std::string_view preset;
  std::string_view instruction;
};

const std::array<PresetInstruction, 4> kPresetInstructions{{
    {"code",
     "Preserve filenames, CLI flags, code tokens, casing, and indentation-sensitive fragments exactly. Do not "
     "paraphrase commands."},
    {"email",
     "Format as a ready-to-send email. Keep it concise, clear, and action-oriented. Use short paragraphs. If a "
     "next step or expected outcome is present, make it explicit."},
    {"structured",
     "Write a clean structured note. Use a short intro sentence only when it helps. When the transcript clearly "
     "contains situation, requested work, and expected outcome, prefer sections `Context`, `Action`, and "
     "`Expected result`. Use bullet points only for real lists, tasks, or options."},
    {"llm_prompt",
     "Rewrite as a strong LLM prompt. Put the objective first, then the relevant context, then constraints, then "
     "the expected output. Use bullets only when they improve scanning. Keep it direct and complete."},
}};

std::string folded(std::string_view text) { return text::to_ascii_lowercase(text::trim_white_space(text)); }

bool is_one_of(std::string_view word, std::initializer_list<std::string_view> words) {
  for (const auto candidate : words) {
    if (word == candidate) return true;
  }
  return false;
}

}  // namespace

std::string normalize_preset(std::optional<std::string_view> name) {
  if (!name) return std::string(kAutoPreset);
  std::string preset = folded(*name);
  if (is_one_of(preset, {"raw", "auto", "code", "email", "casual", "structured", "llm_prompt", "professional"})) {
    return preset;
  }
  return std::string(kAutoPreset);
}

std::vector<std::string> resolve_preset_rules(std::string_view preset, std::span<const std::string> global_rules) {
  for (const auto& entry : kPresetRules) {
    if (entry.preset == preset) return {entry.rules.begin(), entry.rules.end()};
  }
  return {global_rules.begin(), global_rules.end()};
}

std::optional<std::string> merge_custom_rules(std::optional<std::string_view> base,
                                              std::optional<std::string_view> custom) {
  const auto base_text = base ? text::trim_white_space(*base) : std::string_view();
  const auto custom_text = custom ? text::trim_white_space(*custom) : std::string_view();
  if (!base_text.empty() && !custom_text.empty()) {
    return std::string(base_text) + "\n\n" + std::string(custom_text);
  }
  if (!base_text.empty()) return std::string(base_text);
  if (!custom_text.empty()) return std::string(custom_text);
  return std::nullopt;
}

bool parse_bool_setting(std::optional<std::string_view> value, bool default_value) {
  if (!value) return default_value;
  const std::string word = folded(*value);
  if (is_one_of(word, {"1", "on", "yes", "true"})) return true;
  if (is_one_of(word, {"0", "no", "off", "false"})) return false;
  return default_value;
}

std::optional<std::string_view> preset_instruction(std::string_view preset) {
  for (const auto& entry : kPresetInstructions) {
    if (entry.preset == preset) return entry.instruction;
  }
  return std::nullopt;
}

std::optional<std::string> resolve_preset_mode_override(std::string_view preset) {
  if (preset == "email") return "email";
  if (preset == "structured") return "note";
  return std::nullopt;
}

bool is_workout_tag_name(std::string_view name) {
  return is_one_of(folded(name), {"gym", "exercise", "training", "workout", "fitness"});
}

}  // namespace orlix::dictation
