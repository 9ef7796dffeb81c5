// A Notifier that records every notification it shows, or fails like a desktop without a notification server.
// A test may run code inside show() (an account switch while a notification is on screen) through on_show.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/notifier.h"

namespace orlix::platform::testing {

struct ShownNotification {
  std::string title;
  std::optional<std::string> body;
  friend bool operator==(const ShownNotification&, const ShownNotification&) = default;
};

class FakeNotifier : public Notifier {
 public:
  Status show(const std::string& title, const std::optional<std::string>& body) override {
    std::function<void()> hook;
    {
      std::lock_guard lock(mu_);
      ++attempts_;
      if (failure_) return error::Error::external_service(*failure_);
      shown_.push_back({title, body});
      hook = on_show_;
    }
    if (hook) hook();
    return ok();
  }
  bool available() const override {
    std::lock_guard lock(mu_);
    return !failure_.has_value();
  }

  // While set, every show fails with this text and records nothing.
  void set_failure(std::optional<std::string> text) {
    std::lock_guard lock(mu_);
    failure_ = std::move(text);
  }
  // Runs after each successful show, outside the fake's lock, on the caller's thread.
  void on_show(std::function<void()> hook) {
    std::lock_guard lock(mu_);
    on_show_ = std::move(hook);
  }
  std::vector<ShownNotification> shown() const {
    std::lock_guard lock(mu_);
    return shown_;
  }
  // Shows attempted, failed ones included.
  int attempts() const {
    std::lock_guard lock(mu_);
    return attempts_;
  }

 private:
  mutable std::mutex mu_;
  std::vector<ShownNotification> shown_;
  std::optional<std::string> failure_;
  std::function<void()> on_show_;
  int attempts_ = 0;
};

}  // namespace orlix::platform::testing
