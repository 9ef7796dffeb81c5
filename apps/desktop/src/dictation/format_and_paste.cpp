#include "dictation/format_and_paste.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "dictation/bounded_formatting.h"
#include "dictation/clipboard_copy.h"
#include "dictation/cursor_context_capture.h"
#include "dictation/cursor_context_checks.h"
#include "dictation/dictation_log.h"
#include "dictation/text_length.h"
#include "keyboard/paste_transcription.h"
#include "orlix/core/log.h"
#include "orlix/core/uuid.h"
#include "orlix/core/white_space.h"

namespace orlix::dictation {
namespace {

using std::chrono::milliseconds;

// A random id of 32 lower-case hexadecimal digits, for the log lines of one call.
std::string new_run_id() {
  std::string id = uuid::new_v4();
  std::erase(id, '-');
  return id;
}

std::optional<app::CursorContext> usable_cursor_context(app::AppHandle& app) {
  auto context = capture_cursor_context(app.platform.desktop_input, app.state->clock(), app.runtime.stop_token());
  if (!is_usable_cursor_context(context)) return std::nullopt;
  return context;
}

// The formatted text, or the raw one after a failure or when `limit` passed first.
DictationFormatOutcome format_within(app::AppHandle& app, std::string_view text, std::string_view run_id,
                                     std::optional<app::CursorContext> context, std::chrono::seconds limit) {
  auto formatted =
      format_dictation_within(app, {.transcript = text, .run_id = run_id, .cursor_context = std::move(context)}, limit);
  if (!formatted) {
    log::warn(kDictationTarget, "Format-and-paste formatting timed out after {}s; using raw text", limit.count());
    return raw_dictation_format(text);
  }
  if (!*formatted) {
    log::warn(kDictationTarget, "AI formatting failed in dictation_format_and_paste; using raw text: {}",
              formatted->error());
    return raw_dictation_format(text);
  }
  return std::move(**formatted);
}

DictationResult<bool> paste_or_copy(app::AppHandle& app, const std::string& text, std::string_view run_id) {
  auto pasted = keyboard::paste_transcription(app, text);
  if (pasted) {
    log::info(kDictationTarget, "Format-and-paste: pasted successfully (run_id={})", run_id);
    return true;
  }
  log::warn(kDictationTarget, "Format-and-paste: paste failed (run_id={}): {}. Falling back to clipboard.", run_id,
            log::untrusted(pasted.error().text()));
  if (auto copied = copy_to_clipboard(app.platform.desktop_input, text); !copied) return copied.error();
  return false;
}

}  // namespace

std::chrono::seconds format_and_paste_time_limit(std::size_t chars) {
  return std::chrono::seconds(std::min<std::size_t>(8 + chars / 250, 35));
}

DictationResult<DeliveredDictation> format_and_paste_dictation(app::AppHandle& app, std::string_view text) {
  if (text::is_blank(text)) return DictationFailure(DictationFailureKind::NoText, "No text to format");
  const std::string run_id = new_run_id();
  const std::size_t chars = char_count(text);
  log::info(kDictationTarget, "Format-and-paste pipeline started (run_id={}, chars={})", run_id, chars);

  auto context = usable_cursor_context(app);
  auto& clock = app.state->steady_clock();
  const auto start = clock.now();
  auto outcome = format_within(app, text, run_id, std::move(context), format_and_paste_time_limit(chars));
  log::info(kDictationTarget, "Format-and-paste: formatting done in {}ms (run_id={}, formatter={})",
            std::chrono::duration_cast<milliseconds>(clock.now() - start).count(), run_id,
            outcome.model.value_or("raw"));

  auto pasted = paste_or_copy(app, outcome.formatted_text, run_id);
  if (!pasted) return pasted.error();
  (void)app.platform.events.emit("dictation-complete", json::Value(outcome.formatted_text));
  return DeliveredDictation{.text = std::move(outcome.formatted_text), .pasted = *pasted};
}

}  // namespace orlix::dictation
