// An audio service without a sound card. A start raises the capture flag and the generation (or answers the
// error a test scripted), the stop slot behaves as the real one's, and a stop writes a 16 kHz mono WAV of
// the samples the test chose into the recordings folder and answers its result (or the scripted error). The
// microphone probe and the live frames carry what the test sends, and both go empty when a capture ends, as the
// audio thread leaves them; the flags can be set by hand. Pause, resume and cancel act on
// the running capture (a cancel writes nothing) or answer the error a test scripted. A prewarm counts its calls and
// answers what the test chose; the factory records every configuration it was asked for and can be told to
// fail.
//   auto service = app.audio.last();
//   service->set_stop_samples(std::vector<std::int16_t>(16000, 500));   // one second of audio at stop
//   service->send_input_samples(std::vector<std::int16_t>(160, 0));     // what the liveness watchdog sees
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "contracts/audio_service.h"
#include "orlix/audio/engine/microphone_engine.h"

namespace orlix::app::testing {

// One start as the service was asked for it.
struct FakeCaptureStart {
  std::string owner_key;
  std::string source;
  contracts::CaptureMode mode = contracts::CaptureMode::MicOnly;
};

// Writes a 16-bit PCM WAV of `samples` at `rate_hz`, one channel.
inline void write_test_wav(const std::filesystem::path& path, const std::vector<std::int16_t>& samples,
                           std::uint32_t rate_hz = 16000) {
  std::ofstream out(path, std::ios::binary);
  auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  const auto bytes = static_cast<std::uint32_t>(samples.size() * 2);
  out.write("RIFF", 4);
  u32(36 + bytes);
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(1);
  u32(rate_hz);
  u32(rate_hz * 2);
  u16(2);
  u16(16);
  out.write("data", 4);
  u32(bytes);
  out.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(bytes));
}

class FakeAudioService : public contracts::AudioService, public std::enable_shared_from_this<FakeAudioService> {
 public:
  explicit FakeAudioService(contracts::AudioServiceConfig config, std::filesystem::path recordings_dir = {})
      : config_(std::move(config)), recordings_dir_(std::move(recordings_dir)) {}

  bool capture_in_progress() const override { return capturing_.load() || capture_active() || finalizing() || operation_in_progress(); }
  bool capture_active() const override { return active_.load(std::memory_order_acquire); }
  bool finalizing() const override { return finalizing_.load(std::memory_order_acquire); }
  bool operation_in_progress() const override { return claimed_.load(std::memory_order_acquire); }
  std::uint64_t capture_generation() const override { return generation_.load(std::memory_order_acquire); }

  Status start(std::string_view owner_key, std::string_view source, contracts::CaptureMode mode) override {
    std::lock_guard one_at_a_time(start_mu_);  // as the audio thread answers one command after another
    wait_while_start_held();
    std::lock_guard lock(mu_);
    if (start_error_) return *start_error_;
    if (capture_in_progress()) return error::Error::audio("Audio capture is already active or finalizing");
    starts_.push_back({std::string(owner_key), std::string(source), mode});
    active_ = true;
    generation_.fetch_add(1, std::memory_order_acq_rel);
    return ok();
  }

  Result<std::unique_ptr<contracts::RecordingOperationClaim>> begin_recording_operation(std::string_view op) override {
    bool expected = false;
    if (!claimed_.compare_exchange_strong(expected, true)) {
      return error::Error::audio("Recording " + std::string(op) + " already in progress");
    }
    if (capture_active()) return std::unique_ptr<contracts::RecordingOperationClaim>(new Claim(shared_from_this()));
    claimed_ = false;
    return error::Error::audio("No active recording");
  }

  Result<audio::RecordingResultDto> stop() override {
    std::unique_lock lock(mu_);
    if (stop_hold_) {
      // A test holds the stop to run a second one meanwhile.
      stop_released_.wait(lock, [&] { return !stop_hold_; });
    }
    if (!active_) return error::Error::audio("No active recording");
    active_ = false;
    clear_published();
    if (stop_error_) return *stop_error_;
    ++stops_;
    const auto path = recordings_dir_ / ("capture-" + std::to_string(stops_) + ".wav");
    std::filesystem::create_directories(recordings_dir_);
    write_test_wav(path, stop_samples_, stop_rate_hz_);
    const auto sidecar = path.string() + ".recovery.json";
    std::ofstream(sidecar) << "{}";
    audio::RecordingResultDto result;
    result.wav_path = path.string();
    result.recovery_manifest_path = sidecar;
    result.samples_written = stop_samples_.size();
    result.duration_ms = stop_duration_ms_.value_or(stop_samples_.size() * 1000 / stop_rate_hz_);
    result.overrun_samples = overrun_samples_;
    if (keep_only_header_) std::filesystem::resize_file(path, 44);
    return result;
  }

