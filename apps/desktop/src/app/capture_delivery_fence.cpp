#include "app/capture_delivery_fence.h"

#include <string>

#include <nlohmann/json.hpp>

#include "app/logging.h"
#include "orlix/core/log.h"
#include "orlix/json/writer.h"

namespace orlix::app {

bool CaptureDeliveryFence::is_current() const { return state_->capture().capture_owner_is_current(owner_); }

void CaptureDeliveryFence::emit_json(std::string_view event, std::string_view payload_json) const {
  if (!is_current()) {
    log::info(app::kAppTarget, "Suppressed capture event after account switch event={} owner_key={}", event,
              owner_.owner_key);
    return;
  }
  (void)events_->emit_json(event, payload_json);
}

void CaptureDeliveryFence::emit(std::string_view event, const json::Value& payload) const {
  std::string text;
  json::json_value_write_compact(text, payload);
  emit_json(event, text);
}

void CaptureDeliveryFence::emit(std::string_view event) const { emit_json(event, "null"); }

void CaptureDeliveryFence::emit_body(std::string_view event, std::int64_t note_id) const {
  emit_json(event, std::to_string(note_id));
}

std::optional<std::string> capture_result_refusal(const app::AppState& state, const app::CaptureOwnerContext& owner) {
  if (state.capture().capture_owner_is_current(owner)) return std::nullopt;
  log::info(app::kAppTarget, "Suppressed capture result after account switch owner_key={}", owner.owner_key);
  return std::string(kCaptureSavedToOriginalAccount);
}

}  // namespace orlix::app
