/*
 * Presents one sound server source as an input device. The configuration queries look the source
 * up on the server each time, so they reflect its present sample format and fail once it has gone.
 * Opening a stream skips that lookup: it turns the requested configuration into a record request
 * by source name and wraps the caller's data callback, so that raw bytes arrive as typed sample
 * blocks.
 */
#include "platform/linux/pulse_device.h"

#include <fmt/format.h>

#include "platform/linux/pulse_record_stream.h"
#include "platform/linux/pulse_sample_format.h"

namespace orlix::audio::pulse {
namespace {

// Adapts a record stream to the InputStream interface and owns it, so destroying this object
// destroys the stream.
class PulseInputStream final : public InputStream {
 public:
  explicit PulseInputStream(std::unique_ptr<PulseRecordStream> stream) : stream_(std::move(stream)) {}
  Status play() override { return stream_->start(); }

 private:
  std::unique_ptr<PulseRecordStream> stream_;
};

}  // namespace

// Offers the source's own channel count and mono, each as I16 and F32: a stereo source gives 4
// ranges, a mono source 2.
std::vector<SupportedInputRange> supported_ranges(const pa_sample_spec& source_spec) {
  std::vector<std::uint16_t> channel_counts = {source_spec.channels};
  if (source_spec.channels != 1) channel_counts.push_back(1);
  std::vector<SupportedInputRange> ranges;
  for (const std::uint16_t channels : channel_counts) {
    for (const SampleFormat format : {SampleFormat::I16, SampleFormat::F32}) {
      // The rate is left open up to libpulse's maximum, because the server resamples to what a
      // stream asks for.
      ranges.push_back({channels, 1, PA_RATE_MAX, format});
    }
  }
  return ranges;
}

DefaultInputConfig default_config(const pa_sample_spec& source_spec) {
  const auto format = from_pulse_format(source_spec.format);
  // F32 stands in when the source's own format has no counterpart in SampleFormat.
  return {source_spec.channels, source_spec.rate, format.value_or(SampleFormat::F32)};
}

Result<std::string> PulseDevice::name() const {
  return source_.description.empty() ? source_.name : source_.description;
}

Result<SourceSnapshot> PulseDevice::current_source() const {
  auto lock = connection_->lock();
  auto found = find_source(*connection_, lock, source_.name);
  if (!found) return found.error();
  // Two results are nested here: the outer one fails when the query does, the inner one is empty
  // when no source has this name.
  if (!*found) {
    return error::Error::audio_device_unavailable(fmt::format("device no longer available: {}", source_.name));
  }
  return std::move(**found);
}

Result<std::vector<SupportedInputRange>> PulseDevice::supported_input_configs() const {
  auto source = current_source();
  if (!source) return source.error();
  return supported_ranges(source->sample_spec);
}

Result<DefaultInputConfig> PulseDevice::default_input_config() const {
  auto source = current_source();
  if (!source) return source.error();
  return default_config(source->sample_spec);
}

Result<std::unique_ptr<InputStream>> PulseDevice::build_input_stream(const StreamConfig& config,
                                                                     SampleFormat format, DataCallback on_data,
                                                                     StreamErrorCallback on_error) const {
  const auto pulse_format = to_pulse_format(format);
  if (!pulse_format) {
    return error::Error::audio(
        fmt::format("sample format not supported by the sound server: {}", debug_name(format)));
  }
  RecordRequest request{source_.name, {*pulse_format, config.sample_rate, static_cast<std::uint8_t>(config.channels)},
                        "Microphone"};
  // The cast above keeps the low 8 bits, so 258 channels would pass as 2; zero makes sure such a
  // request is not taken for a valid one.
  if (config.channels > PA_CHANNELS_MAX) request.sample_spec.channels = 0;  // refused as invalid by open()
  auto deliver = [on_data = std::move(on_data), format](const void* bytes, std::size_t byte_count,
                                                        const pa_sample_spec& sample_spec) {
    // Without a data callback the audio is dropped and the stream keeps running.
    if (!on_data) return;
    // Counts single samples over all channels: 960 bytes of I16 are 480 samples, or 240 stereo
    // frames. The block points at the bytes it was handed and makes no copy.
    on_data(SampleBlock{format, bytes, byte_count / pa_sample_size(&sample_spec)});
  };
  auto stream = PulseRecordStream::open(connection_, std::move(request), std::move(deliver), std::move(on_error));
  if (!stream) return stream.error();
  return std::unique_ptr<InputStream>(new PulseInputStream(std::move(*stream)));
}

}  // namespace orlix::audio::pulse
