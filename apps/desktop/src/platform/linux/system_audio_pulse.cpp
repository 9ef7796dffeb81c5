#include "platform/linux/system_audio_pulse.h"

#include "orlix/audio/platform/pulse_audio.h"

namespace orlix::platform::linux_desktop {

PulseSystemAudio::PulseSystemAudio() : source_(audio::make_pulse_loopback_source()) {}

PulseSystemAudio::~PulseSystemAudio() = default;

bool PulseSystemAudio::is_available() {
  std::lock_guard lock(mu_);
  return source_->is_available();
}

bool PulseSystemAudio::access_granted() { return true; }

Result<std::vector<std::string>> PulseSystemAudio::list_sources() {
  return std::vector<std::string>{"System Audio", "All Applications"};
}

bool PulseSystemAudio::request_access() { return true; }

}  // namespace orlix::platform::linux_desktop
