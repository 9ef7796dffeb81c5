// Recording indicators that remember every change, in order, as "tooltip:<text>", "menu:<state>" and
// "accelerator:<text>".
//   EXPECT_EQ(indicators.calls().back(), "menu:idle");
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/recording_indicators.h"

namespace orlix::platform::testing {

// The three setters all go through record(), so one list keeps the order between different kinds
// of change as well as within one kind.
class FakeRecordingIndicators final : public RecordingIndicators {
 public:
  void set_tray_tooltip(std::string_view text) override { record("tooltip:" + std::string(text)); }
  void set_menu_recording_label(std::string_view state) override { record("menu:" + std::string(state)); }
  void set_menu_recording_accelerator(std::string_view accelerator) override {
    record("accelerator:" + std::string(accelerator));
  }

  // Hands out a copy, so later changes do not show in it. Before the first change it is empty, and
  // back() must not be called on it.
  std::vector<std::string> calls() const {
    std::lock_guard lock(mu_);
    return calls_;
  }
  void clear() {
    std::lock_guard lock(mu_);
    calls_.clear();
  }

 private:
  // Takes mu_ itself and the mutex is not recursive, so a caller must not already hold it. An
  // empty text still leaves an entry, such as "tooltip:".
  void record(std::string call) {
    std::lock_guard lock(mu_);
    calls_.push_back(std::move(call));
  }
  mutable std::mutex mu_;
  std::vector<std::string> calls_;
};

}  // namespace orlix::platform::testing
