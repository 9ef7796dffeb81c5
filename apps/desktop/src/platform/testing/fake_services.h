// The in-memory fakes of every platform service, together, for tests of the core and of the shell's start-up.
//   platform::testing::FakeServices fakes;
//   core.start_with_state(fakes.platform(), state);
//   fakes.permissions.set_microphone(PermissionStatus::Denied);
#pragma once

#include "platform/platform.h"
#include "platform/testing/fake_credential_store.h"
#include "platform/testing/fake_desktop_input.h"
#include "platform/testing/fake_global_shortcut_service.h"
#include "platform/testing/fake_message_dialogs.h"
#include "platform/testing/fake_notifier.h"
#include "platform/testing/fake_permissions.h"
#include "platform/testing/fake_recording_indicators.h"
#include "platform/testing/fake_settings_launcher.h"
#include "platform/testing/fake_system_audio.h"
#include "platform/testing/fake_window_shell.h"
#include "platform/testing/recording_event_sink.h"

namespace orlix::platform::testing {

// Holds the fakes by value. Their mutexes make them neither copyable nor movable, and so the whole
// struct too: create it where it will stay for the length of the test.
struct FakeServices {
  RecordingEventSink events;
  FakeWindowShell window_shell;
  FakePermissions permissions;
  FakeSettingsLauncher settings_launcher;
  FakeSystemAudio system_audio;
  FakeCredentialStore credentials;
  FakeNotifier notifier;
  FakeRecordingIndicators indicators;
  FakeDesktopInput desktop_input;
  FakeGlobalShortcutService global_shortcuts;
  FakeMessageDialogs message_dialogs;

  // The Platform refers to these very members, since they cannot be copied: what a test sets on a
  // fake later is seen by code already holding the Platform, and this struct must outlive that
  // use. The arguments are matched by position, so their order has to follow the members of
  // Platform.
  Platform platform() {
    return Platform{events,      window_shell, permissions, settings_launcher, system_audio,
                    credentials, notifier,     indicators,   desktop_input, global_shortcuts, message_dialogs};
  }
};

}  // namespace orlix::platform::testing
