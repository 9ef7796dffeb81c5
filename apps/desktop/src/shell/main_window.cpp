/*
 * Builds the main window around a web view from the host, and shows it again after its close
 * button has hidden it.
 */
#include "shell/main_window.h"

namespace orlix::shell {
namespace {

// A close request hides the window; returning TRUE keeps GTK from destroying it.
gboolean hide_on_close(GtkWidget* window, GdkEvent*, gpointer) {
  gtk_widget_hide(window);
  return TRUE;
}

}  // namespace

GtkWindow* create_main_window(GtkApplication* app, WebViewHost& host) {
  GtkWidget* window = gtk_application_window_new(app);
  gtk_window_set_title(GTK_WINDOW(window), kMainWindowTitle);
  gtk_window_set_role(GTK_WINDOW(window), kMainWindowLabel);
  gtk_window_set_default_size(GTK_WINDOW(window), kMainWindowWidth, kMainWindowHeight);
  GdkGeometry minimum{};
  minimum.min_width = kMainWindowMinWidth;
  minimum.min_height = kMainWindowMinHeight;
  // The hint mask tells GTK which fields of the geometry count; the zeroed ones are ignored.
  gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &minimum, GDK_HINT_MIN_SIZE);
  g_signal_connect(window, "delete-event", G_CALLBACK(hide_on_close), nullptr);

  WebKitWebView* view = host.create_web_view(kMainWindowLabel);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  host.load_route(view, "index.html");
  // Shows the web view as well, which a plain gtk_widget_show on the window would leave hidden.
  gtk_widget_show_all(window);
  return GTK_WINDOW(window);
}

void show_main_window(GtkWindow* window) {
  gtk_widget_show(GTK_WIDGET(window));
  // Also raises a window that is already visible but covered.
  gtk_window_present(window);
}

}  // namespace orlix::shell
