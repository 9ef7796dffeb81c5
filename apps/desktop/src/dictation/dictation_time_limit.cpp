/*
 * Warns the front end that a dictation nears its time limit, then that it has reached it. One
 * shared watch holds at most one pending timer: the warning's step arms the timeout's, and the
 * session's end cancels whichever is pending. The timer's callback owns the watch while the
 * session's end hook holds it weakly, so the watch goes away with its last timer.
 */
#include "dictation/dictation_time_limit.h"

#include <memory>
#include <mutex>
#include <string>

#include "dictation/dictation_start_support.h"

namespace orlix::dictation {
namespace {

// The one pending timer of a watch, so that the session's end can drop it.
class TimeLimitWatch : public std::enable_shared_from_this<TimeLimitWatch> {
 public:
  TimeLimitWatch(const app::AppHandle& app, const app::RecordingSession& session)
      : app_(app), started_at_(session.started_at), started_steady_(session.started_steady) {}

  // Needs a watch already owned by a shared_ptr, since schedule() calls shared_from_this().
  void arm() {
    schedule(kDictationWarningAfter, [](TimeLimitWatch& watch) { watch.warn(); });
    app_.state->capture().on_recording_session_end(started_at_, [weak = weak_from_this()] {
      if (auto watch = weak.lock()) watch->end();
    });
  }

 private:
  void warn() {
    // The timer may fire just as the session ends or another begins, so each step checks again
    // that its own session is current.
    if (!dictation_session_still_current(*app_.state, started_at_)) return;
    const auto seconds_left = std::chrono::duration_cast<std::chrono::seconds>(kDictationTimeoutAfter -
                                                                                kDictationWarningAfter);
    (void)app_.platform.events.emit_json("dictation-warning", std::to_string(seconds_left.count()));
    // Counted from the session's start, not from now: a warning that runs late does not delay the
    // timeout.
    schedule(kDictationTimeoutAfter, [](TimeLimitWatch& watch) { watch.time_out(); });
  }

  void time_out() {
    if (!dictation_session_still_current(*app_.state, started_at_)) return;
    (void)app_.platform.events.emit_json("dictation-timeout", "null");
  }

  // The timer keeps the watch alive until it runs or is dropped.
  void schedule(std::chrono::seconds after_start, void (*step)(TimeLimitWatch&)) {
    std::lock_guard lock(mu_);
    // The session can end between a step's check and this point; without the flag a timer would be
    // armed that nobody cancels.
    if (ended_) return;
    timer_ = app_.timers->schedule_at(started_steady_ + after_start,
                                      [self = shared_from_this(), step] { step(*self); });
  }

  void end() {
    std::lock_guard lock(mu_);
    ended_ = true;
    if (timer_) app_.timers->cancel(*timer_);
  }

  const app::AppHandle& app_;
  const time::Timestamp started_at_;
  const time::SteadyClock::time_point started_steady_;
  std::mutex mu_;
  std::optional<app::SteadyTimers::TimerId> timer_;  // guarded by mu_
  bool ended_ = false;                               // guarded by mu_
};

}  // namespace

void watch_dictation_time_limit(const app::AppHandle& app, const app::RecordingSession& session) {
  std::make_shared<TimeLimitWatch>(app, session)->arm();
}

}  // namespace orlix::dictation
