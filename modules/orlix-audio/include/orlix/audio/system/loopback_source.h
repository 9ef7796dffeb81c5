// Where the computer's own sound comes from: on Linux the monitor of the sound server's default output, which
// carries whatever every application plays. The system-audio capture (ring, receiver, stream wrapper) sits on
// top of this; testing/fake_loopback_source.h scripts buffers for the tests.
//   auto stream = source.open(16000, 1, on_buffer, on_error);   // buffers arrive on the source's own thread
//   (*stream)->stop();                                          // or destroy it
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "orlix/audio/device/audio_device_host.h"
#include "orlix/core/result.h"

namespace orlix::audio {

// One delivered buffer, described by what the server really delivers (which may differ from what was asked).
// `bytes` holds `byte_count` bytes of interleaved samples in native byte order; valid only during the callback.
struct LoopbackBuffer {
  std::uint32_t sample_rate = 0;  // 0: unknown
  std::uint16_t channels = 0;     // 0: unknown
  SampleFormat format = SampleFormat::I16;
  const void* bytes = nullptr;
  std::size_t byte_count = 0;
};

using LoopbackBufferCallback = std::function<void(const LoopbackBuffer&)>;
using LoopbackErrorCallback = std::function<void(const std::string& message)>;

class LoopbackStream {
 public:
  // Stops as stop() does; after the destructor returns no callback runs any more.
  virtual ~LoopbackStream() = default;
  // Stops delivering and waits until no callback is running. Idempotent.
  virtual Status stop() = 0;
};

class LoopbackSource {
 public:
  virtual ~LoopbackSource() = default;
  // True when the server is reachable and has a monitor of an output to record.
  virtual bool is_available() = 0;
  // Opens and starts a recording of the computer's sound at the asked rate and channel count. Errors are the
  // source's own texts (the caller wraps them).
  virtual Result<std::unique_ptr<LoopbackStream>> open(std::uint32_t sample_rate, std::uint16_t channels,
                                                      LoopbackBufferCallback on_buffer,
                                                      LoopbackErrorCallback on_error) = 0;
};

}  // namespace orlix::audio
