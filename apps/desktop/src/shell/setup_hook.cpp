#include "shell/setup_hook.h"

#include <cstdlib>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "app/background_tasks.h"
#include "app/env_flag.h"
#include "app/logging.h"
#include "orlix/core/log.h"

namespace orlix::shell {
namespace {

std::string failure_text(const error::Error& e) { return e.message().empty() ? e.to_string() : e.message(); }

void sync_shortcut_settings(StartupSurfaces& surfaces, app::AppHandle& app) {
  auto warnings = surfaces.sync_shortcut_settings(app);
  if (!warnings) {
    log::warn(app::kAppTarget, "Failed to sync shortcut settings: {}", log::untrusted(failure_text(warnings.error())));
  } else if (!warnings->empty()) {
    // The list is written in its debug form: each text quoted, between brackets.
    std::vector<std::string> quoted;
    for (const auto& w : *warnings) quoted.push_back(fmt::format("{:?}", w));
    log::warn(app::kAppTarget, "Shortcut settings synced with {} warning(s): [{}]", warnings->size(),
              fmt::join(quoted, ", "));
  } else {
    log::info(app::kAppTarget, "Shortcut settings synced from persisted configuration");
  }
}

void build_tray(StartupSurfaces& surfaces, app::AppHandle& app) {
  // A value that is not valid UTF-8 keeps its stray bytes after trimming, so it never reads as truthy.
  const char* disable_tray = std::getenv("ORLIX_DISABLE_TRAY");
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
  if (const auto* code = e.io_error()) return error::describe_io_error(*code);
  return failure_text(e);
}

Result<std::unique_ptr<app::AppHandle>> setup_app(app::Runtime& runtime, const platform::Platform& platform,
                                                  StartupSurfaces& surfaces, const app::StartupOptions& options) {
  auto state = app::start_core(options);
  if (!state) return state.error();
  auto handle = std::make_unique<app::AppHandle>(app::AppHandle{runtime, std::move(*state), platform});
  app::AppHandle& app = *handle;

  runtime.spawn([&shell = app.platform.window_shell] { app::prewarm_recording_overlay(shell); });
  surfaces.register_global_shortcuts(app);
  sync_shortcut_settings(surfaces, app);
  if (auto synced = surfaces.sync_preferred_audio_input(app); !synced) {
    log::warn(app::kAppTarget, "Failed to sync preferred audio input from settings: {}",
              log::untrusted(failure_text(synced.error())));
  }
  (void)runtime.spawn_blocking([&permissions = app.platform.permissions, state = app.state, &runtime] {
    app::prewarm_audio_input(permissions, state, runtime.clock());
  });
  build_tray(surfaces, app);
  return handle;
}

}  // namespace orlix::shell