  Status cancel_claimed() override {
    std::lock_guard lock(mu_);
    if (cancel_error_) {
      if (cancel_error_ends_capture_) active_ = false;
      return *cancel_error_;
    }
    if (!active_) return error::Error::audio("No cancellable recording");
    active_ = false;
    paused_ = false;
    clear_published();
    ++cancels_;
    return ok();
  }
  Status pause() override { return set_paused(true); }
  Status resume() override { return set_paused(false); }

  contracts::WatchReceiver<contracts::InputSamples> input_samples() const override { return input_.subscribe(); }
  Status prewarm_input() override {
    ++prewarms_;
    std::lock_guard lock(mu_);
    if (prewarm_error_) return *prewarm_error_;
    return ok();
  }
  contracts::WatchReceiver<std::optional<audio::CaptureChunk>> chunks() const override { return frames_.subscribe(); }
  Result<std::uint32_t> sample_rate() override {
    std::lock_guard lock(mu_);
    if (sample_rate_error_) return *sample_rate_error_;
    return config_.sample_rate_hz;
  }

  // --- what the test scripts ---
  const contracts::AudioServiceConfig& config() const { return config_; }
  // A capture-in-progress flag of its own, for tests of the state that need no capture.
  void set_capturing(bool on) { capturing_ = on; }
  void set_finalizing(bool on) { finalizing_ = on; }
  void set_prewarm_error(std::optional<error::Error> e) {
    std::lock_guard lock(mu_);
    prewarm_error_ = std::move(e);
  }
  // sample_rate() fails with `e` while set, as when the audio thread is gone.
  void set_sample_rate_error(std::optional<error::Error> e) {
    std::lock_guard lock(mu_);
    sample_rate_error_ = std::move(e);
  }
  void set_start_error(std::optional<error::Error> e) {
    std::lock_guard lock(mu_);
    start_error_ = std::move(e);
  }
  void set_stop_error(std::optional<error::Error> e) {
    std::lock_guard lock(mu_);
    stop_error_ = std::move(e);
  }
  // What the next stop writes: its samples, a duration other than theirs, the silence-substituted count, and
  // whether the file is cut back to its 44-byte header.
  void set_stop_samples(std::vector<std::int16_t> samples) {
    std::lock_guard lock(mu_);
    stop_samples_ = std::move(samples);
  }
  void set_stop_sample_rate(std::uint32_t rate_hz) {
    std::lock_guard lock(mu_);
    stop_rate_hz_ = rate_hz;
  }
  void set_stop_duration_ms(std::optional<std::uint64_t> ms) {
    std::lock_guard lock(mu_);
    stop_duration_ms_ = ms;
  }
  void set_overrun_samples(std::uint64_t n) {
    std::lock_guard lock(mu_);
    overrun_samples_ = n;
  }
  void set_keep_only_header(bool on) {
    std::lock_guard lock(mu_);
    keep_only_header_ = on;
  }
  // What cancel_claimed() answers instead; with `ends_capture` the capture stops all the same.
  void set_cancel_error(std::optional<error::Error> e, bool ends_capture = false) {
    std::lock_guard lock(mu_);
    cancel_error_ = std::move(e);
    cancel_error_ends_capture_ = ends_capture;
  }
  // What pause() and resume() answer instead of their own outcome.
  void set_pause_error(std::optional<error::Error> e) {
    std::lock_guard lock(mu_);
    pause_error_ = std::move(e);
  }
  bool paused() const {
    std::lock_guard lock(mu_);
    return paused_;
  }
  int cancels() const { return cancels_.load(); }
  // While held, stop() waits (after the claim) until released.
  void hold_stop(bool hold) {
    {
      std::lock_guard lock(mu_);
      stop_hold_ = hold;
    }
    stop_released_.notify_all();
  }
  // While held, start() waits before it opens the microphone until released, and a start behind it waits for
  // it; wait_for_held_start() returns once a start waits there.
  void hold_start(bool hold) {
    {
      std::lock_guard lock(start_hold_mu_);
      start_hold_ = hold;
    }
    start_hold_changed_.notify_all();
  }
  void wait_for_held_start() {
    std::unique_lock lock(start_hold_mu_);
    start_hold_changed_.wait(lock, [&] { return start_waiting_; });
  }
  void send_input_samples(contracts::InputSamples samples) { input_.send(std::move(samples)); }
  // What the live frames carry next (a capture's first chunk, for instance).
  void send_chunk(std::optional<audio::CaptureChunk> chunk) { frames_.send(std::move(chunk)); }
  // Ends the capture as the audio thread would without a stop (the recording flag falls).
  void end_capture() {
    active_ = false;
    clear_published();
  }

