// An in-memory audio-device layer for the tests: scripted devices (names, supported ranges, default
// configurations, injected failures) and streams that the test drives block by block.
//   FakeAudioDeviceHost host;
//   auto mic = host.add_device({.name = "USB Mic", .ranges = {{1, 8000, 48000, SampleFormat::I16}},
//                               .default_config = DefaultInputConfig{1, 48000, SampleFormat::I16}});
//   host.set_default_input(mic);
//   ... the engine builds and plays a stream ...
//   auto stream = host.last_stream();
//   stream->deliver<std::int16_t>({1, 2, 3});            // the data callback runs before this returns
//   stream->use_own_thread();  stream->deliver<float>(...);  stream->wait_delivered();
// Every host, device and stream call may come from any thread. A stream's data callback runs on the caller
// of deliver() (synchronous mode) or on the stream's own delivery thread; once the InputStream object is
// destroyed no callback runs any more and the callbacks themselves are released.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "orlix/audio/device/audio_device_host.h"
#include "orlix/core/error.h"
#include "orlix/core/result.h"

namespace orlix::audio::testing {

template <class T>
constexpr SampleFormat sample_format_of() {
  if constexpr (std::is_same_v<T, float>) return SampleFormat::F32;
  else if constexpr (std::is_same_v<T, std::int16_t>) return SampleFormat::I16;
  else if constexpr (std::is_same_v<T, std::int32_t>) return SampleFormat::I32;
  else if constexpr (std::is_same_v<T, double>) return SampleFormat::F64;
  else if constexpr (std::is_same_v<T, std::uint16_t>) return SampleFormat::U16;
  else if constexpr (std::is_same_v<T, std::int8_t>) return SampleFormat::I8;
  else if constexpr (std::is_same_v<T, std::uint8_t>) return SampleFormat::U8;
  else if constexpr (std::is_same_v<T, std::int64_t>) return SampleFormat::I64;
  else {
    static_assert(std::is_same_v<T, std::uint32_t>, "not a device sample type");
    return SampleFormat::U32;
  }
}

// What a scripted device reports. Errors carry the given text, as Audio errors unless the script says the
// device is gone.
struct FakeDeviceScript {
  std::string name;
  std::optional<std::string> name_error;            // name() fails
  std::vector<SupportedInputRange> ranges;          // empty: not an input device
  std::optional<std::string> ranges_error;          // supported_input_configs() fails
  std::optional<DefaultInputConfig> default_config; // absent: default_input_config() fails
  std::optional<std::string> build_error;           // build_input_stream() fails
  std::optional<std::string> play_error;            // play() fails
  bool failures_say_device_gone = false;            // the errors above are of the device-unavailable kind

  error::Error failure(std::string text) const {
    return failures_say_device_gone ? error::Error::audio_device_unavailable(std::move(text))
                                    : error::Error::audio(std::move(text));
  }
};

// The test's handle on one built stream; it outlives the InputStream the engine owns.
class FakeStreamControl {
 public:
  FakeStreamControl(StreamConfig config, SampleFormat format, DataCallback on_data, StreamErrorCallback on_error)
      : config_(config), format_(format), on_data_(std::move(on_data)), on_error_(std::move(on_error)) {}
  ~FakeStreamControl() { close(); }

  const StreamConfig& config() const { return config_; }
  SampleFormat format() const { return format_; }
  bool playing() const {
    std::lock_guard lock(mu_);
    return playing_;
  }
  // True once the engine destroyed its InputStream.
  bool closed() const {
    std::lock_guard lock(mu_);
    return closed_;
  }
  int play_calls() const {
    std::lock_guard lock(mu_);
    return play_calls_;
  }

  // Delivers one block as the device would: only while playing and not closed (a block is silently lost
  // otherwise, as on a real device). In own-thread mode the block is queued and this returns at once.
  // Returns whether the block was accepted.
  template <class T>
  bool deliver(std::vector<T> samples) {
    std::vector<unsigned char> bytes(samples.size() * sizeof(T));
    if (!bytes.empty()) std::memcpy(bytes.data(), samples.data(), bytes.size());
    return deliver_raw(sample_format_of<T>(), std::move(bytes), samples.size());
  }

