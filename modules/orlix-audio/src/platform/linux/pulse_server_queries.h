// The questions the audio layer asks the sound server: its sources, one source by name, its defaults and the
// monitor of a sink. Each waits for the answer with the connection's lock held by the caller.
#pragma once

#include <pulse/sample.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/linux/pulse_connection.h"

namespace orlix::audio::pulse {

// What the server told about one source when asked.
struct SourceSnapshot {
  std::string name;         // the server's identifier, e.g. "alsa_input.pci-0000_00_1f.3.analog-stereo"
  std::string description;  // the text shown to people; may be empty
  pa_sample_spec sample_spec{};
  bool is_monitor = false;  // the monitor of an output (carries what is played), not a real input
};

struct ServerDefaults {
  std::string default_source;  // empty when the server has none
  std::string default_sink;
};

// Every source in the server's order. Errors: the connection's text.
Result<std::vector<SourceSnapshot>> list_sources(PulseConnection& connection, PulseConnection::Lock& lock);
// Nothing when no source has this name.
Result<std::optional<SourceSnapshot>> find_source(PulseConnection& connection, PulseConnection::Lock& lock,
                                                 const std::string& name);
Result<ServerDefaults> server_defaults(PulseConnection& connection, PulseConnection::Lock& lock);
// The name of `sink`'s monitor source; nothing when there is no such sink or it has no monitor.
Result<std::optional<std::string>> sink_monitor(PulseConnection& connection, PulseConnection::Lock& lock,
                                               const std::string& sink);

}  // namespace orlix::audio::pulse
