// A value behind a read-write lock. Many readers share it; a writer has it alone. A waiting writer keeps new
// readers out, so a steady stream of readers cannot starve it.
//   RwLock<PrivacyFlags> flags(...);
//   { auto f = flags.read();  use(f->offline_only); }   // const access, shared
//   { auto f = flags.write(); f->offline_only = true; }
// Guards are released when they go out of scope; do not take a second guard of the same lock on one thread.
// The lock itself tolerates a holder that threw: the guard's destructor releases it all the same.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <utility>

namespace orlix::app {

template <class T>
class RwLock {
 public:
  template <class... Args>
  explicit RwLock(Args&&... args) : value_(std::forward<Args>(args)...) {}
  RwLock(const RwLock&) = delete;
  RwLock& operator=(const RwLock&) = delete;

  class ReadGuard {
   public:
    ReadGuard(ReadGuard&& other) noexcept : lock_(std::exchange(other.lock_, nullptr)) {}
    ReadGuard& operator=(ReadGuard&&) = delete;
    ~ReadGuard() {
      if (lock_) lock_->unlock_shared();
    }
    const T& operator*() const { return lock_->value_; }
    const T* operator->() const { return &lock_->value_; }

   private:
    friend class RwLock;
    explicit ReadGuard(RwLock* lock) : lock_(lock) {}
    RwLock* lock_;
  };

  class WriteGuard {
   public:
    WriteGuard(WriteGuard&& other) noexcept : lock_(std::exchange(other.lock_, nullptr)) {}
    WriteGuard& operator=(WriteGuard&&) = delete;
    ~WriteGuard() {
      if (lock_) lock_->unlock();
    }
    T& operator*() const { return lock_->value_; }
    T* operator->() const { return &lock_->value_; }

   private:
    friend class RwLock;
    explicit WriteGuard(RwLock* lock) : lock_(lock) {}
    RwLock* lock_;
  };

  ReadGuard read() {
    std::unique_lock lock(mu_);
    readers_may_enter_.wait(lock, [&] { return !writer_active_ && writers_waiting_ == 0; });
    ++readers_;
    return ReadGuard(this);
  }

  WriteGuard write() {
    std::unique_lock lock(mu_);
    ++writers_waiting_;
    writer_may_enter_.wait(lock, [&] { return !writer_active_ && readers_ == 0; });
    --writers_waiting_;
    writer_active_ = true;
    return WriteGuard(this);
  }

  // Writers blocked in write() now; for diagnostics and tests.
  std::size_t waiting_writers() const {
    std::lock_guard lock(mu_);
    return writers_waiting_;
  }

 private:
  void unlock_shared() {
    std::lock_guard lock(mu_);
    if (--readers_ == 0) writer_may_enter_.notify_one();
  }
  void unlock() {
    std::lock_guard lock(mu_);
    writer_active_ = false;
    if (writers_waiting_ > 0) writer_may_enter_.notify_one();
    else readers_may_enter_.notify_all();
  }

  mutable std::mutex mu_;
  std::condition_variable readers_may_enter_;
  std::condition_variable writer_may_enter_;
  std::size_t readers_ = 0;
  std::size_t writers_waiting_ = 0;
  bool writer_active_ = false;
  T value_;
};

}  // namespace orlix::app
