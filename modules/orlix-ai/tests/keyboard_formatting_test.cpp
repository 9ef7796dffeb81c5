// Dictation formatting on the AI processor against the fake Interactions API: the request, the raw-text
// fallback, the fidelity guard with its cleanup-only rewrite bounded at 700 ms of a manual clock, and the
// confidence cap of a stripped tags line.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "orlix/ai/testing/language_model_test_client.h"
#include "orlix/ai/filler_removal.h"
#include "orlix/ai/processor.h"
#include "orlix/ai/prompts.h"
#include "orlix/core/testing/log_capture.h"
#include "orlix/core/testing/manual_clock.h"
#include "orlix/core/testing/manual_steady_clock.h"

namespace orlix::ai {
namespace {

using namespace std::chrono_literals;
using net::testing::TestGate;
using net::testing::TestHttpReply;
using testing::FakeLanguageModelServer;

// Lies above both caps tested below, 0.65 for a guard rewrite and 0.75 for a stripped tags line,
// so a result still at 0.9 shows that neither was applied.
constexpr float kModelConfidence = 0.9f;

// The answer is dumped to a string because the model delivers its JSON as text, which the
// processor then has to parse. Passing nullptr as metadata writes an explicit null, which is not
// the same as leaving the key out.
TestHttpReply format_reply(std::string_view type, std::string_view text, double confidence = kModelConfidence,
                           json::Value metadata = {{"recipient", nullptr}, {"subject", nullptr}, {"language", "en"}}) {
  return FakeLanguageModelServer::text_reply(
      json::Value{{"content_type", type}, {"formatted_text", text}, {"confidence", confidence}, {"metadata", metadata}}
          .dump());
}

// A dictated text of exactly `chars` ASCII characters, with no list-like line.
std::string dictation(std::size_t chars) {
  // The unit is 72 characters long, so 100 takes two rounds (144) and a cut back to 100. The full
  // stop replaces the last character and does not lengthen the text. The count must be at least 1,
  // as back() needs a non-empty string.
  std::string text;
  while (text.size() < chars) text += "so the plan for the launch is simple and nobody needs to worry about it ";
  text.resize(chars);
  text.back() = '.';
  return text;
}

// Counts units, not bytes: 79 times "é" is 79 characters but 158 bytes in UTF-8, a difference the
// guard cases depend on.
std::string repeat(std::string_view unit, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += unit;
  return out;
}

// Compares only the start, because the messages looked for go on with figures or error details
// that a test should not pin.
bool logged_starting(const log::testing::LogCapture& logs, std::string_view prefix) {
  for (const auto& message : logs.messages()) {
    if (message.starts_with(prefix)) return true;
  }
  return false;
}

// Joins the processor to a scripted model and two clocks that a test moves by hand, so that the
// time limit of the cleanup rewrite can be tested without real waiting.
class KeyboardFormattingTest : public ::testing::Test {
 protected:
  // The processor runs on a thread of its own, so that the test can move the clock while it waits.
  KeyboardFormatResult format_in_background(std::string transcript, std::vector<std::string> rules,
                                            const std::function<void()>& meanwhile) {
    // Written by the worker and read here only after join, which makes the unguarded access
    // correct. The lambda captures by reference, and the join also keeps those locals alive for as
    // long as the worker uses them.
    KeyboardFormatResult result;
    std::thread call([&] {
      result = processor_.format_for_keyboard_with_context_and_cleanup(transcript, std::nullopt, std::nullopt,
                                                                       std::nullopt, std::nullopt, rules);
    });
    // Runs on the test's own thread while the call is in progress. It has to return normally,
    // since destroying a std::thread that was not joined ends the program.
    meanwhile();
    call.join();
    return result;
  }

