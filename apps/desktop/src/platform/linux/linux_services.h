// The Linux implementations of the platform services that do not depend on the window: one object that both
// the desktop application and orlix-cli hold, so a new service is added here once. Each entry point adds its
// own event sink, window shell, message dialogs and system-wide shortcuts, and the desktop its tray and menu
// indicators.
//   LinuxServices linux;
//   auto shortcuts = open_session_shortcuts();
//   core.start(linux.platform(events, window_shell, dialogs, *shortcuts.service), ...);
#pragma once

#include "platform/linux/credential_store_libsecret.h"
#include "platform/linux/desktop_input_x11.h"
#include "platform/linux/global_shortcuts_x11.h"
#include "platform/linux/notifier_libnotify.h"
#include "platform/linux/permissions_linux.h"
#include "platform/linux/settings_launcher_linux.h"
#include "platform/linux/system_audio_pulse.h"
#include "platform/platform.h"

namespace orlix::platform::linux_desktop {

struct LinuxServices {
  X11DesktopInput desktop_input;  // first: the permissions ask its display connection
  LinuxPermissions permissions{desktop_input};
  LinuxSettingsLauncher settings_launcher;
  PulseSystemAudio system_audio;
  LibsecretCredentialStore credentials;
  LibnotifyNotifier notifier;
  HeadlessRecordingIndicators headless_indicators;

  // `indicators` null: the process has no tray or menu.
  Platform platform(EventSink& events, WindowShell& window_shell, MessageDialogs& message_dialogs,
                    GlobalShortcutService& global_shortcuts, RecordingIndicators* indicators = nullptr) {
    return Platform{events,      window_shell, permissions, settings_launcher, system_audio,
                    credentials, notifier,     indicators != nullptr ? *indicators : headless_indicators,
                    desktop_input, global_shortcuts, message_dialogs};
  }
};

}  // namespace orlix::platform::linux_desktop
