// The sound-server implementations (PulseAudio, or PipeWire's PulseAudio service) of the audio-device layer
// and of the loopback source. Each object has its own connection and I/O thread, made by its first use (which
// also loads libpulse: an object never used costs no library and no thread); the server named by PULSE_SERVER,
// or else the session's, is contacted on first use and again after it went away. No server is ever started.
//   auto host = make_pulse_device_host();          // microphones: the server's sources, monitors left out
//   auto loopback = make_pulse_loopback_source();  // the computer's sound: the default output's monitor
// Both are used from the audio thread; their streams call back on the connection's I/O thread.
#pragma once

#include <memory>

#include "orlix/audio/device/audio_device_host.h"
#include "orlix/audio/system/loopback_source.h"
#include "orlix/core/result.h"

namespace orlix::audio {
namespace pulse {
class OnDemandPulseConnection;
}

// A client library that cannot be loaded, or an event loop that cannot start, fails the first use with
// "device not available: …" (the loader's reason for the library). The layer's "device not available" and
// "device no longer available" failures are of the AudioDeviceUnavailable kind.
std::unique_ptr<AudioDeviceHost> make_pulse_device_host();
std::unique_ptr<LoopbackSource> make_pulse_loopback_source();

// Whether the sound server answers, asked on a connection of the probe's own (made by its first question and
// kept for the next ones, so a question costs one round trip to the server and never starts a program).
//   PulseServerProbe probe;   if (probe.answers()) ...microphone usable...
// Safe from any thread; a question may block while the server is being reached.
class PulseServerProbe {
 public:
  PulseServerProbe();
  ~PulseServerProbe();
  PulseServerProbe(const PulseServerProbe&) = delete;
  PulseServerProbe& operator=(const PulseServerProbe&) = delete;

  // Nothing when the server answers a request for its information; otherwise why not, with the layer's
  // "device not available: …" text (no library, no server, or a server that stopped answering).
  Status answers();

 private:
  std::unique_ptr<pulse::OnDemandPulseConnection> connection_;
};

}  // namespace orlix::audio
