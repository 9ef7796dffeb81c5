/*
 * The core is started first, and the desktop's background tasks, shortcuts and tray follow on the
 * application it created. Only a failure of the core's start is returned; a tray failure ends as a
 * warning. The later steps share the core's runtime and application handle, so none of them can
 * move ahead of the start.
 */
#include "shell/setup_hook.h"

#include <cstdlib>

#include "app/background_tasks.h"
#include "app/env_flag.h"
#include "app/logging.h"
#include "cloud_live/cloud_live_transcription_manager.h"
#include "keyboard/shortcut_settings_sync.h"
#include "notifications/notification_scheduler.h"
#include "orlix/core/log.h"
#include "sync/engine/periodic_sync.h"

namespace orlix::shell {
namespace {

std::string failure_text(const error::Error& e) { return e.message().empty() ? e.to_string() : e.message(); }

void build_tray(StartupSurfaces& surfaces, app::AppHandle& app) {
  // A value that is not valid UTF-8 keeps its stray bytes after trimming, so it never reads as truthy.
  const char* disable_tray = std::getenv("ORLIX_DISABLE_TRAY");
  // An unset variable or one that does not read as truthy leaves the tray enabled.
  if (disable_tray != nullptr && app::is_truthy_env_value(disable_tray)) {
    log::warn(app::kAppTarget, "System tray disabled by ORLIX_DISABLE_TRAY");
    return;
  }
  if (auto built = surfaces.build_tray(app); !built) {
    log::warn(app::kAppTarget, "Failed to set up tray icon: {}", log::untrusted(failure_text(built.error())));
  }
}

}  // namespace

std::string setup_failure_text(const error::Error& e) {
  // An I/O error is described from its code; other errors use their message, or their display text
  // when the message is empty.
  if (const auto* code = e.io_error()) return error::describe_io_error(*code);
  return failure_text(e);
}

Status setup_app(app::Core& core, const platform::Platform& platform, StartupSurfaces& surfaces,
                 std::unique_ptr<contracts::AudioServiceFactory> audio_factory, app::StartupOptions options) {
  // The return on failure protects the next line, which dereferences core.app(). The factory and
  // the options are moved from here and must not be used afterwards.
  if (auto started = core.start(platform, std::move(audio_factory), std::move(options)); !started) return started;
  app::AppHandle& app = *core.app();
  app::Runtime& runtime = core.runtime();

  app::forward_live_transcription(runtime, app.platform.events, app.state->cloud_live()->live_text(), "cloud");
  // The task holds a reference to the window shell, not a copy, so that object must still exist
  // when the task runs.
  runtime.spawn([&shell = app.platform.window_shell] { app::prewarm_recording_overlay(shell); });
  notifications::spawn_notification_scheduler(app);
  sync::engine::spawn_periodic_sync(app);
  surfaces.register_global_shortcuts(app);
  keyboard::sync_shortcut_settings_at_startup(app);
  app::start_audio_prewarm(app);
  app::start_note_embedding_backfill(runtime, app.state);
  build_tray(surfaces, app);
  return ok();
}

}  // namespace orlix::shell
