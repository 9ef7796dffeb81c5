// Keeps a capture's events and its command reply from reaching the window of another account. A capture binds
// the owner key and sign-in session generation it started under; once either differs from the signed-in ones
// (a sign-out, a switch, or a new sign-in to the same account) its events are dropped and its reply becomes
// "Capture saved to its original account. Sign back in to view it." The capture's data stays stored under its
// own account.
//   CaptureDeliveryFence fence{owner, state, app.platform.events};
//   fence.emit_body("note-created", note_id);              // a JSON number, or nothing after a switch
//   if (auto refused = capture_result_refusal(*state, owner)) return Failure(Kind::Failed, *refused);
// Safe from any thread; a check reads the session store, which locks itself.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/app_state.h"
#include "orlix/json/value.h"
#include "platform/event_sink.h"

namespace orlix::app {

inline constexpr std::string_view kCaptureSavedToOriginalAccount =
    "Capture saved to its original account. Sign back in to view it.";

class CaptureDeliveryFence {
 public:
  CaptureDeliveryFence(app::CaptureOwnerContext owner, app::SharedState state, platform::EventSink& events)
      : owner_(std::move(owner)), state_(std::move(state)), events_(&events) {}

  // True while the signed-in owner key and session generation are still the capture's.
  bool is_current() const;
  // Emits `event` with `payload` (any JSON) while the fence is current; otherwise logs "Suppressed capture event
  // after account switch" and sends nothing. A failed emission is dropped.
  void emit(std::string_view event, const json::Value& payload) const;
  // The same with a payload already written as compact JSON (a record, keys in their declared order).
  void emit_json(std::string_view event, std::string_view payload_json) const;
  // The same with a null payload.
  void emit(std::string_view event) const;
  // The same with the note id as a JSON number.
  void emit_body(std::string_view event, std::int64_t note_id) const;

  const app::CaptureOwnerContext& owner() const { return owner_; }

 private:
  app::CaptureOwnerContext owner_;
  app::SharedState state_;
  platform::EventSink* events_;
};

// Nothing while `owner` is still signed in, in the same session; otherwise logs "Suppressed capture result
// after account switch" and answers kCaptureSavedToOriginalAccount.
std::optional<std::string> capture_result_refusal(const app::AppState& state, const app::CaptureOwnerContext& owner);

}  // namespace orlix::app
