// An in-memory LoopbackSource: the test decides whether it is available, makes the next open fail, and
// delivers scripted buffers (16-bit or float, any rate and channel count) on its own thread as if the sound
// server had sent them. Buffers delivered while no stream is open, or after the stream was stopped, reach no
// callback.
//   FakeLoopbackSource source;
//   auto capture = SystemAudioCapture::create(source, 16000, 1);
//   source.deliver(FakeLoopbackSource::s16(16000, 1, {100, -100}));
// Safe from any thread; a delivery runs the callback under the fake's lock, so stop() waits for it as the real
// source does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "orlix/audio/system/loopback_source.h"

namespace orlix::audio::testing {

class FakeLoopbackSource final : public LoopbackSource {
 public:
  // One buffer as the server would deliver it.
  struct Buffer {
    std::uint32_t sample_rate = 0;
    std::uint16_t channels = 0;
    SampleFormat format = SampleFormat::I16;
    std::vector<unsigned char> bytes;
  };

  static Buffer s16(std::uint32_t sample_rate, std::uint16_t channels, const std::vector<std::int16_t>& samples) {
    return of(sample_rate, channels, SampleFormat::I16, samples.data(), samples.size() * sizeof(std::int16_t));
  }
  static Buffer f32(std::uint32_t sample_rate, std::uint16_t channels, const std::vector<float>& samples) {
    return of(sample_rate, channels, SampleFormat::F32, samples.data(), samples.size() * sizeof(float));
  }

  struct OpenRequest {
    std::uint32_t sample_rate = 0;
    std::uint16_t channels = 0;
    friend bool operator==(const OpenRequest&, const OpenRequest&) = default;
  };

  void set_available(bool available) {
    std::lock_guard lock(state_->mutex);
    state_->available = available;
  }
  // The next open() fails with an Audio error of this text.
  void fail_next_open(std::string message) {
    std::lock_guard lock(state_->mutex);
    state_->open_error = std::move(message);
  }

  bool is_available() override {
    std::lock_guard lock(state_->mutex);
    return state_->available;
  }

  Result<std::unique_ptr<LoopbackStream>> open(std::uint32_t sample_rate, std::uint16_t channels,
                                              LoopbackBufferCallback on_buffer,
                                              LoopbackErrorCallback on_error) override {
    std::lock_guard lock(state_->mutex);
    state_->opens.push_back({sample_rate, channels});
    if (state_->open_error) return error::Error::audio(*std::exchange(state_->open_error, std::nullopt));
    state_->on_buffer = std::move(on_buffer);
    state_->on_error = std::move(on_error);
    state_->streaming = true;
    return std::unique_ptr<LoopbackStream>(new Stream(state_, ++state_->generation));
  }

  // Hands `buffer` to the open stream's callback; false when it reached none.
  bool deliver(const Buffer& buffer) {
    std::lock_guard lock(state_->mutex);
    if (!state_->streaming || !state_->on_buffer) return false;
    LoopbackBuffer delivered{buffer.sample_rate, buffer.channels, buffer.format, buffer.bytes.data(),
                             buffer.bytes.size()};
    state_->on_buffer(delivered);
    return true;
  }
  // Reports a stream error to the open stream's callback; false when it reached none.
  bool fail_stream(const std::string& message) {
    std::lock_guard lock(state_->mutex);
    if (!state_->streaming || !state_->on_error) return false;
    state_->on_error(message);
    return true;
  }

  std::vector<OpenRequest> opens() const {
    std::lock_guard lock(state_->mutex);
    return state_->opens;
  }
  bool streaming() const {
    std::lock_guard lock(state_->mutex);
    return state_->streaming;
  }
  int stop_count() const {
    std::lock_guard lock(state_->mutex);
    return state_->stops;
  }

 private:
  struct State {
    mutable std::mutex mutex;
    bool available = true;
    std::optional<std::string> open_error;
    std::vector<OpenRequest> opens;
    LoopbackBufferCallback on_buffer;
    LoopbackErrorCallback on_error;
    bool streaming = false;
    int stops = 0;
    std::uint64_t generation = 0;  // of the latest open; an older stream's stop leaves a newer one running
  };

  class Stream final : public LoopbackStream {
   public:
    Stream(std::shared_ptr<State> state, std::uint64_t generation)
        : state_(std::move(state)), generation_(generation) {}
    ~Stream() override { (void)stop(); }
    Status stop() override {
      std::lock_guard lock(state_->mutex);
      if (stopped_) return {};
      stopped_ = true;
      ++state_->stops;
      if (state_->generation != generation_) return {};
      state_->streaming = false;
      state_->on_buffer = nullptr;
      state_->on_error = nullptr;
      return {};
    }

   private:
    std::shared_ptr<State> state_;
    std::uint64_t generation_;
    bool stopped_ = false;
  };

  static Buffer of(std::uint32_t sample_rate, std::uint16_t channels, SampleFormat format, const void* data,
                   std::size_t byte_count) {
    Buffer buffer{sample_rate, channels, format, std::vector<unsigned char>(byte_count)};
    if (byte_count > 0) std::memcpy(buffer.bytes.data(), data, byte_count);
    return buffer;
  }

  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace orlix::audio::testing
