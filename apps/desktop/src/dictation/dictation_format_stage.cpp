#include "dictation/dictation_format_stage.h"

#include <chrono>

#include "app/privacy_settings.h"
#include "dictation/bounded_formatting.h"
#include "dictation/dictation_log.h"
#include "dictation/dictation_stop_rules.h"
#include "dictation/text_length.h"
#include "orlix/core/log.h"

namespace orlix::dictation {
namespace {

bool ai_formatting_allowed(const app::AppState& state, const FormatStageRequest& request) {
  return request.format_with_ai && !app::outbound_calls_blocked(state) &&
         state.capture().capture_owner_is_current(request.owner);
}

DictationFormatOutcome format_or_raw(const app::AppHandle& app, const FormatStageRequest& request) {
  if (!ai_formatting_allowed(*app.state, request)) return raw_dictation_format(request.transcript);
  const auto budget = adaptive_dictation_format_stage_timeout(request.transcript);
  auto formatted = format_dictation_within(app,
                                           {.transcript = request.transcript,
                                            .run_id = request.run_id,
                                            .cursor_context = request.target,
                                            .expected_privacy_generation = request.privacy_generation,
                                            .expected_account = request.owner},
                                           budget);
  if (!formatted) {
    log::warn(kDictationTarget, "Dictation formatting timed out after {}s; using raw transcript for low-latency paste.",
              budget.count());
    return raw_dictation_format(request.transcript);
  }
  if (!*formatted) {
    log::warn(kDictationTarget, "AI formatting failed for dictation; using raw transcript: {}", formatted->error());
    return raw_dictation_format(request.transcript);
  }
  return std::move(**formatted);
}

double per_second(std::size_t chars, double seconds) { return seconds > 0 ? static_cast<double>(chars) / seconds : 0; }

}  // namespace

FormatStageResult run_dictation_format_stage(const app::AppHandle& app, const FormatStageRequest& request) {
  auto& clock = app.state->steady_clock();
  const auto start = clock.now();
  FormatStageResult result{.outcome = format_or_raw(app, request)};
  const auto elapsed = clock.now() - start;
  result.elapsed_ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();

  const std::string source = result.outcome.model.value_or("raw");
  const std::size_t in = char_count(request.transcript);
  const std::size_t out = char_count(result.outcome.formatted_text);
  const double seconds = std::chrono::duration<double>(elapsed).count();
  log::info(kDictationTarget,
            "Dictation pipeline: formatting stage complete in {}ms (run_id={}, format_with_ai={}, formatter={}, "
            "input_chars={}, output_chars={}, input_chars_per_s={:.1f}, output_chars_per_s={:.1f}, "
            "compression_ratio={:.3f})",
            result.elapsed_ms, request.run_id, request.format_with_ai, log::untrusted(source), in, out,
            per_second(in, seconds), per_second(out, seconds),
            in == 0 ? 0.0 : static_cast<double>(out) / static_cast<double>(in));
  log::info(kDictationTarget,
            "Dictation pipeline: paste payload selected (run_id={}, source={}, raw_chars={}, paste_chars={}, "
            "changed={})",
            request.run_id, log::untrusted(source), in, out, result.outcome.formatted_text != request.transcript);
  return result;
}

}  // namespace orlix::dictation
