// Permissions on a Linux desktop, which has no prompts for them: the microphone is usable when the sound
// server answers, and synthetic key events can be posted when the X display offers the XTEST extension. Both
// are asked in process, on connections kept between questions (the desktop input's display connection, a
// sound-server connection of our own): no program is started to answer a permission question.
#pragma once

#include "orlix/audio/platform/pulse_audio.h"
#include "platform/permissions.h"

namespace orlix::platform::linux_desktop {

class X11DesktopInput;

class LinuxPermissions : public Permissions {
 public:
  // `input` is the desktop input whose key events the answer is about; it outlives this object.
  explicit LinuxPermissions(X11DesktopInput& input) : input_(input) {}

  PermissionStatus microphone_status() override;
  // There is nothing to ask: true exactly when microphone_status() is Granted.
  bool request_microphone() override;
  bool can_post_input_events() override;

 private:
  X11DesktopInput& input_;
  audio::PulseServerProbe sound_server_;
};

}  // namespace orlix::platform::linux_desktop
