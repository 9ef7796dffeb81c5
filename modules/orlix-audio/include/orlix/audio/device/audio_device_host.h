// The audio-device layer under the microphone engine: which input devices exist, what each can deliver, and
// input streams that call back with blocks of device samples. The Linux implementation talks to the sound
// server (PulseAudio, or PipeWire's PulseAudio service); testing/fake_audio_device_host.h scripts devices and
// blocks for the tests.
//   auto device = host.default_input_device();
//   auto stream = device->build_input_stream({16000, 1}, SampleFormat::I16, on_block, on_error);
//   if (stream) (*stream)->play();       // blocks arrive on the layer's own thread until the stream is gone
// Host and device calls may block on the server and are made from the audio thread only. Callbacks run on the
// layer's I/O thread, never on the caller's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orlix/core/result.h"

namespace orlix::audio {

// Sample types a device may report. The engine captures from the first five; the others exist so that a device
// offering only them can be described (and refused).
enum class SampleFormat : std::uint8_t { F32, I16, I32, F64, U16, I8, U8, I64, U32 };
std::string_view debug_name(SampleFormat format);  // "F32", "I16", ...
std::size_t bytes_per_sample(SampleFormat format);

// One supported input configuration range of a device.
struct SupportedInputRange {
  std::uint16_t channels = 0;
  std::uint32_t min_sample_rate = 0;
  std::uint32_t max_sample_rate = 0;
  SampleFormat format = SampleFormat::F32;
  friend bool operator==(const SupportedInputRange&, const SupportedInputRange&) = default;
};

// A device's own default input configuration.
struct DefaultInputConfig {
  std::uint16_t channels = 0;
  std::uint32_t sample_rate = 0;
  SampleFormat format = SampleFormat::F32;
  friend bool operator==(const DefaultInputConfig&, const DefaultInputConfig&) = default;
};

// What a stream is opened with; the buffer size is always the device default.
struct StreamConfig {
  std::uint32_t sample_rate = 0;
  std::uint16_t channels = 0;
  friend bool operator==(const StreamConfig&, const StreamConfig&) = default;
};

// One delivered block: `sample_count` interleaved samples of the stream's format, native byte order, in
// `bytes` (sample_count * bytes_per_sample(format) bytes). Valid only during the callback.
struct SampleBlock {
  SampleFormat format = SampleFormat::I16;
  const void* bytes = nullptr;
  std::size_t sample_count = 0;
};

using DataCallback = std::function<void(const SampleBlock&)>;
using StreamErrorCallback = std::function<void(const std::string& message)>;

// A built input stream. Destroying it stops the capture and releases the device; after the destructor returns
// no callback runs any more.
class InputStream {
 public:
  virtual ~InputStream() = default;
  // Starts delivering blocks. Fails with the layer's own text.
  virtual Status play() = 0;
};

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  // The name shown to the user and matched against the configured microphone.
  virtual Result<std::string> name() const = 0;
  // In the device's order; empty for a device that cannot capture.
  virtual Result<std::vector<SupportedInputRange>> supported_input_configs() const = 0;
  virtual Result<DefaultInputConfig> default_input_config() const = 0;
  // Builds (does not start) a stream. Fails with the layer's own text, e.g. when the device vanished.
  virtual Result<std::unique_ptr<InputStream>> build_input_stream(const StreamConfig& config, SampleFormat format,
                                                                  DataCallback on_data,
                                                                  StreamErrorCallback on_error) const = 0;
};

class AudioDeviceHost {
 public:
  virtual ~AudioDeviceHost() = default;
  // Every device in the layer's order (inputs and others). Fails with the layer's own text.
  virtual Result<std::vector<std::shared_ptr<AudioDevice>>> devices() = 0;
  // The system's default input; nothing when there is none (or the server cannot be reached).
  virtual std::shared_ptr<AudioDevice> default_input_device() = 0;
};

}  // namespace orlix::audio
