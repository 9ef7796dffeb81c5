// Live-transcription slots that hold a session only when a test puts one there, and count what was asked of them.
//   auto cloud = std::make_shared<CountingCloudLiveTranscription>();
//   cloud->start_session();  ... revoke ...  EXPECT_EQ(cloud->sessions_aborted(), 1);
// Safe from any thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "contracts/live_transcription.h"

namespace orlix::app::testing {

// Holds the callers of a slot's abort while a test keeps it shut, for the bounded waits of their callers.
class AbortGate {
 public:
  void hold(bool on) {
    {
      std::lock_guard lock(mu_);
      held_ = on;
    }
    cv_.notify_all();
  }
  void pass() {
    std::unique_lock lock(mu_);
    cv_.wait(lock, [&] { return !held_; });
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool held_ = false;
};

class CountingCloudLiveTranscription final : public contracts::CloudLiveTranscription {
 public:
  void start_session() { active_ = true; }
  bool active() const { return active_; }
  // While held, abort_active() waits until released.
  void hold_aborts(bool on) { gate_.hold(on); }
  void abort_active() override {
    gate_.pass();
    ++abort_calls_;
    if (active_.exchange(false)) ++sessions_aborted_;
  }
  int abort_calls() const { return abort_calls_; }
  int sessions_aborted() const { return sessions_aborted_; }

 private:
  AbortGate gate_;
  std::atomic<bool> active_{false};
  std::atomic<int> abort_calls_{0};
  std::atomic<int> sessions_aborted_{0};
};

class CountingDirectLiveTranscription final : public contracts::DirectLiveTranscription {
 public:
  void start_session() { active_ = true; }
  bool active() const { return active_; }
  std::unique_ptr<contracts::LiveTranscriptionStop> take_active() override {
    ++take_calls_;
    if (!active_.exchange(false)) return nullptr;
    return std::make_unique<Stop>(stopped_);
  }
  int take_calls() const { return take_calls_; }
  int sessions_stopped() const { return stopped_; }

 private:
  class Stop final : public contracts::LiveTranscriptionStop {
   public:
    explicit Stop(std::atomic<int>& stopped) : stopped_(stopped) {}
    ~Stop() override { ++stopped_; }
    Result<std::string> stop_and_get_final() override { return std::string(); }

   private:
    std::atomic<int>& stopped_;
  };
  std::atomic<bool> active_{false};
  std::atomic<int> take_calls_{0};
  std::atomic<int> stopped_{0};
};

// A direct slot whose session answers the final text the test scripted: a text, an error, or nothing until the
// test calls release() (a session that never answers). Counts takes and the stop handles destroyed.
class ScriptedDirectLiveTranscription final : public contracts::DirectLiveTranscription {
 public:
  void start_session(Result<std::string> final_text) {
    std::lock_guard lock(state_->mu);
    state_->active = true;
    state_->final_text = std::move(final_text);
    state_->answers = true;
  }
  void start_silent_session() {
    std::lock_guard lock(state_->mu);
    state_->active = true;
    state_->answers = false;
  }
  // Lets every unanswered stop return (with an error).
  void release() {
    {
      std::lock_guard lock(state_->mu);
      state_->released = true;
    }
    state_->cv.notify_all();
  }
  // Blocks until the stop of a silent session waits for its answer.
  void wait_for_silent_stop() {
    std::unique_lock lock(state_->mu);
    state_->cv.wait(lock, [&] { return state_->silent_stops > 0; });
  }
  // While held, take_active() waits until released.
  void hold_takes(bool on) { gate_.hold(on); }
  std::unique_ptr<contracts::LiveTranscriptionStop> take_active() override {
    gate_.pass();
    std::lock_guard lock(state_->mu);
    ++state_->takes;
    if (!std::exchange(state_->active, false)) return nullptr;
    return std::make_unique<Stop>(state_);
  }
  int takes() const {
    std::lock_guard lock(state_->mu);
    return state_->takes;
  }
  int dropped() const {
    std::lock_guard lock(state_->mu);
    return state_->dropped;
  }

 private:
  struct State {
    mutable std::mutex mu;
    std::condition_variable cv;
    bool active = false;
    bool answers = true;
    bool released = false;
    Result<std::string> final_text = std::string();
    int takes = 0;
    int dropped = 0;
    int silent_stops = 0;
  };
  class Stop final : public contracts::LiveTranscriptionStop {
   public:
    explicit Stop(std::shared_ptr<State> state) : state_(std::move(state)) {}
    ~Stop() override {
      std::lock_guard lock(state_->mu);
      ++state_->dropped;
    }
    Result<std::string> stop_and_get_final() override {
      std::unique_lock lock(state_->mu);
      if (!state_->answers) {
        ++state_->silent_stops;
        state_->cv.notify_all();
        state_->cv.wait(lock, [&] { return state_->released; });
        return error::Error::audio("Live session released");
      }
      return state_->final_text;
    }

   private:
    std::shared_ptr<State> state_;
  };
  AbortGate gate_;
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace orlix::app::testing
