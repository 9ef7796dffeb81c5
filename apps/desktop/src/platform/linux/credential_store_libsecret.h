// The CredentialStore on the desktop keyring through the Secret Service (libsecret): one item per (service,
// account), found by those two attributes. No call waits on the user: each is cancelled after
// `call_time_limit` (a locked keyring would otherwise wait on an unlock prompt). When the keyring cannot be
// reached, does not answer in time or fails otherwise, the store logs one WARN and from then on keeps its
// secrets in this process's memory only; they are never written to a file. An item that sits in a locked
// collection is no missing item: load and remove fail with service not available "the desktop keyring is
// locked: ..." every time, and nothing moves to memory, so the caller can say the item is still there.
#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "platform/credential_store.h"

namespace orlix::platform::linux_desktop {

struct LibsecretCredentialStoreOptions {
  std::chrono::milliseconds call_time_limit{3'000};
};

class LibsecretCredentialStore final : public CredentialStore {
 public:
  explicit LibsecretCredentialStore(LibsecretCredentialStoreOptions options = {}) : options_(options) {}

  Result<std::optional<std::string>> load(std::string_view service, std::string_view account) override;
  Status save(std::string_view service, std::string_view account, std::string_view secret) override;
  Result<bool> remove(std::string_view service, std::string_view account) override;
  // False from the first fall-back to memory on.
  bool persistent() const override;

 private:
  // Switches to memory for the rest of the process, logging why once.
  void fall_back_to_memory(const std::string& reason);

  LibsecretCredentialStoreOptions options_;
  mutable std::mutex mu_;  // one keyring call at a time; guards the members below
  bool memory_only_ = false;
  std::map<std::pair<std::string, std::string>, std::string> memory_;
};

}  // namespace orlix::platform::linux_desktop
