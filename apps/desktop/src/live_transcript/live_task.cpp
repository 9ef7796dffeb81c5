#include "live_transcript/live_task.h"

#include <utility>

namespace orlix::live_transcript {

LiveTask LiveTask::spawn(const BlockingSpawner& spawn, std::function<void(std::stop_token)> body) {
  LiveTask task;
  task.state_ = std::make_shared<State>();
  spawn([state = task.state_, body = std::move(body)] {
    // Marked done however the body leaves, an exception included, so that a join never waits for a task that
    // is no longer running.
    struct MarkDone {
      State& state;
      ~MarkDone() {
        {
          std::lock_guard lock(state.mu);
          state.done = true;
        }
        state.done_cv.notify_all();
        state.ended.request_stop();
      }
    } mark_done{*state};
    body(state->stop.get_token());
  });
  return task;
}

bool LiveTask::finished() const {
  if (!state_) return true;
  std::lock_guard lock(state_->mu);
  return state_->done;
}

std::stop_token LiveTask::ended() const {
  if (state_) return state_->ended.get_token();
  std::stop_source none;
  none.request_stop();
  return none.get_token();
}

void LiveTask::join() const {
  if (!state_) return;
  std::unique_lock lock(state_->mu);
  state_->done_cv.wait(lock, [&] { return state_->done; });
}

}  // namespace orlix::live_transcript