  // Raw bytes of any format, e.g. a block whose format differs from the stream's.
  bool deliver_raw(SampleFormat format, std::vector<unsigned char> bytes, std::size_t sample_count) {
    std::unique_lock lock(mu_);
    if (closed_ || !playing_) return false;
    if (worker_.joinable()) {
      queue_.push_back({format, std::move(bytes), sample_count});
      cv_.notify_all();
      return true;
    }
    lock.unlock();
    std::lock_guard callback_lock(callback_mu_);
    if (!on_data_) return false;
    on_data_(SampleBlock{format, bytes.data(), sample_count});
    return true;
  }

  // Switches to delivery on a thread of the stream's own (as a real device's I/O thread).
  void use_own_thread() {
    std::lock_guard lock(mu_);
    if (worker_.joinable() || closed_) return;
    worker_ = std::thread([this] { run_worker(); });
  }

  // Waits until every queued block has been handed to the data callback (or dropped by close).
  void wait_delivered() {
    std::unique_lock lock(mu_);
    cv_.wait(lock, [&] { return queue_.empty() && !in_callback_; });
  }

  // Reports a stream error through the error callback, synchronously.
  void raise_error(const std::string& message) {
    std::lock_guard callback_lock(callback_mu_);
    if (on_error_) on_error_(message);
  }

  // Called by the stream object.
  Status play(const std::optional<error::Error>& play_error) {
    std::lock_guard lock(mu_);
    ++play_calls_;
    if (play_error) return *play_error;
    playing_ = true;
    return ok();
  }

  // Stops delivery for good; after it returns no callback runs and the callbacks are destroyed.
  void close() {
    std::thread worker;
    {
      std::lock_guard lock(mu_);
      closed_ = true;
      playing_ = false;
      queue_.clear();
      worker = std::move(worker_);
      cv_.notify_all();
    }
    if (worker.joinable()) worker.join();
    DataCallback data;
    StreamErrorCallback err;
    {
      std::lock_guard callback_lock(callback_mu_);
      data = std::move(on_data_);
      err = std::move(on_error_);
      on_data_ = nullptr;
      on_error_ = nullptr;
    }
    // Destroyed outside the lock: the callbacks may own objects whose destructors take time.
  }

 private:
  struct Queued {
    SampleFormat format;
    std::vector<unsigned char> bytes;
    std::size_t count;
  };

  void run_worker() {
    std::unique_lock lock(mu_);
    for (;;) {
      cv_.wait(lock, [&] { return closed_ || !queue_.empty(); });
      if (closed_) return;
      Queued block = std::move(queue_.front());
      queue_.pop_front();
      in_callback_ = true;
      lock.unlock();
      {
        std::lock_guard callback_lock(callback_mu_);
        if (on_data_) on_data_(SampleBlock{block.format, block.bytes.data(), block.count});
      }
      lock.lock();
      in_callback_ = false;
      cv_.notify_all();
    }
  }

  const StreamConfig config_;
  const SampleFormat format_;
  mutable std::mutex mu_;
  std::condition_variable cv_;
  bool playing_ = false;    // guarded by mu_
  bool closed_ = false;     // guarded by mu_
  int play_calls_ = 0;      // guarded by mu_
  bool in_callback_ = false;  // guarded by mu_
  std::deque<Queued> queue_;  // guarded by mu_
  std::thread worker_;        // guarded by mu_
  std::mutex callback_mu_;    // held while a callback runs
  DataCallback on_data_;      // guarded by callback_mu_
  StreamErrorCallback on_error_;  // guarded by callback_mu_
};

class FakeInputStream final : public InputStream {
 public:
  FakeInputStream(std::shared_ptr<FakeStreamControl> control, std::optional<error::Error> play_error)
      : control_(std::move(control)), play_error_(std::move(play_error)) {}
  ~FakeInputStream() override { control_->close(); }
  Status play() override { return control_->play(play_error_); }

 private:
  std::shared_ptr<FakeStreamControl> control_;
  std::optional<error::Error> play_error_;
};

// Streams built on the devices of one host, in build order.
class FakeStreamLog {
 public:
  void add(std::shared_ptr<FakeStreamControl> stream) {
    std::lock_guard lock(mu_);
    streams_.push_back(std::move(stream));
  }
  std::vector<std::shared_ptr<FakeStreamControl>> all() const {
    std::lock_guard lock(mu_);
    return streams_;
  }

