// System audio on a Linux desktop: the sound server (PulseAudio, or PipeWire speaking its protocol) offers a
// monitor source of each output device, readable by any program of the user's session. Capture is available
// when "pactl list short sources" lists a monitor; no access needs granting.
#pragma once

#include "platform/system_audio.h"

namespace orlix::platform::linux_desktop {

class PulseSystemAudio : public SystemAudio {
 public:
  bool is_available() override;
  bool access_granted() override;  // always true
  // "System Audio" (the default output's monitor) and "All Applications".
  Result<std::vector<std::string>> list_sources() override;
  bool request_access() override;  // always true, asks nothing
};

}  // namespace orlix::platform::linux_desktop
