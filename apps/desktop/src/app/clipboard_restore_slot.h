// The clipboard contents that the last paste put aside, waiting for its delay to pass before they go back.
// At most one restore waits at a time: a paste that starts while one waits takes it over (its contents are
// the user's, and the clipboard now holds only our earlier paste) and cancels the earlier timer, so two
// quick pastes still end with the user's clipboard.
//   const auto ticket = slot.put(saved, write);
//   slot.attach_timer(ticket, timers.schedule_after(delay, [&] { if (auto p = slot.take_if(ticket)) restore(*p); }));
//   if (auto earlier = slot.take()) timers.cancel(earlier->timer);   // a later paste takes it over
// Safe from any thread.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/desktop_input.h"

namespace orlix::app {

class ClipboardRestoreSlot {
 public:
  struct Pending {
    platform::SavedClipboard saved;
    platform::ClipboardWrite write;  // the paste's own write, which the restore may replace
    std::optional<std::uint64_t> timer;  // the timer that restores it, once attached
  };

  // Files a restore in place of any earlier one. Returns its ticket.
  std::uint64_t put(platform::SavedClipboard saved, platform::ClipboardWrite write) {
    std::lock_guard lock(mu_);
    pending_ = Pending{std::move(saved), write, std::nullopt};
    return ++ticket_;
  }

  // Notes the timer of the restore filed under `ticket`, while it still waits.
  void attach_timer(std::uint64_t ticket, std::uint64_t timer) {
    std::lock_guard lock(mu_);
    if (ticket == ticket_ && pending_) pending_->timer = timer;
  }

  // Takes the waiting restore out, whoever filed it; the caller cancels its timer.
  std::optional<Pending> take() {
    std::lock_guard lock(mu_);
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
  std::uint64_t ticket_ = 0;
};

}  // namespace orlix::app
