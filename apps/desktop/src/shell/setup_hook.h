// The start-up sequence that runs once the event loop is ready: the window-less core start-up (storage layout,
// folders, database, application state), then the desktop's own steps (overlay and microphone prewarms,
// global shortcuts, saved shortcut settings, the preferred audio input, the tray). The storage layout, the
// application-data folder, the recordings folder and the database are fatal: their ERROR line is logged and
// the error is returned. Every later step logs a WARN line when it fails and start-up goes on.
//   DesktopSurfaces surfaces(...);
//   auto app = setup_app(runtime, platform, surfaces, {});
//   if (!app) { /* report app.error() and end the process */ }
// Runs on the thread of the event loop; the desktop steps are called on that same thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/app_handle.h"
#include "app/runtime.h"
#include "app/startup.h"
#include "orlix/core/result.h"
#include "platform/platform.h"

namespace orlix::shell {

// The steps of start-up that belong to the desktop around the core. The desktop implements them over its
// toolkit; tests use a fake that records the calls and fails on demand.
class StartupSurfaces {
 public:
  virtual ~StartupSurfaces() = default;
  // Registers the global shortcuts. Failures of single shortcuts are logged by the implementation.
  virtual void register_global_shortcuts(app::AppHandle& app) = 0;
  // Applies the shortcut settings saved in the configuration; returns the warnings of entries it could not
  // apply, or fails when it could not apply any.
  virtual Result<std::vector<std::string>> sync_shortcut_settings(app::AppHandle& app) = 0;
  // Applies the audio input chosen in the settings.
  virtual Status sync_preferred_audio_input(app::AppHandle& app) = 0;
  // Builds the tray icon with its menu and its click listener (a click shows and focuses the main window).
  virtual Status build_tray(app::AppHandle& app) = 0;
};

// Runs the sequence. On success the returned handle is the application every command and task reaches; it
// refers to `runtime` and to the objects of `platform`, which must outlive it.
Result<std::unique_ptr<app::AppHandle>> setup_app(app::Runtime& runtime, const platform::Platform& platform,
                                                  StartupSurfaces& surfaces, const app::StartupOptions& options);

// The text a failed start-up reports: the underlying error's own text, as its ERROR line carries it (an OS
// error's description, a database error's display text, or the message of a text error).
std::string setup_failure_text(const error::Error& e);

}  // namespace orlix::shell
