// A SettingsLauncher that records the panes it was asked to open, or fails like an operating system without
// any settings program.

#pragma once

#include <mutex>
#include <system_error>
#include <vector>

#include "platform/settings_launcher.h"

namespace orlix::platform::testing {

class FakeSettingsLauncher : public SettingsLauncher {
 public:
  Status open(SettingsPane pane) override {
    std::lock_guard lock(mu_);
    if (missing_) return error::Error::io(std::make_error_code(std::errc::no_such_file_or_directory));
    opened_.push_back(pane);
    return ok();
  }
  // While true, every open fails with "No such file or directory (os error 2)".
  void set_no_program(bool missing) {
    std::lock_guard lock(mu_);
    missing_ = missing;
  }
  std::vector<SettingsPane> opened() const {
    std::lock_guard lock(mu_);
    return opened_;
  }

 private:
  mutable std::mutex mu_;
  std::vector<SettingsPane> opened_;
  bool missing_ = false;
};

}  // namespace orlix::platform::testing
