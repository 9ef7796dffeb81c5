// A direct live-transcription manager that opens sessions only when the test lets it, for the live starts of
// captures and dictations.
//   manager->hold(true);  ... start ...  manager->wait_for_openings(1);  end the capture;  manager->hold(false);
// Safe from any thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "contracts/live_session_starter.h"
#include "contracts/live_transcription.h"
#include "orlix/audio/engine/microphone_engine.h"
#include "orlix/core/error.h"

namespace orlix::app::testing {

// A direct manager that opens sessions only when the test lets it: each opening waits while held, then takes
// the slot unless another session holds it, and answers its sequence number or the scripted error.
class HeldLiveManager final : public contracts::DirectLiveTranscription, public contracts::LiveSessionStarter {
 public:
  void hold(bool on) {
    {
      std::lock_guard lock(mu_);
      held_ = on;
    }
    cv_.notify_all();
  }
  void fail_with(error::Error e) {
    std::lock_guard lock(mu_);
    error_ = std::move(e);
  }
  // A session of another capture takes the slot.
  std::uint64_t start_other_session() {
    std::lock_guard lock(mu_);
    active_ = ++sequence_;
    return active_;
  }
  void wait_for_openings(int n) {
    std::unique_lock lock(mu_);
    cv_.wait(lock, [&] { return static_cast<int>(vocabularies_.size()) >= n; });
  }

  Result<std::uint64_t> start_with_vocabulary_owned(std::vector<std::string> vocabulary,
                                                    contracts::WatchReceiver<std::optional<audio::CaptureChunk>>,
                                                    std::uint32_t) override {
    std::unique_lock lock(mu_);
    const std::uint64_t sequence = ++sequence_;
    vocabularies_.push_back(std::move(vocabulary));
    cv_.notify_all();
    cv_.wait(lock, [&] { return !held_; });
    if (error_) return *error_;
    if (active_ == 0) active_ = sequence;
    return sequence;
  }
  bool abort_if_current(std::uint64_t sequence) override {
    std::lock_guard lock(mu_);
    aborted_.push_back(sequence);
    if (active_ != sequence) return false;
    active_ = 0;
    return true;
  }
  std::unique_ptr<contracts::LiveTranscriptionStop> take_active() override {
    std::lock_guard lock(mu_);
    active_ = 0;
    return nullptr;
  }

  std::uint64_t active() const {
    std::lock_guard lock(mu_);
    return active_;
  }
  std::vector<std::vector<std::string>> vocabularies() const {
    std::lock_guard lock(mu_);
    return vocabularies_;
  }
  std::vector<std::uint64_t> aborted() const {
    std::lock_guard lock(mu_);
    return aborted_;
  }

 private:
  mutable std::mutex mu_;
  std::condition_variable cv_;
  bool held_ = false;
  std::optional<error::Error> error_;
  std::uint64_t sequence_ = 0;
  std::uint64_t active_ = 0;
  std::vector<std::vector<std::string>> vocabularies_;
  std::vector<std::uint64_t> aborted_;
};

}  // namespace orlix::app::testing
