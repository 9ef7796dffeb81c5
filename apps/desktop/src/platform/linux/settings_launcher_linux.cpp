#include "platform/linux/settings_launcher_linux.h"

#include <string>
#include <vector>

#include "platform/linux/process.h"

namespace orlix::platform::linux_desktop {
namespace {

using Command = std::vector<std::string>;

// Screen recording on macOS is what gives access to the computer's own audio; here that audio comes from the
// sound server, so that pane opens the sound settings (the mixer on its recording tab).
std::vector<Command> programs_for(SettingsPane pane) {
  switch (pane) {
    case SettingsPane::Microphone:
      return {{"gnome-control-center", "sound"}, {"systemsettings", "kcm_pulseaudio"}, {"pavucontrol", "--tab=4"}};
    case SettingsPane::Accessibility:
      return {{"gnome-control-center", "universal-access"}, {"systemsettings", "kcm_access"}};
    case SettingsPane::ScreenRecording:
      return {{"gnome-control-center", "sound"}, {"systemsettings", "kcm_pulseaudio"}, {"pavucontrol", "--tab=2"}};
  }
  return {};
}

}  // namespace

Status LinuxSettingsLauncher::open(SettingsPane pane) {
  Status last = error::Error::io(std::make_error_code(std::errc::no_such_file_or_directory));
  for (const auto& program : programs_for(pane)) {
    last = start_detached(program);
    if (last) return last;
  }
  return last;
}

}  // namespace orlix::platform::linux_desktop
