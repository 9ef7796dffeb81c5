// Wakes every waiter registered at the moment of notify_all() and keeps nothing for later ones. A waiter
// registers first, then checks what it waits for, then sleeps on its registration: a change made between
// the check and the sleep has already woken the registration, so it is never missed.
//   auto waiter = notifier.register_waiter();
//   if (auto token = check()) return token;
//   clock.sleep_until(deadline, waiter.wake_token());
// A registration may outlive its notifier (a waiter still asleep when the object it watches goes): it is then
// never woken by it. Safe from any thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <stop_token>
#include <utility>

namespace orlix {

class ChangeNotifier {
  struct Registry {
    std::mutex mu;
    std::uint64_t last_id = 0;                        // guarded by mu
    std::map<std::uint64_t, std::stop_source> waiters;  // guarded by mu
  };

 public:
  // A registration; it leaves the notifier when destroyed. Move-only.
  class Waiter {
   public:
    Waiter(Waiter&& other) noexcept : registry_(std::move(other.registry_)), id_(other.id_), wake_(other.wake_) {}
    Waiter& operator=(Waiter&&) = delete;
    ~Waiter() {
      if (!registry_) return;
      std::lock_guard lock(registry_->mu);
      registry_->waiters.erase(id_);
    }
    // Requested by the first notify_all() after registration.
    std::stop_token wake_token() const { return wake_.get_token(); }
    bool woken() const { return wake_.stop_requested(); }

   private:
    friend class ChangeNotifier;
    Waiter(std::shared_ptr<Registry> registry, std::uint64_t id, std::stop_source wake)
        : registry_(std::move(registry)), id_(id), wake_(std::move(wake)) {}
    std::shared_ptr<Registry> registry_;
    std::uint64_t id_;
    std::stop_source wake_;
  };

  ChangeNotifier() = default;
  // Neither copied nor moved: a copy would share its waiters, a moved-from one would have no registry.
  ChangeNotifier(const ChangeNotifier&) = delete;
  ChangeNotifier& operator=(const ChangeNotifier&) = delete;

  Waiter register_waiter() {
    std::lock_guard lock(registry_->mu);
    const auto id = ++registry_->last_id;
    std::stop_source wake;
    registry_->waiters.emplace(id, wake);
    return Waiter(registry_, id, std::move(wake));
  }

  void notify_all() {
    std::map<std::uint64_t, std::stop_source> woken;
    {
      std::lock_guard lock(registry_->mu);
      woken.swap(registry_->waiters);
    }
    for (auto& [id, wake] : woken) wake.request_stop();
  }

 private:
  std::shared_ptr<Registry> registry_ = std::make_shared<Registry>();
};

}  // namespace orlix
