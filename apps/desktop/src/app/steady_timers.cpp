/*
 * Keeps pending timers sorted by deadline and lets one dedicated thread sleep until the first.
 * Scheduling starts that thread if none is running, or cuts its sleep short when the new timer
 * comes first; cancelling the first timer also wakes it. After each wake the thread looks at the
 * queue afresh under the mutex. It shares ownership of the queue, which can therefore outlive the
 * SteadyTimers object.
 */
#include "app/steady_timers.h"

#include <utility>

namespace orlix::app {

struct SteadyTimers::Queue {
  using Key = std::pair<time::SteadyClock::time_point, TimerId>;

  Queue(Runtime& rt, time::SteadyClock& c) : runtime(rt), clock(c) {}

  Runtime& runtime;
  time::SteadyClock& clock;
  mutable std::mutex mu;
  // The id in the key lets timers with the same deadline coexist, the one scheduled first going
  // first. Every entry has a partner in `due_of`, so both maps change together.
  std::map<Key, Runtime::Task> timers;                      // guarded by mu; earliest first
  std::map<TimerId, time::SteadyClock::time_point> due_of;  // guarded by mu
  TimerId next_id = 1;                                      // guarded by mu
  // Cleared under the same lock that found the queue empty or closed, so a later schedule_at knows
  // to start a new thread.
  bool waiting = false;                                     // guarded by mu: a thread waits for the earliest
  bool closed = false;                                      // guarded by mu
  std::stop_source wake{std::nostopstate};                  // guarded by mu: ends the current sleep

  void wake_locked() {
    // Without a sleep in progress there is nothing to stop: the waiter checks the queue again
    // before it sleeps.
    if (wake.stop_possible()) wake.request_stop();
  }

  void drop_all_locked() {
    closed = true;
    timers.clear();
    due_of.clear();
  }

  // Hands each due timer to the pool and sleeps until the next one; ends when none is left.
  static void wait_loop(const std::shared_ptr<Queue>& q) {
    std::unique_lock lock(q->mu);
    for (;;) {
      if (q->runtime.stop_token().stop_requested()) q->drop_all_locked();
      if (q->closed || q->timers.empty()) {
        q->waiting = false;
        return;
      }
      const auto first = q->timers.begin();
      const auto due = first->first.first;
      if (q->clock.now() >= due) {
        Runtime::Task task = std::move(first->second);
        // Erased first, because erasing from `timers` invalidates `first`.
        q->due_of.erase(first->first.second);
        q->timers.erase(first);
        // Unlocked while spawning, so other threads can schedule or cancel meanwhile; the loop
        // then starts over. With timers due at 100 and 200 and the clock at 250, two passes hand
        // over both without sleeping.
        lock.unlock();
        q->runtime.spawn(std::move(task));
        lock.lock();
        continue;
      }
      std::stop_source wake;
      // Both copies share one stop state. Publishing it before unlocking means a wake that arrives
      // before the sleep begins is still seen by its token.
      q->wake = wake;
      lock.unlock();
      bool reached = false;
      {
        // Passes the runtime's shutdown on to this sleep; if shutdown was already requested, the
        // callback runs during construction.
        std::stop_callback on_shutdown(q->runtime.stop_token(), [wake]() mutable { wake.request_stop(); });
        reached = q->clock.sleep_until(due, wake.get_token());
      }
      lock.lock();
      q->wake = std::stop_source(std::nostopstate);
      // Neither reached nor woken: the clock is shutting down and no timer can come due any more.
      if (!reached && !wake.stop_requested() && q->clock.now() < due) q->drop_all_locked();
    }
  }
};

SteadyTimers::SteadyTimers(Runtime& runtime, time::SteadyClock& clock)
    : queue_(std::make_shared<Queue>(runtime, clock)) {}

SteadyTimers::~SteadyTimers() {
  std::lock_guard lock(queue_->mu);
  // Closed before waking, so the waiter finds the queue closed and ends. Nothing here waits for
  // it.
  queue_->drop_all_locked();
  queue_->wake_locked();
}

SteadyTimers::TimerId SteadyTimers::schedule_at(time::SteadyClock::time_point due, Runtime::Task task) {
  bool start_waiter = false;
  TimerId id = 0;
  {
    std::lock_guard lock(queue_->mu);
    id = queue_->next_id++;
    // The task is dropped, and cancelling the returned id does nothing.
    if (queue_->closed) return id;
    // Compared before inserting. With the first timer due at 100, a new one at 80 wakes the
    // waiter, while one at 100 sorts behind it by id and does not.
    const bool earliest = queue_->timers.empty() || due < queue_->timers.begin()->first.first;
    queue_->timers.emplace(Queue::Key{due, id}, std::move(task));
    queue_->due_of.emplace(id, due);
    if (!queue_->waiting) {
      queue_->waiting = true;
      start_waiter = true;
    } else if (earliest) {
      queue_->wake_locked();
    }
  }
  // `waiting` is already set, so a concurrent call cannot start a second thread.
  if (start_waiter) queue_->runtime.spawn_dedicated([queue = queue_] { Queue::wait_loop(queue); });
  return id;
}

SteadyTimers::TimerId SteadyTimers::schedule_after(time::SteadyClock::duration delay, Runtime::Task task) {
  return schedule_at(queue_->clock.now() + delay, std::move(task));
}

void SteadyTimers::cancel(TimerId id) {
  // Declared before the lock because locals are destroyed in reverse order.
  Runtime::Task dropped;  // destroyed outside the lock
  std::lock_guard lock(queue_->mu);
  const auto found = queue_->due_of.find(id);
  if (found == queue_->due_of.end()) return;
  const Queue::Key key{found->second, id};
  const bool earliest = queue_->timers.begin()->first == key;
  const auto timer = queue_->timers.find(key);
  dropped = std::move(timer->second);
  queue_->timers.erase(timer);
  queue_->due_of.erase(found);
  // The waiter then sleeps towards the next deadline, or ends if no timer is left.
  if (earliest) queue_->wake_locked();
}

std::size_t SteadyTimers::pending() const {
  std::lock_guard lock(queue_->mu);
  return queue_->timers.size();
}

time::SteadyClock& SteadyTimers::clock() const { return queue_->clock; }

}  // namespace orlix::app
