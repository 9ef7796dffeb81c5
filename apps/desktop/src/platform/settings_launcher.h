// Opens the desktop's own settings where the user can grant what the core needs. On Linux the sections map to
// the desktop's sound and accessibility settings through a fixed table of programs, started with a fixed
// argument list (never through a shell); testing/fake_settings_launcher.h records what it was asked to open.
//   if (auto s = launcher.open(SettingsPane::Microphone); !s) return s.error();
// Returns as soon as the program has been started; does not wait for it. Safe from any thread.
#pragma once

#include "orlix/core/result.h"

namespace orlix::platform {

enum class SettingsPane { Microphone, Accessibility, ScreenRecording };

class SettingsLauncher {
 public:
  virtual ~SettingsLauncher() = default;
  // Starts the settings program of `pane`. Fails with the Io error of the operating system when no program of
  // the pane could be started.
  virtual Status open(SettingsPane pane) = 0;
};

}  // namespace orlix::platform
