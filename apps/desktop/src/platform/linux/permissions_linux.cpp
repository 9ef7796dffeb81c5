#include "platform/linux/permissions_linux.h"

#include <cstdlib>

#include "platform/linux/process.h"

namespace orlix::platform::linux_desktop {

PermissionStatus LinuxPermissions::microphone_status() {
  auto info = run_captured({"pactl", "info"});
  return info && info->exit_code == 0 ? PermissionStatus::Granted : PermissionStatus::Denied;
}

bool LinuxPermissions::request_microphone() { return microphone_status() == PermissionStatus::Granted; }

bool LinuxPermissions::can_post_input_events() {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') return false;
  auto extensions = run_captured({"xdpyinfo", "-queryExtensions"});
  return extensions && extensions->exit_code == 0 && extensions->out.find("XTEST") != std::string::npos;
}

}  // namespace orlix::platform::linux_desktop
