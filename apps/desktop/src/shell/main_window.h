// The main window: label "main", title "Orlix", 1024 × 768 at start, never smaller than 800 × 600, showing
// the front end's "index.html". Its close button hides it instead of closing it: the process goes on with
// the tray, the menus, the shortcuts and the background work, and the window comes back through
// show_main_window().
//   GtkWindow* window = create_main_window(app, host);
// Runs on the GTK thread.
#pragma once

#include <gtk/gtk.h>

#include "shell/web_view_host.h"

namespace orlix::shell {

inline constexpr const char* kMainWindowLabel = "main";
inline constexpr const char* kMainWindowTitle = "Orlix";
inline constexpr int kMainWindowWidth = 1024, kMainWindowHeight = 768;
inline constexpr int kMainWindowMinWidth = 800, kMainWindowMinHeight = 600;

// Creates the window with its web view, loads the page and shows it.
GtkWindow* create_main_window(GtkApplication* app, WebViewHost& host);

// Shows the window (again) and gives it the keyboard focus.
void show_main_window(GtkWindow* window);

}  // namespace orlix::shell
