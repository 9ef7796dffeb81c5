// An audio service without a sound card: a capture-in-progress flag the test sets, a prewarm that counts its
// calls and answers what the test chose, no live frames, the configured rate, and a factory that records every
// configuration it was asked for and can be told to fail.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "app/audio_service.h"
#include "orlix/audio/engine/microphone_engine.h"

namespace orlix::app::testing {

class FakeAudioService : public AudioService {
 public:
  explicit FakeAudioService(AudioServiceConfig config) : config_(std::move(config)) {}
  bool capture_in_progress() const override { return capturing_.load(); }
  Status prewarm_input() override {
    ++prewarms_;
    std::lock_guard lock(mu_);
    if (prewarm_error_) return *prewarm_error_;
    return ok();
  }
  WatchReceiver<std::optional<audio::CaptureChunk>> chunks() const override { return frames_.subscribe(); }
  Result<std::uint32_t> sample_rate() override { return config_.sample_rate_hz; }

  const AudioServiceConfig& config() const { return config_; }
  void set_capturing(bool on) { capturing_ = on; }
  void set_prewarm_error(std::optional<error::Error> e) {
    std::lock_guard lock(mu_);
    prewarm_error_ = std::move(e);
  }
  int prewarms() const { return prewarms_.load(); }

 private:
  AudioServiceConfig config_;
  std::atomic<bool> capturing_{false};
  std::atomic<int> prewarms_{0};
  std::mutex mu_;
  std::optional<error::Error> prewarm_error_;
  WatchSender<std::optional<audio::CaptureChunk>> frames_{std::nullopt};
};

class FakeAudioServiceFactory : public AudioServiceFactory {
 public:
  Result<std::shared_ptr<AudioService>> create(const AudioServiceConfig& config,
                                               const std::filesystem::path&) override {
    std::lock_guard lock(mu_);
    requested_.push_back(config);
    if (failing_) return error::Error::audio("No input device");
    auto service = std::make_shared<FakeAudioService>(config);
    created_.push_back(service);
    return std::shared_ptr<AudioService>(service);
  }

  void set_failing(bool failing) {
    std::lock_guard lock(mu_);
    failing_ = failing;
  }
  std::vector<AudioServiceConfig> requested() const {
    std::lock_guard lock(mu_);
    return requested_;
  }
  // The most recently created service.
  std::shared_ptr<FakeAudioService> last() const {
    std::lock_guard lock(mu_);
    return created_.empty() ? nullptr : created_.back();
  }

 private:
  mutable std::mutex mu_;
  std::vector<AudioServiceConfig> requested_;
  std::vector<std::shared_ptr<FakeAudioService>> created_;
  bool failing_ = false;
};

}  // namespace orlix::app::testing
