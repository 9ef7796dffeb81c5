// System audio on a Linux desktop: the sound server (PulseAudio, or PipeWire speaking its protocol) offers the
// default output's monitor, readable by any program of the user's session. Capture is available exactly when
// the loopback source that recordings use can reach the server and finds that monitor; no access needs
// granting.
#pragma once

#include <memory>
#include <mutex>

#include "orlix/audio/system/loopback_source.h"
#include "platform/system_audio.h"

namespace orlix::platform::linux_desktop {

class PulseSystemAudio : public SystemAudio {
 public:
  PulseSystemAudio();
  ~PulseSystemAudio() override;
  bool is_available() override;
  bool access_granted() override;  // always true
  // "System Audio" (the default output's monitor) and "All Applications".
  Result<std::vector<std::string>> list_sources() override;
  bool request_access() override;  // always true, asks nothing

 private:
  std::mutex mu_;                                  // the source is asked from one thread at a time
  std::unique_ptr<audio::LoopbackSource> source_;  // connects (and loads libpulse) by its first question
};

}  // namespace orlix::platform::linux_desktop
