// An in-memory shortcut service: registrations are a map from the keys an accelerator names to its handler, so
// that, as on a real display, two spellings of the same keys ("Ctrl+E", "Control+e") are one shortcut; a text
// that does not parse is taken as its own keys. Accelerators named in `taken` are refused as if another
// application held them, and trigger() runs a handler as a key press or release would. Every request is
// logged with its text as given ("register Escape", "unregister Escape") for order checks.
#pragma once

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/accelerator.h"
#include "platform/global_shortcut_service.h"

namespace orlix::platform::testing {

class FakeGlobalShortcutService : public GlobalShortcutService {
 public:
  Status register_shortcut(std::string_view accelerator, ShortcutHandler handler) override {
    std::lock_guard lock(mu_);
    log_.push_back("register " + std::string(accelerator));
    if (taken.count(std::string(accelerator)) > 0) {
      return error::Error::external_service("the key is held by another application");
    }
    const std::string key = keys_of(accelerator);
    if (handlers_.count(key) > 0) {
      return error::Error::external_service("already registered: " + std::string(accelerator));
    }
    handlers_[key] = std::move(handler);
    return ok();
  }
  Status unregister_shortcut(std::string_view accelerator) override {
    std::lock_guard lock(mu_);
    log_.push_back("unregister " + std::string(accelerator));
    if (handlers_.erase(keys_of(accelerator)) == 0) {
      return error::Error::not_found("not registered: " + std::string(accelerator));
    }
    return ok();
  }
  bool is_registered(std::string_view accelerator) override {
    std::lock_guard lock(mu_);
    return handlers_.count(keys_of(accelerator)) > 0;
  }

  // Runs the handler of `accelerator` as the service thread would; false when nothing is registered for it.
  bool trigger(std::string_view accelerator, ShortcutState state) {
    ShortcutHandler handler;
    {
      std::lock_guard lock(mu_);
      auto it = handlers_.find(keys_of(accelerator));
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
  static std::string keys_of(std::string_view accelerator) {
    auto parsed = parse_accelerator(accelerator);
    return parsed ? parsed->gtk_text() : std::string(accelerator);
  }

  mutable std::mutex mu_;
  std::map<std::string, ShortcutHandler> handlers_;
  std::vector<std::string> log_;
};

}  // namespace orlix::platform::testing