 private:
  mutable std::mutex mu_;
  std::vector<std::shared_ptr<FakeStreamControl>> streams_;  // guarded by mu_
};

class FakeAudioDevice final : public AudioDevice {
 public:
  FakeAudioDevice(FakeDeviceScript script, std::shared_ptr<FakeStreamLog> log)
      : script_(std::move(script)), log_(std::move(log)) {}

  Result<std::string> name() const override {
    std::lock_guard lock(mu_);
    if (script_.name_error) return script_.failure(*script_.name_error);
    return script_.name;
  }
  Result<std::vector<SupportedInputRange>> supported_input_configs() const override {
    std::lock_guard lock(mu_);
    if (script_.ranges_error) return script_.failure(*script_.ranges_error);
    return script_.ranges;
  }
  Result<DefaultInputConfig> default_input_config() const override {
    std::lock_guard lock(mu_);
    if (!script_.default_config) return error::Error::audio("device has no default input config");
    return *script_.default_config;
  }
  Result<std::unique_ptr<InputStream>> build_input_stream(const StreamConfig& config, SampleFormat format,
                                                          DataCallback on_data,
                                                          StreamErrorCallback on_error) const override {
    std::optional<error::Error> play_error;
    {
      std::lock_guard lock(mu_);
      ++build_calls_;
      if (script_.build_error) return script_.failure(*script_.build_error);
      if (script_.play_error) play_error = script_.failure(*script_.play_error);
    }
    auto control = std::make_shared<FakeStreamControl>(config, format, std::move(on_data), std::move(on_error));
    if (log_) log_->add(control);
    return std::unique_ptr<InputStream>(std::make_unique<FakeInputStream>(control, std::move(play_error)));
  }

  // Changes the script for later calls (e.g. to make the next build fail).
  template <class F>
  void update(F&& change) {
    std::lock_guard lock(mu_);
    change(script_);
  }
  int build_calls() const {
    std::lock_guard lock(mu_);
    return build_calls_;
  }

 private:
  mutable std::mutex mu_;
  FakeDeviceScript script_;       // guarded by mu_
  mutable int build_calls_ = 0;  // guarded by mu_
  std::shared_ptr<FakeStreamLog> log_;
};

class FakeAudioDeviceHost final : public AudioDeviceHost {
 public:
  // Adds a device at the end of the enumeration order.
  std::shared_ptr<FakeAudioDevice> add_device(FakeDeviceScript script) {
    auto device = make_device(std::move(script));
    std::lock_guard lock(mu_);
    devices_.push_back(device);
    return device;
  }
  // A device of this host that enumeration does not list (e.g. a default input the server hides).
  std::shared_ptr<FakeAudioDevice> make_device(FakeDeviceScript script) {
    return std::make_shared<FakeAudioDevice>(std::move(script), log_);
  }
  // The default input; nullptr means the system has none.
  void set_default_input(std::shared_ptr<FakeAudioDevice> device) {
    std::lock_guard lock(mu_);
    default_ = std::move(device);
  }
  // Makes devices() fail with this Audio text; nullopt lets it succeed again.
  void fail_enumeration(std::optional<std::string> message) {
    std::lock_guard lock(mu_);
    enumeration_error_ = std::move(message);
  }

  Result<std::vector<std::shared_ptr<AudioDevice>>> devices() override {
    std::lock_guard lock(mu_);
    if (enumeration_error_) return error::Error::audio(*enumeration_error_);
    return std::vector<std::shared_ptr<AudioDevice>>(devices_.begin(), devices_.end());
  }
  std::shared_ptr<AudioDevice> default_input_device() override {
    std::lock_guard lock(mu_);
    return default_;
  }

  // Every stream built on a device of this host, in build order.
  std::vector<std::shared_ptr<FakeStreamControl>> streams() const { return log_->all(); }
  std::shared_ptr<FakeStreamControl> last_stream() const {
    auto all = streams();
    return all.empty() ? nullptr : all.back();
  }

 private:
  const std::shared_ptr<FakeStreamLog> log_ = std::make_shared<FakeStreamLog>();
  mutable std::mutex mu_;
  std::vector<std::shared_ptr<FakeAudioDevice>> devices_;  // guarded by mu_
  std::shared_ptr<FakeAudioDevice> default_;              // guarded by mu_
  std::optional<std::string> enumeration_error_;          // guarded by mu_
};

}  // namespace orlix::audio::testing
