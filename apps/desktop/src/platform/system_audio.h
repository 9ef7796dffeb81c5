// What the core can learn about capturing the computer's own audio (the "loopback"): whether it is possible
// here, whether access is granted, and which sources there are. On Linux the audio server's monitor sources
// give the computer's sound to any program of the user's session, so there is no permission to ask for.
// testing/fake_system_audio.h holds settable answers.
// Calls may block on a system query; safe from any thread.
#pragma once

#include <string>
#include <vector>

#include "orlix/core/result.h"

namespace orlix::platform {

class SystemAudio {
 public:
  virtual ~SystemAudio() = default;
  // True when system audio can be captured on this machine now.
  virtual bool is_available() = 0;
  // True when capture access is granted; never prompts.
  virtual bool access_granted() = 0;
  // The capture-source labels, "System Audio" first. Fails only when the sources cannot be listed.
  virtual Result<std::vector<std::string>> list_sources() = 0;
  // Asks for capture access where the system has such a request; true when access is granted.
  virtual bool request_access() = 0;
};

}  // namespace orlix::platform
