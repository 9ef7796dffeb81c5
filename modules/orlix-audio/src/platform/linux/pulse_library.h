// libpulse is loaded by the first use of the sound server, not linked: with its own helpers it brings a dozen
// libraries (sound-file codecs, D-Bus, systemd…) that a start which never records would otherwise map and
// relocate. This module defines the libpulse functions it calls itself (pulse_library.cpp); each loads the
// library on its first call and forwards to it, so the callers keep using libpulse's own API.
//   if (auto problem = pulse_library_problem()) return error::Error::audio(*problem);
#pragma once

#include <optional>
#include <string>

namespace orlix::audio::pulse {

// Loads libpulse when it is not loaded yet; nothing when it is ready, else why it cannot be used: the loader's
// message ("cannot load libpulse.so.0: …") or the entry point the file lacks. The outcome of the first attempt
// stands for the life of the process.
std::optional<std::string> pulse_library_problem();

}  // namespace orlix::audio::pulse
