// Who may use the command bridge. Every page load of the application's page in a web view gets a token of
// its own, which only that page's bridge script knows; a message is let in only when it begins with the
// token of the load in progress in its view, and an answer only reaches the load that asked for it. Messages
// without that token (from a frame of another site, or from an earlier load of the page) are dropped before
// anything is read from them, and the gate logs no more than one WARN per interval about them, with their
// count and size but never their text.
//   BridgeGate gate(runtime.clock());
//   std::string token = gate.begin_load(view);      // goes into the page's bridge script
//   if (auto call = gate.admit(view, message)) handle(call->page, call->body);
//   if (gate.is_current(call->page)) deliver(answer);
// Safe from any thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "orlix/core/steady_clock.h"

namespace orlix::shell {

// One page load of one web view. Views are numbered by the web view host; loads by the gate, from 1.
struct PageLoad {
  std::uint64_t view = 0;
  std::uint64_t load = 0;
  bool operator==(const PageLoad&) const = default;
};

// A fresh bridge token: 32 bytes from the system's cryptographic random generator, as 64 hex digits.
std::string new_bridge_token();

// Counts dropped messages and says when to warn about them: at the first one, then at the first one after
// `interval` has passed since the last warning, covering every message dropped in between.
class DropCounter {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  struct Warning {
    std::uint64_t dropped = 0;     // messages dropped since the last warning, this one included
    std::size_t last_length = 0;   // bytes of this one
  };
  explicit DropCounter(std::chrono::steady_clock::duration interval) : interval_(interval) {}

  // Counts a dropped message of `length` bytes at `now`; a warning when one is due.
  std::optional<Warning> count(std::size_t length, TimePoint now);

 private:
  std::chrono::steady_clock::duration interval_;
  std::optional<TimePoint> last_warning_;
  std::uint64_t unreported_ = 0;
};

class BridgeGate {
 public:
  using TokenSource = std::function<std::string()>;
  static constexpr std::chrono::seconds kWarningInterval{5};

  // `clock` times the warnings and must outlive the gate.
  explicit BridgeGate(const time::SteadyClock& clock, TokenSource tokens = &new_bridge_token)
      : clock_(clock), tokens_(std::move(tokens)), dropped_(kWarningInterval) {}

  // A new load of the application's page begins in `view`: returns its token. From now on the earlier
  // loads' tokens are refused and their answers are dropped.
  std::string begin_load(std::uint64_t view);

  // The page in `view` is no longer the application's, or the view is gone: every message is refused until
  // the next begin_load.
  void end_load(std::uint64_t view);

  struct Admitted {
    PageLoad page;
    std::string_view body;  // the message after the token, a view into the message
  };
  // The load and the call text of `message` when it begins with the current token of `view`; otherwise
  // nothing, and the message counts as dropped.
  std::optional<Admitted> admit(std::uint64_t view, std::string_view message);

  // Counts a message that was refused before reaching admit() (posted while the view showed another page).
  void drop(std::size_t length);

  // Whether `page` is still the load in progress in its view.
  bool is_current(const PageLoad& page) const;

 private:
  struct Current {
    std::uint64_t load = 0;
    std::string token;  // empty after end_load
  };

  void drop_locked(std::size_t length);

  const time::SteadyClock& clock_;
  TokenSource tokens_;
  mutable std::mutex mu_;
  std::map<std::uint64_t, Current> views_;
  std::uint64_t loads_ = 0;
  DropCounter dropped_;
};

}  // namespace orlix::shell
