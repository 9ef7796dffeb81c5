// The signed-in account as the capture bookkeeping sees it: the owner key that scopes local data and the
// sign-in session generation, which changes at every sign-in and sign-out. The sign-in session store
// implements it; SignedOutSession is the state of a build or a run in which nobody is signed in.
// Safe from any thread.
#pragma once

#include <cstdint>
#include <string>

namespace orlix::contracts {

// The owner key of local data when nobody is signed in.
inline constexpr const char* kSignedOutOwnerKey = "local:default";

class AccountSession {
 public:
  virtual ~AccountSession() = default;
  virtual std::string local_owner_key() const = 0;
  virtual std::uint64_t session_generation() const = 0;
};

class SignedOutSession : public AccountSession {
 public:
  std::string local_owner_key() const override { return kSignedOutOwnerKey; }
  std::uint64_t session_generation() const override { return 0; }
};

}  // namespace orlix::contracts
