// The start-up sequence that runs once the event loop is ready: the core's window-less start-up through the
// composition root (storage layout, folders, database, application state, the saved microphone), then the
// desktop's own steps (overlay and microphone prewarms, global shortcuts and the user's saved hotkeys, the
// tray). The storage layout, the
// application-data folder, the recordings folder and the database are fatal: their ERROR line is logged and
// the error is returned. Every later step logs a WARN line when it fails and start-up goes on.
//   DesktopSurfaces surfaces(...);
//   if (auto started = setup_app(core, platform, surfaces, std::move(audio)); !started) { /* report, end */ }
// Runs on the thread of the event loop; the desktop steps are called on that same thread.
#pragma once

#include <memory>
#include <string>

#include "app/app_handle.h"
#include "contracts/audio_service.h"
#include "app/startup.h"
#include "orlix/core/result.h"
#include "platform/platform.h"
#include "root/core.h"

namespace orlix::shell {

// The steps of start-up that belong to the desktop around the core. The desktop implements them over its
// toolkit; tests use a fake that records the calls and fails on demand.
class StartupSurfaces {
 public:
  virtual ~StartupSurfaces() = default;
  // Registers the global shortcuts. Failures of single shortcuts are logged by the implementation.
  virtual void register_global_shortcuts(app::AppHandle& app) = 0;
  // Builds the tray icon with its menu and its click listener (a click shows and focuses the main window).
  virtual Status build_tray(app::AppHandle& app) = 0;
};

// Runs the sequence. On success `core` serves every command; its application refers to the objects of
// `platform`, which must outlive the core.
Status setup_app(app::Core& core, const platform::Platform& platform, StartupSurfaces& surfaces,
                 std::unique_ptr<contracts::AudioServiceFactory> audio_factory, app::StartupOptions options = {});

// The text a failed start-up reports: the underlying error's own text, as its ERROR line carries it (an OS
// error's description, a database error's display text, or the message of a text error).
std::string setup_failure_text(const error::Error& e);

}  // namespace orlix::shell
