// SystemAudio with answers a test sets; counts the listings so tests can check when the listing is skipped.
#pragma once

#include <mutex>
#include <optional>

#include "platform/system_audio.h"

namespace orlix::platform::testing {

class FakeSystemAudio : public SystemAudio {
 public:
  bool is_available() override {
    std::lock_guard lock(mu_);
    return available_;
  }
  bool access_granted() override {
    std::lock_guard lock(mu_);
    return granted_;
  }
  // The count goes up before the error is looked at, so a failed listing counts too. A set error
  // wins over the sources, which stay stored and are returned again once the error is set to
  // nullopt.
  Result<std::vector<std::string>> list_sources() override {
    std::lock_guard lock(mu_);
    ++listings_;
    if (listing_error_) return *listing_error_;
    return sources_;
  }
  // Answers with the same flag as access_granted() and changes nothing: after set_granted(false) a
  // request is refused and access stays refused until the test sets it.
  bool request_access() override {
    std::lock_guard lock(mu_);
    return granted_;
  }

  void set_available(bool v) { std::lock_guard lock(mu_); available_ = v; }
  void set_granted(bool v) { std::lock_guard lock(mu_); granted_ = v; }
  void set_sources(std::vector<std::string> v) { std::lock_guard lock(mu_); sources_ = std::move(v); }
  void set_listing_error(std::optional<error::Error> e) { std::lock_guard lock(mu_); listing_error_ = std::move(e); }
  int listings() const { std::lock_guard lock(mu_); return listings_; }

 private:
  mutable std::mutex mu_;
  // Left alone, the fake is a working system: available, granted and with two sources to list.
  bool available_ = true;
  bool granted_ = true;
  std::vector<std::string> sources_{"System Audio", "All Applications"};
  std::optional<error::Error> listing_error_;
  int listings_ = 0;
};

}  // namespace orlix::platform::testing
