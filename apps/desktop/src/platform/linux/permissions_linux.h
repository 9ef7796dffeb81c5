// Permissions on a Linux desktop, which has no prompts for them: the microphone is usable when the audio
// server answers ("pactl info" succeeds), and synthetic key events can be posted when the X display offers the
// XTEST extension ("xdpyinfo -queryExtensions" lists it). Each call runs its query anew and waits for it.
#pragma once

#include "platform/permissions.h"

namespace orlix::platform::linux_desktop {

class LinuxPermissions : public Permissions {
 public:
  PermissionStatus microphone_status() override;
  // There is nothing to ask: true exactly when microphone_status() is Granted.
  bool request_microphone() override;
  bool can_post_input_events() override;
};

}  // namespace orlix::platform::linux_desktop
