// Dictation formatting on the AI processor: the formatting request, its raw-text fallback, the fidelity guard's
// cleanup-only rewrite bounded in time, and the removal of trailing artefact lines.
#include <algorithm>
#include <chrono>

#include "detached_task.h"
#include "orlix/ai/fidelity_guard.h"
#include "orlix/ai/filler_removal.h"
#include "orlix/ai/processor.h"
#include "orlix/ai/prompts.h"
#include "orlix/ai/text_cleanup.h"
#include "orlix/core/log.h"
#include "orlix/core/white_space.h"
#include "orlix/core/words.h"

namespace orlix::ai {
namespace {

constexpr std::string_view kKeyboardFormattingLogTarget = "orlix_ai::processor";
// Caps the reply of the formatting request only; the cleanup request goes through generate_text
// and does not use it.
constexpr std::uint32_t kFormatMaxOutputTokens = 1024;
constexpr float kRawTextConfidence = 0.5f;
// This value and the next are ceilings applied with std::min, so they can only lower what the
// model reported: 0.9 becomes 0.65, while 0.4 stays 0.4.
constexpr float kFidelityFallbackConfidence = 0.65f;
constexpr float kStrippedArtefactConfidence = 0.75f;
// The cleanup-only rewrite is worth waiting for only while the user still waits for the paste.
constexpr std::chrono::milliseconds kFidelityFallbackBudget{700};

// Rule ids match exactly, case included, so "Fix_Grammar" would not count as "fix_grammar".
bool has_rule(std::span<const std::string> rules, std::string_view id) {
  return std::find(rules.begin(), rules.end(), id) != rules.end();
}

std::string_view log_name(KeyboardContentType type) {
  switch (type) {
    case KeyboardContentType::Email: return "Email";
    case KeyboardContentType::Sms: return "Sms";
    case KeyboardContentType::Note: return "Note";
    case KeyboardContentType::Code: return "Code";
    case KeyboardContentType::Command: return "Command";
    case KeyboardContentType::Other: return "Other";
  }
  // Reached only by a value outside the enumerators, since each case above returns.
  return "Other";
}

// The result given when the model's cannot be had: the working text as it was dictated.
KeyboardFormatResult raw_text_result(std::string_view working_text) {
  return {.content_type = KeyboardContentType::Other,
          .formatted_text = std::string(text::trim_white_space(working_text)),
          .confidence = kRawTextConfidence,
          .metadata = {}};
}

// A failed request and a reply that does not parse both come back as an error, so the caller needs
// a single fallback path. The parse error is combined with the reply text, which a bare parse
// error would not carry.
Result<KeyboardFormatResult> request_format(const GeminiClient& client, const std::string& prompt) {
  auto reply = client.create_interaction(prompt, {.thinking_level = "minimal",
                                                  .max_output_tokens = kFormatMaxOutputTokens,
                                                  .response_schema = prompts::keyboard_format_json_schema()});
  if (!reply) return reply.error();
  auto parsed = read_keyboard_format_result(reply->text);
  if (!parsed) return gemini::structured_reply_error(parsed.error(), reply->text);
  return std::move(*parsed);
}

// The cleanup-only text that replaces an output the fidelity guard rejected, or nothing when its request failed
// or was not answered within the budget. The request, when one is needed, runs on a detached task holding its
// own reference to the client, since it may outlive this call.
std::optional<std::string> fidelity_cleanup_text(const std::shared_ptr<const GeminiClient>& client,
                                                 time::SteadyClock& clock, std::string_view working_text,
                                                 std::span<const std::string> rules,
                                                 const std::optional<std::string>& rule_text,
                                                 const std::optional<std::string>& tone) {
  // Taken before any other work, so the time spent building the prompt and starting the task
  // counts against the 700 ms too.
  const auto deadline = clock.now() + kFidelityFallbackBudget;
  // Without rules there is nothing to rewrite: the trimmed working text replaces the rejected
  // output and no request is made.
  if (rules.empty()) return std::string(text::trim_white_space(working_text));
  const std::string text =
      has_rule(rules, "remove_fillers") ? processor::remove_fillers_local(working_text) : std::string(working_text);
  // Only these two rules need the model. A set such as just "remove_fillers" is finished here,
  // locally and without waiting.
  if (!has_rule(rules, "fix_grammar") && !has_rule(rules, "smart_punctuation")) {
    return std::string(text::trim_white_space(text));
  }

  std::string prompt = prompts::format_cleanup_rules(text, rule_text.value_or(""), tone.value_or("keep original tone"),
                                                     std::nullopt);
  // The closure owns all it uses: a copy of the shared pointer and the moved prompt. Capturing the
  // string_view parameters or locals by reference would leave them dangling when the task outlives
  // this call.
  auto task = start_detached_task<std::string>(
      [client, prompt = std::move(prompt)] { return client->generate_text(prompt); });
  clock.sleep_until(deadline, task->finished());
  // Two layers: the optional tells whether the task finished in time, the Result inside it whether
  // the request succeeded. That is why the text below needs a double dereference.
  const auto outcome = task->result_if_finished();
  if (!outcome) {
    log::debug(kKeyboardFormattingLogTarget, "Fidelity fallback timed out; keeping primary formatted output for low latency");
    return std::nullopt;
  }
  if (!*outcome) {
    log::debug(kKeyboardFormattingLogTarget, "Fidelity fallback failed; keeping primary formatted output: {}",
               log::untrusted(outcome->error().to_string()));
    return std::nullopt;
  }
  return std::string(text::trim_white_space(**outcome));
}

}  // namespace

// Formats a dictated transcript and returns a usable result on each path, never an error. The
// primary request comes first, and its failure ends the call with the raw text. Otherwise the
// fidelity guard compares the output with the working text and may have it replaced, and the
// artefact lines are stripped last, whichever text was kept.
KeyboardFormatResult AiProcessor::format_for_keyboard_with_context_and_cleanup(
    std::string_view transcript, const std::optional<std::string>& context,
    const std::optional<std::string>& forced_destination, const std::optional<std::string>& tone,
    const std::optional<std::string>& custom_instructions, std::span<const std::string> rules) const {
  // Fillers go before anything else, so the prompt, the raw-text fallback and the guard's
  // comparison all work on the same text.
  const std::string working_text =
      has_rule(rules, "remove_fillers") ? processor::remove_fillers_local(transcript) : std::string(transcript);

  std::optional<std::string> rule_text;
  // Builds one bullet per rule: "remove_fillers" and "fix_grammar" give "- remove_fillers\n-
  // fix_grammar". With no rules it stays nullopt rather than becoming an empty string.
  for (const std::string& rule : rules) {
    rule_text = rule_text ? *rule_text + "\n- " + rule : "- " + rule;
  }
  // Blank instructions count as none, both for the prompt and for the guard, which takes this flag
  // into account.
  const bool has_custom = custom_instructions && !text::is_blank(*custom_instructions);
  const std::string prompt = prompts::format_keyboard_with_context_and_cleanup(
      working_text, context, forced_destination, rule_text, tone, has_custom ? custom_instructions : std::nullopt);

  auto parsed = request_format(*client_, prompt);
  if (!parsed) {
    log::warn(kKeyboardFormattingLogTarget, "Keyboard format failed (context), using raw text: {}",
              log::untrusted(parsed.error().to_string()));
    return raw_text_result(working_text);
  }
  KeyboardFormatResult result = std::move(*parsed);

  if (processor::should_enforce_fidelity_fallback(working_text, result, rules, has_custom)) {
    const std::size_t input_chars = text::count_code_points(working_text);
    const std::size_t output_chars = text::count_code_points(result.formatted_text);
    // Used for the log line only. 200 characters in and 50 out give 0.250; the zero test avoids a
    // division by zero on empty input.
    const float ratio = input_chars == 0 ? 0.0f : static_cast<float>(output_chars) / static_cast<float>(input_chars);
    log::info(kKeyboardFormattingLogTarget,
              "Keyboard format fidelity guard triggered (input_chars={}, output_chars={}, ratio={:.3f}, "
              "content_type={}); applying fallback",
              input_chars, output_chars, ratio, log_name(result.content_type));
    // When no cleanup text comes back, the model's first output stands with its own confidence,
    // even though the guard rejected it.
    if (auto cleaned = fidelity_cleanup_text(client_, steady_clock_, working_text, rules, rule_text, tone)) {
      result.formatted_text = std::move(*cleaned);
      result.confidence = std::min(result.confidence, kFidelityFallbackConfidence);
    }
  }

  // Must follow the guard step, so that a cleanup text from the model is stripped as well. If both
  // steps change the text, the confidence ends at 0.65 or lower, because the 0.75 ceiling cannot
  // raise it.
  std::string stripped = text_cleanup::strip_trailing_analytics_lines(result.formatted_text);
  if (stripped != result.formatted_text) {
    log::debug(kKeyboardFormattingLogTarget, "Removed trailing analytics/tag artifact from keyboard formatted output");
    result.formatted_text = std::move(stripped);
    result.confidence = std::min(result.confidence, kStrippedArtefactConfidence);
  }
  log::debug(kKeyboardFormattingLogTarget, "Keyboard format (context): type={}, confidence={:.2f}", log_name(result.content_type),
             result.confidence);
  return result;
}

// With no rules, fillers stay in the text, and an output rejected by the guard is replaced by the
// trimmed transcript without a second request.
KeyboardFormatResult AiProcessor::format_for_keyboard(std::string_view transcript) const {
  return format_for_keyboard_with_context_and_cleanup(transcript, std::nullopt, std::nullopt, std::nullopt,
                                                      std::nullopt, {});
}

}  // namespace orlix::ai