  // Calls on the test's own thread, so it suits only cases that finish without the steady clock
  // being moved.
  KeyboardFormatResult format_with_rules(std::string_view transcript, const std::vector<std::string>& rules) {
    return processor_.format_for_keyboard_with_context_and_cleanup(transcript, std::nullopt, std::nullopt,
                                                                   std::nullopt, std::nullopt, rules);
  }

  // Declaration order matters: the client is built from the server, and the processor from the
  // client and both clocks. Destruction runs the other way round, so the processor goes first.
  FakeLanguageModelServer model_;
  std::shared_ptr<const GeminiClient> client_ = testing::make_test_client(model_);
  time::testing::ManualClock wall_clock_;
  time::testing::ManualSteadyClock steady_clock_;
  AiProcessor processor_{client_,
                         [] { return Result<std::shared_ptr<Embedder>>(error::Error::ai_processing("no embedder")); },
                         wall_clock_, steady_clock_};
  // Used when waiting for detached requests to let go of the client. A further lasting copy of
  // client_ in the fixture would have to be counted here as well.
  static constexpr long kClientHolders = 2;  // this fixture and the processor
};

// The expected prompts come from the same builder the processor uses, so rewording a prompt does
// not break this test. What it pins is the arguments handed to the builder.
TEST_F(KeyboardFormattingTest, RequestAsksForMinimalThinkingAndTheReplySchema) {
  model_.script({format_reply("note", "Say \"hi\" now."), format_reply("note", "Hello there.")});
  const KeyboardFormatResult plain = processor_.format_for_keyboard("  say \"hi\" now \n");
  EXPECT_EQ(plain.formatted_text, "Say \"hi\" now.");
  EXPECT_EQ(plain.content_type, KeyboardContentType::Note);
  EXPECT_FLOAT_EQ(plain.confidence, kModelConfidence);
  EXPECT_EQ(plain.metadata.language, "en");

  const std::vector<std::string> rules = {"remove_fillers", "fix_grammar"};
  (void)processor_.format_for_keyboard_with_context_and_cleanup("um hello there", std::string("App: Notes"),
                                                                std::string("message"), std::string("warm"),
                                                                std::string("  "), rules);

  const auto bodies = model_.request_bodies();
  ASSERT_EQ(bodies.size(), 2u);
  EXPECT_EQ(bodies[0]["generation_config"], (json::Value{{"max_output_tokens", 1024}, {"thinking_level", "minimal"}}));
  EXPECT_EQ(bodies[0]["response_format"]["schema"], prompts::keyboard_format_json_schema());
  EXPECT_FALSE(bodies[0].contains("system_instruction"));
  EXPECT_EQ(bodies[0]["input"], prompts::format_keyboard_with_context_and_cleanup("  say \"hi\" now \n", std::nullopt,
                                                                                   std::nullopt, std::nullopt,
                                                                                   std::nullopt, std::nullopt));
  // The one literal check on the prompt: the outer blanks are gone and the inner quotes are
  // escaped, although the processor passed the text on untrimmed.
  EXPECT_NE(bodies[0]["input"].get<std::string>().find(R"("say \"hi\" now")"), std::string::npos);
  // The fillers go before the prompt is built; the rules travel as "- id" lines; blank custom instructions
  // count as none.
  EXPECT_EQ(bodies[1]["input"], prompts::format_keyboard_with_context_and_cleanup(
                                    "hello there", std::string("App: Notes"), std::string("message"),
                                    std::string("- remove_fillers\n- fix_grammar"), std::string("warm"),
                                    std::nullopt));
}

// Replies that cannot be read and a failed request end the same way: trimmed dictated text, type
// Other, confidence 0.5, no hints and a single warning.
TEST_F(KeyboardFormattingTest, AnUnreadableReplyGivesTheRawText) {
  const struct {
    const char* name;
    TestHttpReply reply;
  } cases[] = {
      {"content_type_outside_the_list", format_reply("letter", "Dear all")},
      {"null_metadata", format_reply("note", "Call Anna.", 0.9, nullptr)},
      {"fenced_json", FakeLanguageModelServer::text_reply("```json\n{}\n```")},
      {"missing_confidence",
       FakeLanguageModelServer::text_reply(R"({"content_type":"note","formatted_text":"Call Anna."})")},
      {"provider_failure", {.status = 500, .body = "down"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Created anew for each case, so that the count of warnings below covers this case alone.
    log::testing::LogCapture logs("orlix_ai::processor");
    model_.script({c.reply});
    // The raw text keeps its own trailing tags line: only the model's output is stripped.
    const KeyboardFormatResult r = processor_.format_for_keyboard("  Call Anna.\n\nTags: work \n");
    EXPECT_EQ(r.content_type, KeyboardContentType::Other);
    EXPECT_EQ(r.formatted_text, "Call Anna.\n\nTags: work");
    EXPECT_FLOAT_EQ(r.confidence, 0.5f);
    EXPECT_FALSE(r.metadata.recipient || r.metadata.subject || r.metadata.language);
    std::vector<std::string> warned;
    for (const auto& line : logs.lines()) {
      if (line.level == log::Level::Warn) warned.push_back(line.message);
    }
    // Must be an ASSERT: the next check indexes warned[0], which does not exist when nothing was
    // logged.
    ASSERT_EQ(warned.size(), 1u);
    EXPECT_TRUE(warned[0].starts_with("Keyboard format failed (context), using raw text: gemini provider error"))
        << warned[0];
  }
}

// With no rules the guard's rewrite is the dictated text itself, so whether it fired shows in the result.
TEST_F(KeyboardFormattingTest, FidelityGuardReplacesShortenedOrInventedListOutput) {
  // Three lines of 42 characters and two line breaks make 128, and the two-bullet text has 125.
  // Both are longer than the 100 characters dictated, so the length check cannot fire and only the
  // list check decides.
  const std::string bullets3 = "- " + repeat("x", 40) + "\n- " + repeat("y", 40) + "\n- " + repeat("z", 40);
  const std::string bullets2 = "- " + repeat("x", 60) + "\n- " + repeat("y", 60);
  // The rows sit on both sides of each limit. A note fires at 62/80 = 0.775 but not at 63/80 =
  // 0.7875; type other fires at 82 of 100 but not at 83. With 80 "é" and 70 letters the ratio is
  // 0.875 in characters, while in bytes it would be 70/160, about 0.44, and would fire.
  const struct {
    const char* name;
    std::string input;
    std::string type;
    std::string output;
    bool fires;
  } cases[] = {
      {"input_of_79_characters_never", dictation(79), "note", "Plan.", false},
      {"note_80_to_62_fires", dictation(80), "note", repeat("n", 62), true},
      {"note_80_to_63_stays", dictation(80), "note", repeat("n", 63), false},
      {"other_100_to_82_fires", dictation(100), "other", repeat("o", 82), true},
      {"other_100_to_83_stays", dictation(100), "other", repeat("o", 83), false},
      {"email_never", dictation(100), "email", "Hi.", false},
      {"sms_never", dictation(100), "sms", "Hi.", false},
      {"three_invented_bullets_fire", dictation(100), "note", bullets3, true},
      {"two_bullets_stay", dictation(100), "note", bullets2, false},
      {"bullets_dictated_as_a_list_stay", "- " + dictation(98), "note", bullets3, false},
      {"79_multibyte_characters_never", repeat("\u00E9", 79), "note", "Plan.", false},
      {"multibyte_input_measured_in_characters", repeat("\u00E9", 80), "note", repeat("n", 70), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log::testing::LogCapture logs("orlix_ai::processor");
    // The server's count runs on across the cases, so each one is measured against its own
    // starting value.
    const std::size_t before = model_.request_count();
    model_.script({format_reply(c.type, c.output)});
    const KeyboardFormatResult r = processor_.format_for_keyboard(c.input);
    EXPECT_EQ(model_.request_count(), before + 1);  // never a second request without rules
    if (c.fires) {
      EXPECT_EQ(r.formatted_text, c.input);
      // The model's 0.9 is lowered to 0.65 because the returned text is no longer the model's.
      EXPECT_FLOAT_EQ(r.confidence, 0.65f);
      EXPECT_TRUE(logged_starting(logs, "Keyboard format fidelity guard triggered (input_chars="));
    } else {
      EXPECT_EQ(r.formatted_text, c.output);
      EXPECT_FLOAT_EQ(r.confidence, kModelConfidence);
    }
  }
}

// Reducing 100 characters to "Plan." would trip the guard for a note. The second call also carries
// fix_grammar, which would cost a cleanup request, so a total of exactly two requests shows that
// no rewrite was attempted.
TEST_F(KeyboardFormattingTest, CustomInstructionsOrAProfessionalToneSwitchTheGuardOff) {
  model_.script({format_reply("note", "Plan."), format_reply("note", "Plan.")});
  const KeyboardFormatResult custom = processor_.format_for_keyboard_with_context_and_cleanup(
      dictation(100), std::nullopt, std::nullopt, std::nullopt, std::string("be brief"), {});
  const std::vector<std::string> professional = {"professional_tone", "fix_grammar"};
  const KeyboardFormatResult toned = format_with_rules(dictation(100), professional);
  EXPECT_EQ(custom.formatted_text, "Plan.");
  EXPECT_EQ(toned.formatted_text, "Plan.");
  EXPECT_EQ(model_.request_count(), 2u);
}

TEST_F(KeyboardFormattingTest, GuardRewriteAsksTheModelOnlyForGrammarOrPunctuation) {
  // Fillers at both ends make the locally cleaned text differ from the spoken one, so the result
  // tells which of the two the rewrite started from.
  const std::string spoken = "um " + dictation(100) + " uh";
  const std::string without_fillers = processor::remove_fillers_local(spoken);

  // Filler removal alone is done locally.
  model_.script({format_reply("note", "Plan.")});
  const KeyboardFormatResult local = format_with_rules(spoken, {"remove_fillers"});
  EXPECT_EQ(local.formatted_text, without_fillers);
  EXPECT_FLOAT_EQ(local.confidence, 0.65f);
  // No second request went out, so the rewrite was made without the model.
  EXPECT_EQ(model_.request_count(), 1u);

  // With grammar fixing, the cleanup prompt goes out with no options and its reply, trimmed, replaces the text.
  model_.script({format_reply("note", "Plan.", 0.5), FakeLanguageModelServer::text_reply("  Cleaned plan.\n")});
  const KeyboardFormatResult fixed = format_with_rules(spoken, {"remove_fillers", "fix_grammar"});
  EXPECT_EQ(fixed.formatted_text, "Cleaned plan.");
  // The 0.65 is an upper bound, not a fixed value: min(0.5, 0.65) leaves 0.5.
  EXPECT_FLOAT_EQ(fixed.confidence, 0.5f);  // already below 0.65
  const auto bodies = model_.request_bodies();
  ASSERT_EQ(bodies.size(), 3u);
  // Index 2 because the bodies accumulate: 0 belongs to the filler-only call, 1 to this call's
  // formatting and 2 to its cleanup. The text sent has already lost its fillers, though the rule
  // is still listed.
  EXPECT_EQ(bodies[2]["input"], prompts::format_cleanup_rules(without_fillers, "- remove_fillers\n- fix_grammar",
                                                              "keep original tone", std::nullopt));
  EXPECT_FALSE(bodies[2].contains("generation_config"));
  EXPECT_FALSE(bodies[2].contains("response_format"));

  // A failing cleanup request keeps the model's first text.
  log::testing::LogCapture logs("orlix_ai::processor");
  // The 503 answers the cleanup request, not the formatting one. The confidence then stays at 0.9,
  // since the text returned is still the model's own.
  model_.script({format_reply("note", "Plan."), {.status = 503, .body = "busy"}});
  const KeyboardFormatResult kept = format_with_rules(spoken, {"smart_punctuation"});
  EXPECT_EQ(kept.formatted_text, "Plan.");
  EXPECT_FLOAT_EQ(kept.confidence, kModelConfidence);
  EXPECT_TRUE(logged_starting(logs, "Fidelity fallback failed; keeping primary formatted output: gemini"));
}

TEST_F(KeyboardFormattingTest, CleanupReplyLaterThan700msIsAbandoned) {
  log::testing::LogCapture logs("orlix_ai::processor");
  model_.script({format_reply("note", "Plan.")});
  // The held reply stays back until the gate is opened, so the cleanup request cannot finish
  // before the clock is moved.
  TestGate& late = model_.hold(FakeLanguageModelServer::text_reply("Too late."));
  const KeyboardFormatResult r = format_in_background(dictation(100), {"fix_grammar"}, [&] {
    // The processor must be waiting on the clock before it is moved. Advancing earlier would place
    // the deadline 700 ms after the new time, and the call would then never time out.
    steady_clock_.wait_for_sleepers(1);
    // Exactly 700 ms already counts as too late; the next test shows that 699 ms does not.
    steady_clock_.advance(700ms);
  });
  EXPECT_EQ(r.formatted_text, "Plan.");
  EXPECT_FLOAT_EQ(r.confidence, kModelConfidence);
  EXPECT_TRUE(logs.has("Fidelity fallback timed out; keeping primary formatted output for low latency"));

  // The abandoned request still ends on its own once answered.
  late.wait_reached();
  late.open();
  // Lets the detached request finish with the client before the fixture is torn down.
  testing::wait_for_detached_tasks(client_, kClientHolders);
  EXPECT_EQ(model_.request_count(), 2u);
}

TEST_F(KeyboardFormattingTest, CleanupReplyWithin700msIsUsed) {
  model_.script({format_reply("note", "Plan.")});
  TestGate& in_time = model_.hold(FakeLanguageModelServer::text_reply("Just in time."));
  const KeyboardFormatResult r = format_in_background(dictation(100), {"fix_grammar"}, [&] {
    steady_clock_.wait_for_sleepers(1);
    // One millisecond is left and the clock then stands still, so a slow machine cannot turn this
    // into a timeout while the reply travels.
    steady_clock_.advance(699ms);
    in_time.open();
  });
  EXPECT_EQ(r.formatted_text, "Just in time.");
  EXPECT_FLOAT_EQ(r.confidence, 0.65f);
  testing::wait_for_detached_tasks(client_, kClientHolders);
}

TEST_F(KeyboardFormattingTest, TrailingTagsLineIsRemovedAndCapsTheConfidence) {
  // The cap works as a minimum: 0.9 becomes 0.75, while 0.6 is already lower and stays.
  const struct {
    const char* name;
    double confidence;
    float expected;
  } cases[] = {{"high_confidence_capped", 0.9, 0.75f}, {"low_confidence_kept", 0.6, 0.6f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    model_.script({format_reply("email", "Call Anna tomorrow.\n\nTags: work, call", c.confidence)});
    // At 33 characters, and with an email reply, the input is outside the fidelity guard, so a
    // changed confidence can only come from the tags line.
    const KeyboardFormatResult r = processor_.format_for_keyboard("call anna tomorrow tags work call");
    // The blank line in front of the tags goes as well, leaving no trailing line breaks.
    EXPECT_EQ(r.formatted_text, "Call Anna tomorrow.");
    EXPECT_FLOAT_EQ(r.confidence, c.expected);
    EXPECT_EQ(r.content_type, KeyboardContentType::Email);
  }
}

}  // namespace
}  // namespace orlix::ai
