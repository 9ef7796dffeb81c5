// Opens the desktop's sound or accessibility settings: each pane has a fixed list of settings programs (GNOME,
// KDE Plasma, then the PulseAudio mixer for the sound panes), tried in order until one starts.
#pragma once

#include "platform/settings_launcher.h"

namespace orlix::platform::linux_desktop {

class LinuxSettingsLauncher : public SettingsLauncher {
 public:
  // Fails with the error of the last program tried when none could be started.
  Status open(SettingsPane pane) override;
};

}  // namespace orlix::platform::linux_desktop
