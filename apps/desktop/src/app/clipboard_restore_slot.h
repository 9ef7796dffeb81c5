// The clipboard contents that the last paste put aside, waiting for its delay to pass before they go back.
// At most one restore waits at a time: a paste that starts while one waits takes it over (its contents are
// the user's, and the clipboard now holds only our earlier paste), which cancels the earlier timer, so two
// quick pastes still end with the user's clipboard.
//   auto [ticket, wake] = slot.put(saved, write);      // the paste's timer then waits on `wake`
//   if (auto pending = slot.take_if(ticket)) restore(*pending);   // when the timer fires
// Safe from any thread.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <stop_token>
#include <utility>

#include "platform/desktop_input.h"

namespace orlix::app {

class ClipboardRestoreSlot {
 public:
  struct Pending {
    platform::SavedClipboard saved;
    platform::ClipboardWrite write;  // the paste's own write, which the restore may replace
  };

  // Files a restore, cancelling any earlier one. Returns its ticket and the token that a take() requests.
  std::pair<std::uint64_t, std::stop_token> put(platform::SavedClipboard saved, platform::ClipboardWrite write) {
    std::lock_guard lock(mu_);
    if (pending_) cancel_.request_stop();
    cancel_ = std::stop_source();
    pending_ = Pending{std::move(saved), write};
    return {++ticket_, cancel_.get_token()};
  }

  // Takes the waiting restore out, whoever filed it, and cancels its timer.
  std::optional<Pending> take() {
    std::lock_guard lock(mu_);
    if (pending_) cancel_.request_stop();
    return std::exchange(pending_, std::nullopt);
  }

  // Takes the waiting restore out only when it is still the one filed under `ticket`.
  std::optional<Pending> take_if(std::uint64_t ticket) {
    std::lock_guard lock(mu_);
    if (ticket != ticket_) return std::nullopt;
    return std::exchange(pending_, std::nullopt);
  }

 private:
  std::mutex mu_;
  std::optional<Pending> pending_;
  std::stop_source cancel_;
  std::uint64_t ticket_ = 0;
};

}  // namespace orlix::app
