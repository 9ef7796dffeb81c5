// One source of the sound server seen as an input device of the device layer, and what it can deliver: the
// server converts format, rate and channel count on the way, so a source accepts 16-bit and float samples at
// any rate the server knows, with its own channel count or mono.
#pragma once

#include <memory>
#include <vector>

#include "orlix/audio/device/audio_device_host.h"
#include "platform/linux/pulse_connection.h"
#include "platform/linux/pulse_server_queries.h"

namespace orlix::audio::pulse {

// The ranges a source with this own format offers, in the order reported.
std::vector<SupportedInputRange> supported_ranges(const pa_sample_spec& source_spec);
// The source's own format as the device's default configuration (float when the device layer has no type
// for it, as the server converts anyway).
DefaultInputConfig default_config(const pa_sample_spec& source_spec);

class PulseDevice final : public AudioDevice {
 public:
  PulseDevice(std::shared_ptr<PulseConnection> connection, SourceSnapshot source)
      : connection_(std::move(connection)), source_(std::move(source)) {}

  // The source's description, or its server name when it has none.
  Result<std::string> name() const override;
  // Asks the server again; "device no longer available: <name>" when the source is gone.
  Result<std::vector<SupportedInputRange>> supported_input_configs() const override;
  Result<DefaultInputConfig> default_input_config() const override;
  // Opens a paused recording of the source in `format` at the asked rate and channel count. Fails for a
  // format the server does not know ("sample format not supported by the sound server: U16"), and with the
  // recording's own texts.
  Result<std::unique_ptr<InputStream>> build_input_stream(const StreamConfig& config, SampleFormat format,
                                                          DataCallback on_data,
                                                          StreamErrorCallback on_error) const override;

  const SourceSnapshot& source() const { return source_; }

 private:
  Result<SourceSnapshot> current_source() const;

  std::shared_ptr<PulseConnection> connection_;
  SourceSnapshot source_;
};

}  // namespace orlix::audio::pulse
