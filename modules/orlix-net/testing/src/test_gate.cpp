/*
 * A one-way latch between threads: wait marks the gate as reached and blocks until open, while
 * wait_reached blocks another thread until somebody has arrived.
 */
#include "orlix/net/testing/test_gate.h"

#include <cstdio>
#include <cstdlib>

namespace orlix::net::testing {

void TestGate::open() {
  {
    std::lock_guard lock(mutex_);
    open_ = true;
  }
  changed_.notify_all();
}

void TestGate::wait() {
  std::unique_lock lock(mutex_);
  reached_ = true;
  // Both kinds of waiter sleep on changed_, so arriving has to wake them all.
  changed_.notify_all();
  changed_.wait(lock, [this] { return open_; });
}

void TestGate::wait_reached() {
  std::unique_lock lock(mutex_);
  if (changed_.wait_for(lock, kReachLimit, [this] { return reached_; })) return;
  std::fprintf(stderr, "A test gate was not reached within %lld s: the request it holds never came\n",
               static_cast<long long>(kReachLimit.count()));
  std::abort();
}

}  // namespace orlix::net::testing
