// An in-memory shortcut service: registrations are a map from accelerator text to handler, accelerators named
// in `taken` are refused as if another application held them, and trigger() runs a handler as a key press or
// release would. Every request is logged ("register Escape", "unregister Escape") for order checks.
#pragma once

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/global_shortcut_service.h"

namespace orlix::platform::testing {

class FakeGlobalShortcutService : public GlobalShortcutService {
 public:
  Status register_shortcut(std::string_view accelerator, ShortcutHandler handler) override {
    std::lock_guard lock(mu_);
    const std::string key(accelerator);
    log_.push_back("register " + key);
    if (taken.count(key) > 0) return error::Error::external_service("the key is held by another application");
    if (handlers_.count(key) > 0) return error::Error::external_service("already registered: " + key);
    handlers_[key] = std::move(handler);
    return ok();
  }
  Status unregister_shortcut(std::string_view accelerator) override {
    std::lock_guard lock(mu_);
    const std::string key(accelerator);
    log_.push_back("unregister " + key);
    if (handlers_.erase(key) == 0) return error::Error::not_found("not registered: " + key);
    return ok();
  }
  bool is_registered(std::string_view accelerator) override {
    std::lock_guard lock(mu_);
    return handlers_.count(std::string(accelerator)) > 0;
  }

  // Runs the handler of `accelerator` as the service thread would; false when nothing is registered for it.
  bool trigger(std::string_view accelerator, ShortcutState state) {
    ShortcutHandler handler;
    {
      std::lock_guard lock(mu_);
      auto it = handlers_.find(std::string(accelerator));
      if (it == handlers_.end()) return false;
      handler = it->second;
    }
    handler(state);
    return true;
  }
  std::vector<std::string> log() const {
    std::lock_guard lock(mu_);
    return log_;
  }

  std::set<std::string> taken;  // set before registering

 private:
  mutable std::mutex mu_;
  std::map<std::string, ShortcutHandler> handlers_;
  std::vector<std::string> log_;
};

}  // namespace orlix::platform::testing
