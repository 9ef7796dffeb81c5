// Stands in for the system-wide shortcuts where none can be had (no display to grab keys on): every
// registration fails with the reason, so each caller logs its own failure line and goes on.
//   UnavailableGlobalShortcuts shortcuts(error::Error::external_service("cannot open the X display"));
// Holds no state; safe from any thread.
#pragma once

#include <utility>

#include "platform/global_shortcut_service.h"

namespace orlix::platform {

class UnavailableGlobalShortcuts final : public GlobalShortcutService {
 public:
  explicit UnavailableGlobalShortcuts(error::Error reason) : reason_(std::move(reason)) {}
  Status register_shortcut(std::string_view, ShortcutHandler) override { return reason_; }
  Status unregister_shortcut(std::string_view) override { return reason_; }
  bool is_registered(std::string_view) override { return false; }

 private:
  error::Error reason_;
};

}  // namespace orlix::platform
