// A CredentialStore in a map, with a switch that makes every call fail as a keyring that cannot be reached.
// Counts the calls so tests can see what reached the keyring.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "platform/credential_store.h"

namespace orlix::platform::testing {

class FakeCredentialStore : public CredentialStore {
 public:
  Result<std::optional<std::string>> load(std::string_view service, std::string_view account) override {
    std::lock_guard lock(mu_);
    ++calls_;
    if (failing_) return failure();
    const auto it = items_.find(key(service, account));
    if (it == items_.end()) return std::optional<std::string>();
    return std::optional<std::string>(it->second);
  }
  Status save(std::string_view service, std::string_view account, std::string_view secret) override {
    std::lock_guard lock(mu_);
    ++calls_;
    if (failing_ || failing_saves_) return failure();
    items_[key(service, account)] = std::string(secret);
    return ok();
  }
  Result<bool> remove(std::string_view service, std::string_view account) override {
    std::lock_guard lock(mu_);
    ++calls_;
    if (failing_) return failure();
    return items_.erase(key(service, account)) > 0;
  }

  // While true every call fails with "External service error: keyring unavailable".
  void set_failing(bool failing) {
    std::lock_guard lock(mu_);
    failing_ = failing;
  }
  // While true saves fail as above; loads and removals still work.
  void set_failing_saves(bool failing) {
    std::lock_guard lock(mu_);
    failing_saves_ = failing;
  }
  // Plays a keyring that fell back to process memory: persistent() answers false.
  void set_persistent(bool persistent) {
    std::lock_guard lock(mu_);
    persistent_ = persistent;
  }
  bool persistent() const override {
    std::lock_guard lock(mu_);
    return persistent_;
  }
  void put(std::string_view service, std::string_view account, std::string secret) {
    std::lock_guard lock(mu_);
    items_[key(service, account)] = std::move(secret);
  }
  std::optional<std::string> peek(std::string_view service, std::string_view account) const {
    std::lock_guard lock(mu_);
    const auto it = items_.find(key(service, account));
    return it == items_.end() ? std::nullopt : std::optional<std::string>(it->second);
  }
  int calls() const {
    std::lock_guard lock(mu_);
    return calls_;
  }

 private:
  static std::pair<std::string, std::string> key(std::string_view service, std::string_view account) {
    return {std::string(service), std::string(account)};
  }
  static error::Error failure() { return error::Error::external_service("keyring unavailable"); }

  mutable std::mutex mu_;
  std::map<std::pair<std::string, std::string>, std::string> items_;
  bool failing_ = false;
  bool failing_saves_ = false;
  bool persistent_ = true;
  int calls_ = 0;
};

}  // namespace orlix::platform::testing
