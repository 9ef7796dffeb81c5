// Wakes every waiter registered at the moment of notify_all() and keeps nothing for later ones. A waiter
// registers first, then checks what it waits for, then sleeps on its registration: a change made between
// the check and the sleep has already woken the registration, so it is never missed.
//   auto waiter = notifier.register_waiter();
//   if (auto token = check()) return token;
//   clock.sleep_until(deadline, waiter.wake_token());
// Safe from any thread.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <stop_token>
#include <utility>

namespace orlix {

class ChangeNotifier {
 public:
  // A registration; it leaves the notifier when destroyed. Move-only.
  class Waiter {
   public:
    Waiter(Waiter&& other) noexcept : notifier_(std::exchange(other.notifier_, nullptr)), id_(other.id_), wake_(other.wake_) {}
    Waiter& operator=(Waiter&&) = delete;
    ~Waiter() {
      if (notifier_ != nullptr) notifier_->unregister(id_);
    }
    // Requested by the first notify_all() after registration.
    std::stop_token wake_token() const { return wake_.get_token(); }
    bool woken() const { return wake_.stop_requested(); }

   private:
    friend class ChangeNotifier;
    Waiter(ChangeNotifier* notifier, std::uint64_t id, std::stop_source wake)
        : notifier_(notifier), id_(id), wake_(std::move(wake)) {}
    ChangeNotifier* notifier_;
    std::uint64_t id_;
    std::stop_source wake_;
  };

  Waiter register_waiter() {
    std::lock_guard lock(mu_);
    const auto id = ++last_id_;
    std::stop_source wake;
    waiters_.emplace(id, wake);
    return Waiter(this, id, std::move(wake));
  }

  void notify_all() {
    std::map<std::uint64_t, std::stop_source> woken;
    {
      std::lock_guard lock(mu_);
      woken.swap(waiters_);
    }
    for (auto& [id, wake] : woken) wake.request_stop();
  }

 private:
  void unregister(std::uint64_t id) {
    std::lock_guard lock(mu_);
    waiters_.erase(id);
  }

  std::mutex mu_;
  std::uint64_t last_id_ = 0;
  std::map<std::uint64_t, std::stop_source> waiters_;
};

}  // namespace orlix
