// The operating-system services the application core uses, handed in as one struct of references: main()
// fills it with the Linux implementations and the desktop shell, the command-line runner with the Linux
// probes and the headless shell, tests with the fakes of platform/testing. The referenced objects must outlive
// every user of the struct.
#pragma once

#include "platform/credential_store.h"
#include "platform/desktop_input.h"
#include "platform/event_sink.h"
#include "platform/global_shortcut_service.h"
#include "platform/message_dialogs.h"
#include "platform/notifier.h"
#include "platform/permissions.h"
#include "platform/recording_indicators.h"
#include "platform/settings_launcher.h"
#include "platform/system_audio.h"
#include "platform/window_shell.h"

namespace orlix::platform {

struct Platform {
  EventSink& events;
  WindowShell& window_shell;
  Permissions& permissions;
  SettingsLauncher& settings_launcher;
  SystemAudio& system_audio;
  CredentialStore& credentials;
  Notifier& notifier;
  RecordingIndicators& indicators;
  DesktopInput& desktop_input;
  GlobalShortcutService& global_shortcuts;
  MessageDialogs& message_dialogs;
};

}  // namespace orlix::platform
