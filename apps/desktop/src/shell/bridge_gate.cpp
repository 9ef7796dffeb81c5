/*
 * Ties each message and answer of the command bridge to one page load. begin_load and end_load
 * replace a view's entry with a new load number, and with a token or an empty string; admit
 * compares a message's start with that token, and is_current later compares the load number. One
 * mutex guards the views, the load counter and the drop counter.
 */
#include "shell/bridge_gate.h"

#include <sodium.h>

#include <array>
#include <cstdio>
#include <cstdlib>

#include "app/logging.h"
#include "orlix/core/log.h"

namespace orlix::shell {

std::string new_bridge_token() {
  // Without a working random source there is no token a page could not guess, and so no safe bridge.
  if (sodium_init() < 0) {
    std::fputs("Orlix: no cryptographic random source for the command bridge\n", stderr);
    std::abort();
  }
  std::array<unsigned char, 32> bytes{};
  randombytes_buf(bytes.data(), bytes.size());
  // Two digits for each of the 32 bytes plus the terminating null, 65 characters; the returned
  // string leaves the null out.
  std::array<char, 2 * bytes.size() + 1> hex{};
  sodium_bin2hex(hex.data(), hex.size(), bytes.data(), bytes.size());
  sodium_memzero(bytes.data(), bytes.size());
  return std::string(hex.data(), 2 * bytes.size());
}

std::optional<DropCounter::Warning> DropCounter::count(std::size_t length, TimePoint now) {
  ++unreported_;
  // With a 5 second interval, drops at 0, 2, 3 and 6 seconds warn at 0 with a count of 1 and at 6
  // with a count of 3.
  if (last_warning_ && now - *last_warning_ < interval_) return std::nullopt;
  last_warning_ = now;
  const Warning warning{unreported_, length};
  unreported_ = 0;
  return warning;
}

std::string BridgeGate::begin_load(std::uint64_t view) {
  // Made before the lock is taken, so other threads do not wait for the token source.
  std::string token = tokens_();
  std::lock_guard lock(mu_);
  views_[view] = Current{++loads_, token};
  return token;
}

void BridgeGate::end_load(std::uint64_t view) {
  std::lock_guard lock(mu_);
  if (auto found = views_.find(view); found != views_.end()) {
    // The new number also makes answers to the ended load stale, and the empty token matches no
    // message.
    found->second = Current{++loads_, ""};
  }
}

std::optional<BridgeGate::Admitted> BridgeGate::admit(std::uint64_t view, std::string_view message) {
  std::lock_guard lock(mu_);
  const auto found = views_.find(view);
  if (found != views_.end()) {
    const std::string& token = found->second.token;
    // Compared in constant time, so the time a refusal takes says nothing about how much of a guess was right.
    if (!token.empty() && message.size() >= token.size() &&
        sodium_memcmp(message.data(), token.data(), token.size()) == 0) {
      return Admitted{PageLoad{view, found->second.load}, message.substr(token.size())};
    }
  }
  drop_locked(message.size());
  return std::nullopt;
}

void BridgeGate::drop(std::size_t length) {
  std::lock_guard lock(mu_);
  drop_locked(length);
}

// The caller must hold mu_; the mutex is not recursive, so locking again here would deadlock.
void BridgeGate::drop_locked(std::size_t length) {
  if (auto warning = dropped_.count(length, clock_.now())) {
    log::warn(app::kAppTarget,
              "Dropped {} bridge message(s) without the page's bridge token (the last one {} bytes long)",
              warning->dropped, warning->last_length);
  }
}

bool BridgeGate::is_current(const PageLoad& page) const {
  std::lock_guard lock(mu_);
  const auto found = views_.find(page.view);
  return found != views_.end() && found->second.load == page.load && !found->second.token.empty();
}

}  // namespace orlix::shell
