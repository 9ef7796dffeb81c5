// Scripted microphone engines and system audio for the audio service's tests. A FakeEngineScript, shared by
// the factory and every engine it made, decides what creation, start, stop and prewarm answer, can hold a stop
// until the test releases it, records what the thread asked for, and lets the test send chunks into the
// running capture. Captures reserve real WAV names and take real recovery leases in the given folder, so the
// sidecars the thread publishes are the real ones.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "audio_service/system_audio_input.h"
#include "orlix/audio/engine/microphone_engine.h"
#include "orlix/audio/engine/recording_file.h"
#include "orlix/audio/recovery/capture_recovery_lease.h"

namespace orlix::audio_service::testing {

struct FakeEngineScript {
  std::mutex mu;
  std::condition_variable changed;

  // Answers of successive creations and starts, consumed in order: an error, or nullopt for success. An
  // empty queue means success.
  std::deque<std::optional<error::Error>> create_results;
  std::deque<std::optional<error::Error>> start_results;
  std::optional<error::Error> stop_error;
  std::optional<error::Error> prewarm_error;
  std::uint32_t sample_rate = 16000;
  bool throw_on_create = false;  // the thread's unexpected failure
  bool hold_stop = false;        // stop() waits until release_stop()
  std::uint64_t duration_ms = 1200;

  // What happened.
  std::vector<audio::AudioConfig> created;  // configs of every creation attempt
  int live_engines = 0;
  int starts = 0, stops = 0, cancels = 0, pauses = 0, resumes = 0, prewarms = 0;
  bool stop_entered = false;
  std::optional<audio::BroadcastSender<audio::CaptureChunk>> chunks;  // of the running capture
  std::filesystem::path last_wav;

  void release_stop() {
    std::lock_guard lock(mu);
    hold_stop = false;
    changed.notify_all();
  }
  void wait_stop_entered() {
    std::unique_lock lock(mu);
    changed.wait(lock, [&] { return stop_entered; });
  }
  // Sends one chunk into the running capture; false when none runs.
  bool send_chunk(audio::CaptureChunk chunk) {
    std::lock_guard lock(mu);
    if (!chunks) return false;
    chunks->send(std::move(chunk));
    return true;
  }
};

class FakeEngine : public audio::MicrophoneEngine {
 public:
  FakeEngine(std::shared_ptr<FakeEngineScript> script, audio::AudioConfig config, std::filesystem::path dir)
      : script_(std::move(script)), config_(std::move(config)), dir_(std::move(dir)) {
    config_.sample_rate = script_->sample_rate;
    std::lock_guard lock(script_->mu);
    ++script_->live_engines;
  }
  ~FakeEngine() override {
    std::lock_guard lock(script_->mu);
    --script_->live_engines;
  }

  const audio::AudioConfig& config() const override { return config_; }

  Result<audio::StartedCapture> start_capture(std::optional<audio::RecoveryContext> context) override {
    std::lock_guard lock(script_->mu);
    ++script_->starts;
    if (!script_->start_results.empty()) {
      auto e = script_->start_results.front();
      script_->start_results.pop_front();
      if (e) return *e;
    }
    auto prepared = audio::prepare_recording(dir_);
    if (!prepared) return prepared.error();
    wav_ = prepared->path();
    (void)prepared->take_file();  // the file stays, as a recording's does
    script_->last_wav = wav_;
    std::optional<audio::CaptureRecoveryLease> lease;
    if (context) {
      auto taken = audio::begin_capture_recovery(wav_, std::move(*context));
      if (!taken) return taken.error();
      lease.emplace(std::move(*taken));
    }
    script_->chunks.emplace(audio::kCaptureChunkChannelCapacity);
    auto rx = script_->chunks->subscribe();
    return audio::StartedCapture{std::move(rx), std::move(lease)};
  }

  Result<audio::RecordingResult> stop() override {
    std::unique_lock lock(script_->mu);
    ++script_->stops;
    script_->stop_entered = true;
    script_->changed.notify_all();
    script_->changed.wait(lock, [&] { return !script_->hold_stop; });
    script_->chunks.reset();
    if (script_->stop_error) return *script_->stop_error;
    // A tiny valid WAV: 44-byte header and 4 samples.
    std::ofstream out(wav_, std::ios::binary | std::ios::trunc);
    static const unsigned char kWav[] = {'R', 'I', 'F', 'F', 44, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                                         16, 0, 0, 0, 1, 0, 1, 0, 0x80, 0x3e, 0, 0, 0, 0x7d, 0, 0, 2, 0, 16, 0,
                                         'd', 'a', 't', 'a', 8, 0, 0, 0, 1, 0, 2, 0, 3, 0, 4, 0};
    out.write(reinterpret_cast<const char*>(kWav), sizeof(kWav));
    return audio::RecordingResult{wav_, 4, script_->duration_ms, 0, 0.5f};
  }

