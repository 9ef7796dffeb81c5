/*
 * Checks the guard that decides whether a formatted keyboard text strays too far from its input,
 * and the counter of list-like lines. Table rows pair an input with a formatter result and the
 * answer expected; a second test switches the guard off through a rule and through the
 * custom-instructions flag, and a third drives the line counter alone. The tests share no state,
 * so their order is free.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orlix/ai/fidelity_guard.h"

namespace orlix::ai {
namespace {

std::string repeat(std::string_view unit, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += unit;
  return out;
}

KeyboardFormatResult formatted(KeyboardContentType type, std::string text) {
  return KeyboardFormatResult{.content_type = type, .formatted_text = std::move(text), .confidence = 0.9f};
}

// Length is judged as output characters over input characters, with a limit per content type: for
// a Note 62 of 80 (0.775) fires and 63 of 80 (0.7875) passes. The eighty "é" take 160 bytes in
// UTF-8, so 70 measured against bytes would fire, while 70 of 80 characters passes. The
// three-bullet output has 98 characters against 80, so its length cannot be what makes it fire.
TEST(FidelityGuard, FiresOnShortenedNotesAndOtherTexts) {
  struct Case {
    const char* name;
    std::string input;
    KeyboardFormatResult result;
    bool expect;
  };
  // 83 characters raw, 80 once trimmed. The output paired with it goes from 64 to 62, and 64 of 80
  // would pass.
  const std::string padded_80 = "  " + std::string(80, 'a') + "\n";
  const Case cases[] = {
      {"input_of_79_is_never_checked", std::string(79, 'a'), formatted(KeyboardContentType::Note, "a"), false},
      {"note_62_of_80_fires", std::string(80, 'a'), formatted(KeyboardContentType::Note, std::string(62, 'b')), true},
      {"note_63_of_80_passes", std::string(80, 'a'), formatted(KeyboardContentType::Note, std::string(63, 'b')), false},
      {"counts_after_trimming", padded_80, formatted(KeyboardContentType::Note, " " + std::string(62, 'b') + " "), true},
      {"other_82_of_100_fires", std::string(100, 'a'), formatted(KeyboardContentType::Other, std::string(82, 'b')), true},
      {"other_83_of_100_passes", std::string(100, 'a'), formatted(KeyboardContentType::Other, std::string(83, 'b')), false},
      {"counts_characters_not_bytes", repeat("\u00E9", 80), formatted(KeyboardContentType::Note, std::string(70, 'b')), false},
      {"empty_output_passes", std::string(100, 'a'), formatted(KeyboardContentType::Note, "  "), false},
      {"email_never_fires", std::string(100, 'a'), formatted(KeyboardContentType::Email, "b"), false},
      {"sms_never_fires", std::string(100, 'a'), formatted(KeyboardContentType::Sms, "b"), false},
      {"code_never_fires", std::string(100, 'a'), formatted(KeyboardContentType::Code, "b"), false},
      {"command_never_fires", std::string(100, 'a'), formatted(KeyboardContentType::Command, "b"), false},
      {"three_invented_bullets_fire", std::string(80, 'a'),
       formatted(KeyboardContentType::Note, "- " + std::string(30, 'a') + "\n- " + std::string(30, 'a') + "\n- " +
                                                std::string(30, 'a')),
       true},
      {"two_bullets_pass", std::string(80, 'a'),
       formatted(KeyboardContentType::Note, "- " + std::string(45, 'a') + "\n- " + std::string(45, 'a')), false},
      {"bullets_already_dictated_pass", "- " + std::string(80, 'a'),
       formatted(KeyboardContentType::Note, "- " + std::string(30, 'a') + "\n- " + std::string(30, 'a') + "\n- " +
                                                std::string(30, 'a')),
       false},
  };
  const std::vector<std::string> no_rules;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(processor::should_enforce_fidelity_fallback(c.input, c.result, no_rules, false), c.expect);
  }
}

TEST(FidelityGuard, CustomInstructionsAndProfessionalToneSwitchItOff) {
  const auto shortened = formatted(KeyboardContentType::Note, "b");
  const std::string input(100, 'a');
  const std::vector<std::string> tone = {"fix_grammar", "professional_tone"};
  const std::vector<std::string> grammar = {"fix_grammar"};
  // The same shortened text has to fire with neither switch on, or the two false results below
  // would prove nothing.
  EXPECT_TRUE(processor::should_enforce_fidelity_fallback(input, shortened, grammar, false));
  EXPECT_FALSE(processor::should_enforce_fidelity_fallback(input, shortened, grammar, true));
  EXPECT_FALSE(processor::should_enforce_fidelity_fallback(input, shortened, tone, false));
}

// A marker counts after leading blanks, a no-break space included. A bare dash is enough, but a
// number needs its mark and then a blank: "1. " counts, "1." and "1)x" do not. In the last row "-
// a", "- b" and "1. c" give 3, and the blank lines add nothing.
TEST(FidelityGuard, CountsListLikeLines) {
  struct Case {
    std::string_view text;
    std::size_t expect;
  };
  const Case cases[] = {
      {"2024: launch", 1},  {"2024 launch", 0}, {"-", 1},          {"  * item", 1},     {"\u2022 item", 1},
      {"1. ", 1},           {"1.", 0},          {"12", 0},         {"3) x", 1},         {"1)x", 0},
      {"\u00A0- x", 1},     {"a - b", 0},       {"", 0},           {"- a\r\n- b\n\n   \n1. c\n", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(processor::count_list_like_lines(c.text), c.expect);
  }
}

}  // namespace
}  // namespace orlix::ai
