// The delivery of a stopped dictation's text: nothing when pasting is off; otherwise the chosen target is
// brought back to the front when this application itself took the focus (then up to 10 rounds of 50 ms on
// the state's steady clock until the target has it), the account is checked once more, and the text is pasted
// by keystroke; a refused paste puts it on the clipboard instead. Without a target the text is pasted into
// whatever has the focus. The lifecycle and the events are the stop road's: this only reports what happened.
//   auto delivered = deliver_dictation_text(app, {.text = text, .paste = true, .target = target, ...});
// Blocking (display queries, the waits, the paste): run it on the blocking pool.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "app/app_handle.h"
#include "app/capture_delivery_fence.h"
#include "app/cursor_context.h"
#include "dictation/dictation_failure.h"

namespace orlix::dictation {

inline constexpr int kActivationRounds = 10;
inline constexpr std::chrono::milliseconds kActivationRound{50};
// The reported target of a paste made without one: whatever had the focus.
inline constexpr std::string_view kActiveAppTarget = "Active app";

struct DeliveryRequest {
  std::string_view text;
  bool paste = true;
  const std::optional<app::CursorContext>& target;
  std::string_view run_id;
  const app::CaptureDeliveryFence& fence;
};

// Where the text went: the target's application name, kActiveAppTarget, or none (clipboard, or paste off).
struct Delivered {
  std::optional<std::string> pasted_to;
};
// The account changed before the paste: nothing was pasted or copied.
struct DeliveryAccountSwitched {};
// The activation (ActivationFailed) or the clipboard copy (ClipboardFailed) failed.
struct DeliveryFailed {
  DictationFailure failure;
};
using DeliveryOutcome = std::variant<Delivered, DeliveryAccountSwitched, DeliveryFailed>;

DeliveryOutcome deliver_dictation_text(app::AppHandle& app, const DeliveryRequest& request);

}  // namespace orlix::dictation