  int prewarms() const { return prewarms_.load(); }
  std::vector<FakeCaptureStart> starts() const {
    std::lock_guard lock(mu_);
    return starts_;
  }

 private:
  void wait_while_start_held() {
    std::unique_lock lock(start_hold_mu_);
    if (!start_hold_) return;
    start_waiting_ = true;
    start_hold_changed_.notify_all();
    start_hold_changed_.wait(lock, [&] { return !start_hold_; });
    start_waiting_ = false;
  }

  // A capture that ends leaves the microphone probe and the live frames empty.
  void clear_published() {
    input_.send(std::nullopt);
    frames_.send(std::nullopt);
  }

  Status set_paused(bool on) {
    std::lock_guard lock(mu_);
    if (pause_error_) return *pause_error_;
    if (!active_) return error::Error::audio("No active recording");
    paused_ = on;
    return ok();
  }

  class Claim final : public contracts::RecordingOperationClaim {
   public:
    explicit Claim(std::shared_ptr<FakeAudioService> service) : service_(std::move(service)) {}
    ~Claim() override { service_->claimed_ = false; }

   private:
    std::shared_ptr<FakeAudioService> service_;
  };

  contracts::AudioServiceConfig config_;
  std::filesystem::path recordings_dir_;
  std::atomic<bool> capturing_{false};
  std::atomic<bool> active_{false};
  std::atomic<bool> finalizing_{false};
  std::atomic<bool> claimed_{false};
  std::atomic<std::uint64_t> generation_{0};
  std::atomic<int> prewarms_{0};
  mutable std::mutex mu_;
  std::condition_variable stop_released_;
  std::optional<error::Error> prewarm_error_;
  std::optional<error::Error> start_error_;
  std::optional<error::Error> sample_rate_error_;
  std::optional<error::Error> stop_error_;
  std::optional<error::Error> cancel_error_;
  std::optional<error::Error> pause_error_;
  bool cancel_error_ends_capture_ = false;
  bool paused_ = false;
  std::atomic<int> cancels_{0};
  std::vector<std::int16_t> stop_samples_ = std::vector<std::int16_t>(16000, 1000);
  std::uint32_t stop_rate_hz_ = 16000;
  std::optional<std::uint64_t> stop_duration_ms_;
  std::uint64_t overrun_samples_ = 0;
  bool keep_only_header_ = false;
  bool stop_hold_ = false;
  std::mutex start_mu_;
  std::mutex start_hold_mu_;
  std::condition_variable start_hold_changed_;
  bool start_hold_ = false;     // guarded by start_hold_mu_
  bool start_waiting_ = false;  // guarded by start_hold_mu_
  int stops_ = 0;
  std::vector<FakeCaptureStart> starts_;
  contracts::WatchSender<std::optional<audio::CaptureChunk>> frames_{std::nullopt};
  contracts::WatchSender<contracts::InputSamples> input_{std::nullopt};
};

class FakeAudioServiceFactory : public contracts::AudioServiceFactory {
 public:
  Result<std::shared_ptr<contracts::AudioService>> create(const contracts::AudioServiceConfig& config,
                                               const std::filesystem::path& recordings_dir) override {
    std::lock_guard lock(mu_);
    requested_.push_back(config);
    if (failing_) return error::Error::audio("No input device");
    auto service = std::make_shared<FakeAudioService>(config, recordings_dir);
    created_.push_back(service);
    return std::shared_ptr<contracts::AudioService>(service);
  }

  Result<std::vector<std::string>> list_input_devices() override {
    std::lock_guard lock(mu_);
    return devices_;
  }

  void set_failing(bool failing) {
    std::lock_guard lock(mu_);
    failing_ = failing;
  }
  void set_devices(Result<std::vector<std::string>> devices) {
    std::lock_guard lock(mu_);
    devices_ = std::move(devices);
  }
  std::vector<contracts::AudioServiceConfig> requested() const {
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
  std::vector<contracts::AudioServiceConfig> requested_;
  std::vector<std::shared_ptr<FakeAudioService>> created_;
  bool failing_ = false;
  Result<std::vector<std::string>> devices_ = std::vector<std::string>{"Built-in Microphone", "USB Mic"};
};

}  // namespace orlix::app::testing
