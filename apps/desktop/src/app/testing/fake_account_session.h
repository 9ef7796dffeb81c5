// An AccountSession whose owner key and session generation the test changes, to act out sign-in and sign-out.
#pragma once

#include <mutex>
#include <string>

#include "contracts/account_session.h"

namespace orlix::app::testing {

class FakeAccountSession : public contracts::AccountSession {
 public:
  std::string local_owner_key() const override {
    std::lock_guard lock(mu_);
    return owner_key_;
  }
  std::uint64_t session_generation() const override {
    std::lock_guard lock(mu_);
    return generation_;
  }
  // A new session of `owner_key`: the generation moves on, as every sign-in and sign-out does.
  void switch_to(std::string owner_key) {
    std::lock_guard lock(mu_);
    owner_key_ = std::move(owner_key);
    ++generation_;
  }

 private:
  mutable std::mutex mu_;
  std::string owner_key_ = contracts::kSignedOutOwnerKey;
  std::uint64_t generation_ = 0;
};

}  // namespace orlix::app::testing
