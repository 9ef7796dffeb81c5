// Permissions with answers a test sets. request_microphone() turns a not-yet-decided state into the answer the
// test chose for the "prompt" and counts prompts, so tests can check that a decided state is never asked again.
#pragma once

#include <atomic>
#include <mutex>

#include "platform/permissions.h"

namespace orlix::platform::testing {

class FakePermissions : public Permissions {
 public:
  PermissionStatus microphone_status() override {
    std::lock_guard lock(mu_);
    return microphone_;
  }
  bool request_microphone() override {
    std::lock_guard lock(mu_);
    if (microphone_ == PermissionStatus::NotDetermined || microphone_ == PermissionStatus::Unknown) {
      ++prompts_;
      microphone_ = prompt_answer_ ? PermissionStatus::Granted : PermissionStatus::Denied;
    }
    return microphone_ == PermissionStatus::Granted;
  }
  bool can_post_input_events() override {
    std::lock_guard lock(mu_);
    return input_events_;
  }

  void set_microphone(PermissionStatus status) {
    std::lock_guard lock(mu_);
    microphone_ = status;
  }
  void set_prompt_answer(bool grant) {
    std::lock_guard lock(mu_);
    prompt_answer_ = grant;
  }
  void set_input_events(bool allowed) {
    std::lock_guard lock(mu_);
    input_events_ = allowed;
  }
  int prompts() const {
    std::lock_guard lock(mu_);
    return prompts_;
  }

 private:
  mutable std::mutex mu_;
  PermissionStatus microphone_ = PermissionStatus::NotDetermined;
  bool prompt_answer_ = true;
  bool input_events_ = false;
  int prompts_ = 0;
};

}  // namespace orlix::platform::testing
