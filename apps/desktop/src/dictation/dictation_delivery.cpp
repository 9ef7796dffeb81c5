#include "dictation/dictation_delivery.h"

#include "dictation/activate_app.h"
#include "dictation/clipboard_copy.h"
#include "dictation/cursor_context_capture.h"
#include "dictation/cursor_context_checks.h"
#include "dictation/dictation_log.h"
#include "keyboard/paste_transcription.h"
#include "orlix/core/log.h"
#include "orlix/core/white_space.h"

namespace orlix::dictation {
namespace {

using std::chrono::milliseconds;

std::int64_t ms_since(const time::SteadyClock& clock, time::SteadyClock::time_point start) {
  return std::chrono::duration_cast<milliseconds>(clock.now() - start).count();
}

bool same_bundle(std::string_view a, std::string_view b) {
  return text::trim_white_space(a) == text::trim_white_space(b);
}

// Which paste failed before the clipboard copy: its completion line names it.
enum class FailedPaste { WithoutTarget, IntoTarget };

DeliveryOutcome copy_instead(app::AppHandle& app, const DeliveryRequest& request, FailedPaste failed) {
  auto& clock = app.state->steady_clock();
  const auto start = clock.now();
  if (auto copied = copy_to_clipboard(app.platform.desktop_input, request.text); !copied) {
    return DeliveryFailed{copied.error()};
  }
  const auto copy_ms = ms_since(clock, start);
  switch (failed) {
    case FailedPaste::WithoutTarget:
      log::info(kDictationTarget, "Dictation pipeline: clipboard copy completed in {}ms (run_id={})", copy_ms,
                request.run_id);
      break;
    case FailedPaste::IntoTarget:
      log::info(kDictationTarget,
                "Dictation pipeline: clipboard copy completed in {}ms after paste failure (run_id={})", copy_ms,
                request.run_id);
      break;
  }
  return Delivered{};
}

DeliveryOutcome paste_without_target(app::AppHandle& app, const DeliveryRequest& request) {
  auto& clock = app.state->steady_clock();
  const auto start = clock.now();
  auto pasted = keyboard::paste_transcription(app, request.text);
  if (pasted) {
    log::info(kDictationTarget,
              "Dictation pipeline: fallback paste without cursor context completed in {}ms (run_id={})",
              ms_since(clock, start), request.run_id);
    return Delivered{std::string(kActiveAppTarget)};
  }
  log::warn(kDictationTarget,
            "Dictation pipeline: fallback paste without cursor context failed (run_id={}): {}. Copying to clipboard.",
            request.run_id, log::untrusted(pasted.error().text()));
  return copy_instead(app, request, FailedPaste::WithoutTarget);
}

// Brings `target` back when this application has the focus; nothing otherwise. The failure of the activation.
std::optional<DictationFailure> bring_target_to_front(app::AppHandle& app, const app::CursorContext& target) {
  auto& input = app.platform.desktop_input;
  const auto current = capture_cursor_context(input, app.state->clock(), app.runtime.stop_token());
  if (!is_orlix_bundle(current.bundle_id) || same_bundle(current.bundle_id, target.bundle_id)) return std::nullopt;
  if (auto activated = activate_app(input, target); !activated) return activated.error();
  auto& clock = app.state->steady_clock();
  for (int round = 0; round < kActivationRounds; ++round) {
    if (!clock.sleep_until(clock.now() + kActivationRound)) break;
    if (same_bundle(capture_cursor_context(input, app.state->clock(), app.runtime.stop_token()).bundle_id,
                    target.bundle_id)) {
      break;
    }
  }
  return std::nullopt;
}

DeliveryOutcome paste_into_target(app::AppHandle& app, const DeliveryRequest& request,
                                  const app::CursorContext& target) {
  if (auto failed = bring_target_to_front(app, target)) return DeliveryFailed{std::move(*failed)};
  if (!request.fence.is_current()) return DeliveryAccountSwitched{};
  auto& clock = app.state->steady_clock();
  const auto start = clock.now();
  auto pasted = keyboard::paste_transcription(app, request.text);
  if (pasted) {
    log::info(kDictationTarget, "Dictation pipeline: paste call completed in {}ms (run_id={})", ms_since(clock, start),
              request.run_id);
    return Delivered{target.app_name};
  }
  log::warn(kDictationTarget,
            "Dictation pipeline: paste failed for target app '{}' (run_id={}): {}. Copying to clipboard.",
            log::untrusted(target.app_name), request.run_id, log::untrusted(pasted.error().text()));
  return copy_instead(app, request, FailedPaste::IntoTarget);
}

}  // namespace

DeliveryOutcome deliver_dictation_text(app::AppHandle& app, const DeliveryRequest& request) {
  if (!request.paste) {
    log::info(kDictationTarget, "Dictation pipeline: paste skipped (run_id={})", request.run_id);
    return Delivered{};
  }
  if (!request.target) return paste_without_target(app, request);
  return paste_into_target(app, request, *request.target);
}

}  // namespace orlix::dictation
