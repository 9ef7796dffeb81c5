// The desktop application on GTK: one GtkApplication ("com.orlix.desktop", one instance per user session), its
// main loop, the main window with the embedded front end, the command bridge, desktop notifications, the
// opener, the key-value stores, deep links ("orlix:" addresses handed to the application become
// "deep-link://new-url" events) and the start-up sequence once the loop is ready.
//   return run_desktop_app(argc, argv, DesktopHooks{...});
// The tray, the application menu, the global shortcuts and the window shell of the other webview windows plug
// in through DesktopHooks; a hook left empty leaves its surface out of this build.
// SIGINT and SIGTERM quit the application like plugin:process|exit does. Call once, on the main thread, after
// logging is set up.
#pragma once

#include <functional>
#include <memory>

#include <gtk/gtk.h>

#include "app/app_handle.h"
#include "orlix/core/result.h"
#include "platform/event_sink.h"
#include "platform/global_shortcut_service.h"
#include "platform/window_shell.h"
#include "shell/web_view_host.h"

namespace orlix::shell {

// What a hook may use of the running shell. Everything in it lives until the main loop ends.
struct ShellContext {
  GtkApplication* application;
  GtkWindow* main_window;
  WebViewHost& web_views;
  platform::EventSink& events;
  std::function<void()> show_main_window;  // show and focus the main window (tray click, tray "open" item)
  std::function<void(int exit_code)> quit;
};

struct DesktopHooks {
  // The window shell for the webview windows other than "main" (the recording overlay), built before the
  // start-up sequence. Empty: windows cannot be created in this build.
  std::function<std::unique_ptr<platform::WindowShell>(ShellContext&)> make_window_shell;
  // The application menu; called once after the main window exists.
  std::function<void(ShellContext&)> build_app_menu;
  // The system-wide shortcut service, opened once before the start-up sequence; it must live until the main
  // loop ends. Empty, or null: this build has none (every registration fails).
  std::function<platform::GlobalShortcutService*()> open_global_shortcuts;
  // Start-up step: registers the global shortcuts; logs its own failures.
  std::function<void(ShellContext&, app::AppHandle&)> register_global_shortcuts;
  // Start-up step: the tray icon, its menu and its click listener. An error is logged and start-up goes on.
  std::function<Status(ShellContext&, app::AppHandle&)> build_tray;
  // The tray tooltip and menu items the capture pipeline changes; null: none (the changes are dropped).
  platform::RecordingIndicators* recording_indicators = nullptr;
};

// Runs the application until it quits; returns its exit status: 0 after a quit, the code given to
// plugin:process|exit, or 1 when the start-up sequence failed (its error is on standard error).
int run_desktop_app(int argc, char** argv, DesktopHooks hooks);

}  // namespace orlix::shell
