/*
 * Sends a text through the AI processor and, on request, pastes the outcome. format_keyboard_text
 * passes the privacy check, the call budget and the processor lookup in that order, and only then
 * makes the request. A polish pass may follow as a second request with its own budget check.
 * format_and_paste builds on that result and touches the clipboard only once formatting has
 * succeeded.
 */
#include "keyboard/keyboard_text_format.h"

#include "app/privacy_settings.h"
#include "keyboard/keyboard_context_block.h"
#include "keyboard/keyboard_log.h"
#include "keyboard/paste_transcription.h"
#include "orlix/ai/processor.h"
#include "orlix/ai/prompts.h"
#include "orlix/core/log.h"
#include "orlix/core/white_space.h"
#include "orlix/json/record.h"

namespace orlix::keyboard {
namespace {

using records::KeyboardTextResult;

// The polish prompt is given the formatted text alone and knows nothing of the caller's rules, so
// one cleanup rule or a non-blank custom rule turns the pass off. Custom rules of "  " count as
// none and leave it on.
bool wants_polish(const KeyboardFormatArgs& args) {
  return args.polish && args.rules.empty() && (!args.custom_rules || text::is_blank(*args.custom_rules));
}

// The polished text, or `formatted` when the budget refuses the pass or the model fails.
std::string polished(const ai::AiProcessor& processor, agent::ApiGate& gate, std::string formatted) {
  // A refusal here is no error, because the first pass has already produced a usable text.
  if (!gate.check(1)) return formatted;
  auto reply = processor.client().generate_text(ai::prompts::format_keyboard_polish(formatted));
  if (!reply) {
    log::warn(kKeyboardTarget, "Polish failed, using formatted text: {}", log::untrusted(reply.error().to_string()));
    return formatted;
  }
  // Reached only after a reply, so a failed polish records no usage.
  gate.record_usage(1);
  return std::string(text::trim_white_space(*reply));
}

}  // namespace

KeyboardResult<records::KeyboardTextResult> format_keyboard_text(const app::AppHandle& app,
                                                                 const KeyboardFormatArgs& args) {
  const app::AppState& state = *app.state;
  // Tested before the budget and the processor, so a blocked call uses no unit and succeeds even
  // when no processor is configured. format_and_paste still pastes the unchanged text.
  if (app::outbound_calls_blocked(state)) return records::KeyboardTextResult{.content_type = "note", .formatted_text = args.text};
  auto& gate = *state.agent().api_gate();
  if (auto admitted = gate.check(1); !admitted) {
    return KeyboardFailure(KeyboardFailureKind::BudgetRefused, admitted.error());
  }
  // The copied shared pointer keeps this processor alive through both requests, even if the state
  // replaces its own meanwhile.
  const std::shared_ptr<const ai::AiProcessor> processor = *state.ai_processor()->read();
  if (!processor) return KeyboardFailure(KeyboardFailureKind::NotConfigured, "AI processor not available");

  const auto context_block = args.context ? build_context_block(*args.context) : std::nullopt;
  auto result = processor->format_for_keyboard_with_context_and_cleanup(args.text, context_block, std::nullopt,
                                                                         args.tone, args.custom_rules, args.rules);
  // The result carries no error to test, so one unit is recorded whatever came back. It is
  // recorded before the polish pass asks the gate for its own.
  gate.record_usage(1);
  // Only the text is replaced; content type, confidence and metadata stay those of the first pass.
  if (wants_polish(args)) result.formatted_text = polished(*processor, gate, std::move(result.formatted_text));
  return records::KeyboardTextResult{.content_type = std::string(json::enum_name(result.content_type)),
                            .formatted_text = std::move(result.formatted_text),
                            .confidence = result.confidence,
                            .recipient = std::move(result.metadata.recipient),
                            .subject = std::move(result.metadata.subject),
                            .language = std::move(result.metadata.language)};
}

KeyboardResult<records::KeyboardTextResult> format_and_paste(app::AppHandle& app, const KeyboardFormatArgs& args) {
  auto result = format_keyboard_text(app, args);
  if (!result) return result;
  if (auto pasted = paste_transcription(app, result->formatted_text); !pasted) return std::move(pasted).error();
  return result;
}

}  // namespace orlix::keyboard
