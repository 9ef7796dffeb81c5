/*
 * Records what the computer plays by opening the monitor source of the server's default output.
 * Both the availability check and opening go through one on-demand connection and look the monitor
 * up afresh, so a changed default output counts from the next open. Opening then builds a paused
 * recording, wraps the caller's buffer callback around it and starts it. Buffers arrive on the
 * connection's I/O thread, so the callback must not wait or stop the stream from there.
 */
#include <fmt/format.h>

#include "orlix/audio/platform/pulse_audio.h"
#include "platform/linux/pulse_connection.h"
#include "platform/linux/pulse_record_stream.h"
#include "platform/linux/pulse_sample_format.h"
#include "platform/linux/pulse_server_queries.h"

namespace orlix::audio {
namespace {

using pulse::PulseConnection;
using pulse::PulseRecordStream;

class PulseLoopbackStream final : public LoopbackStream {
 public:
  explicit PulseLoopbackStream(std::unique_ptr<PulseRecordStream> stream) : stream_(std::move(stream)) {}
  Status stop() override {
    // Closing is final and may be repeated, so destroying the stream after stop() is fine.
    stream_->close();
    return {};
  }

 private:
  std::unique_ptr<PulseRecordStream> stream_;
};

class PulseLoopbackSource final : public LoopbackSource {
 public:
  // May have to connect to the server first; any error on the way counts as not available.
  bool is_available() override {
    auto connection = connection_.get();
    if (!connection) return false;
    auto lock = (*connection)->lock();
    auto monitor = default_monitor(**connection, lock);
    return monitor && !monitor->empty();
  }

  // Asks for signed 16-bit samples; each buffer says what the server really delivered.
  Result<std::unique_ptr<LoopbackStream>> open(std::uint32_t sample_rate, std::uint16_t channels,
                                              LoopbackBufferCallback on_buffer,
                                              LoopbackErrorCallback on_error) override {
    auto connection = connection_.get();
    if (!connection) return connection.error();
    std::string monitor;
    {
      // The lock ends with this block, since PulseRecordStream::open() and start() take it
      // themselves.
      auto lock = (*connection)->lock();
      auto found = default_monitor(**connection, lock);
      if (!found) return found.error();
      if (found->empty()) {
        return error::Error::audio_device_unavailable("device not available: the sound server has no output to record");
      }
      monitor = std::move(*found);
    }
    pulse::RecordRequest request{monitor, {PA_SAMPLE_S16NE, sample_rate, static_cast<std::uint8_t>(channels)},
                                 "System audio"};
    // The cast above keeps only the low 8 bits: 258 channels would become 2 and pass as stereo.
    if (channels > PA_CHANNELS_MAX) request.sample_spec.channels = 0;  // refused as invalid by open()
    auto deliver = [on_buffer = std::move(on_buffer)](const void* bytes, std::size_t byte_count,
                                                      const pa_sample_spec& sample_spec) {
      if (!on_buffer) return;
      LoopbackBuffer buffer;
      buffer.sample_rate = sample_spec.rate;
      buffer.channels = sample_spec.channels;
      buffer.format = pulse::from_pulse_format(sample_spec.format).value_or(SampleFormat::I16);
      // Valid only during the callback, as the stream drops the fragment right afterwards.
      buffer.bytes = bytes;
      buffer.byte_count = byte_count;
      on_buffer(buffer);
    };
    auto stream = PulseRecordStream::open(*connection, std::move(request), std::move(deliver), std::move(on_error));
    if (!stream) return stream.error();
    // If starting fails, leaving the function destroys the stream, which closes it.
    if (auto started = (*stream)->start(); !started) return started.error();
    return std::unique_ptr<LoopbackStream>(new PulseLoopbackStream(std::move(*stream)));
  }

 private:
  // The monitor of the default output; empty when there is no default output or it has no monitor.
  static Result<std::string> default_monitor(PulseConnection& connection, PulseConnection::Lock& lock) {
    auto defaults = pulse::server_defaults(connection, lock);
    if (!defaults) return defaults.error();
    if (defaults->default_sink.empty()) return std::string();
    auto monitor = pulse::sink_monitor(connection, lock, defaults->default_sink);
    if (!monitor) return monitor.error();
    return monitor->value_or(std::string());
  }

  pulse::OnDemandPulseConnection connection_{"Orlix"};
};

}  // namespace

std::unique_ptr<LoopbackSource> make_pulse_loopback_source() { return std::make_unique<PulseLoopbackSource>(); }

}  // namespace orlix::audio
