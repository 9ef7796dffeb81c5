// Live-transcription slots that hold a session only when a test puts one there, and count what was asked of them.
//   auto cloud = std::make_shared<CountingCloudLiveTranscription>();
//   cloud->start_session();  ... revoke ...  EXPECT_EQ(cloud->sessions_aborted(), 1);
// Safe from any thread.
#pragma once

#include <atomic>
#include <memory>

#include "app/live_transcription.h"

namespace orlix::app::testing {

class CountingCloudLiveTranscription final : public CloudLiveTranscription {
 public:
  void start_session() { active_ = true; }
  bool active() const { return active_; }
  void abort_active() override {
    ++abort_calls_;
    if (active_.exchange(false)) ++sessions_aborted_;
  }
  int abort_calls() const { return abort_calls_; }
  int sessions_aborted() const { return sessions_aborted_; }

 private:
  std::atomic<bool> active_{false};
  std::atomic<int> abort_calls_{0};
  std::atomic<int> sessions_aborted_{0};
};

class CountingDirectLiveTranscription final : public DirectLiveTranscription {
 public:
  void start_session() { active_ = true; }
  bool active() const { return active_; }
  std::unique_ptr<LiveTranscriptionStop> take_active() override {
    ++take_calls_;
    if (!active_.exchange(false)) return nullptr;
    return std::make_unique<Stop>(stopped_);
  }
  int take_calls() const { return take_calls_; }
  int sessions_stopped() const { return stopped_; }

 private:
  class Stop final : public LiveTranscriptionStop {
   public:
    explicit Stop(std::atomic<int>& stopped) : stopped_(stopped) {}
    ~Stop() override { ++stopped_; }

   private:
    std::atomic<int>& stopped_;
  };
  std::atomic<bool> active_{false};
  std::atomic<int> take_calls_{0};
  std::atomic<int> stopped_{0};
};

}  // namespace orlix::app::testing