  void cancel() override {
    std::lock_guard lock(script_->mu);
    ++script_->cancels;
    script_->chunks.reset();
    std::error_code ec;
    std::filesystem::remove(wav_, ec);
  }
  void pause() override {
    std::lock_guard lock(script_->mu);
    ++script_->pauses;
  }
  void resume() override {
    std::lock_guard lock(script_->mu);
    ++script_->resumes;
  }
  Status prewarm_input(std::chrono::milliseconds) override {
    std::lock_guard lock(script_->mu);
    ++script_->prewarms;
    if (script_->prewarm_error) return *script_->prewarm_error;
    return ok();
  }

 private:
  std::shared_ptr<FakeEngineScript> script_;
  audio::AudioConfig config_;
  std::filesystem::path dir_;
  std::filesystem::path wav_;
};

class FakeEngineFactory : public audio::MicrophoneEngineFactory {
 public:
  explicit FakeEngineFactory(std::shared_ptr<FakeEngineScript> script) : script_(std::move(script)) {}

  Result<std::unique_ptr<audio::MicrophoneEngine>> create(const audio::AudioConfig& config,
                                                          const std::filesystem::path& output_dir) override {
    {
      std::lock_guard lock(script_->mu);
      script_->created.push_back(config);
      if (script_->throw_on_create) throw std::runtime_error("engine exploded");
      if (!script_->create_results.empty()) {
        auto e = script_->create_results.front();
        script_->create_results.pop_front();
        if (e) return *e;
      }
    }
    return std::unique_ptr<audio::MicrophoneEngine>(std::make_unique<FakeEngine>(script_, config, output_dir));
  }
  Result<std::vector<std::string>> list_devices() override { return std::vector<std::string>{"Fake Mic"}; }

 private:
  std::shared_ptr<FakeEngineScript> script_;
};

// System audio whose samples and verified rate the test sets.
struct FakeSystemAudioScript {
  std::mutex mu;
  std::optional<error::Error> start_error;
  std::optional<std::uint32_t> reported_rate;  // absent: the asked rate
  std::optional<std::uint32_t> verified_rate;
  std::deque<float> samples;
  int starts = 0, stops = 0;
  std::vector<std::size_t> reads;  // the `max` of every read
};

class FakeSystemAudioInput : public SystemAudioInput {
 public:
  FakeSystemAudioInput(std::shared_ptr<FakeSystemAudioScript> script, std::uint32_t rate)
      : script_(std::move(script)), rate_(rate) {}
  std::uint32_t sample_rate() const override { return rate_; }
  std::uint16_t channels() const override { return 1; }
  std::optional<std::uint32_t> verified_sample_rate() const override {
    std::lock_guard lock(script_->mu);
    return script_->verified_rate;
  }
  std::vector<float> read_samples(std::size_t max) override {
    std::lock_guard lock(script_->mu);
    script_->reads.push_back(max);
    std::vector<float> out;
    while (!script_->samples.empty() && out.size() < max) {
      out.push_back(script_->samples.front());
      script_->samples.pop_front();
    }
    return out;
  }
  Status stop() override {
    std::lock_guard lock(script_->mu);
    ++script_->stops;
    return ok();
  }

 private:
  std::shared_ptr<FakeSystemAudioScript> script_;
  std::uint32_t rate_;
};

class FakeSystemAudioSource : public SystemAudioSource {
 public:
  explicit FakeSystemAudioSource(std::shared_ptr<FakeSystemAudioScript> script) : script_(std::move(script)) {}
  Result<std::unique_ptr<SystemAudioInput>> start(std::uint32_t sample_rate) override {
    std::lock_guard lock(script_->mu);
    ++script_->starts;
    if (script_->start_error) return *script_->start_error;
    return std::unique_ptr<SystemAudioInput>(
        std::make_unique<FakeSystemAudioInput>(script_, script_->reported_rate.value_or(sample_rate)));
  }

 private:
  std::shared_ptr<FakeSystemAudioScript> script_;
};

}  // namespace orlix::audio_service::testing
