#include "platform/linux/permissions_linux.h"

#include "platform/linux/desktop_input_x11.h"

namespace orlix::platform::linux_desktop {

PermissionStatus LinuxPermissions::microphone_status() {
  return sound_server_.answers() ? PermissionStatus::Granted : PermissionStatus::Denied;
}

bool LinuxPermissions::request_microphone() { return microphone_status() == PermissionStatus::Granted; }

bool LinuxPermissions::can_post_input_events() { return input_.can_post_key_events(); }

}  // namespace orlix::platform::linux_desktop
