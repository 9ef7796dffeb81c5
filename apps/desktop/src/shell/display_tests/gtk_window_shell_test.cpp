#include "shell/gtk_window_shell.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "app/recording_overlay.h"
#include "x_session.h"

#include <X11/Xlib.h>
#undef Status

namespace orlix::shell {
namespace {

using testing::pump_until;
using XClient = testing::SessionClient;
using testing::XWindow;

bool contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

GtkWidget* blank_web_view(const platform::WebviewWindowAttributes&) {
  GtkWidget* view = webkit_web_view_new();
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), "<html><body></body></html>", "about:blank");
  return view;
}

class GtkWindowShellTest : public ::testing::Test {
 protected:
  // Runs the main loop until the window titled `title` is (or is no longer) viewable.
  XWindow wait_for_window(const std::string& title, bool viewable) {
    XWindow found = 0;
    pump_until([&] {
      found = x_.find_window(title);
      return found != 0 && x_.is_viewable(found) == viewable;
    });
    return found;
  }
  XClient x_;
};

TEST_F(GtkWindowShellTest, TheOverlayIsAnUndecoratedTransparentPanelAboveOthers) {
  GtkWindowShell shell(blank_web_view);
  ASSERT_TRUE(app::ensure_overlay_window(shell));
  EXPECT_TRUE(shell.has_webview_window("recording-overlay"));
  ASSERT_TRUE(app::show_recording_overlay(shell));

  const XWindow overlay = wait_for_window("Orlix Recording", true);
  ASSERT_NE(overlay, 0u);
  EXPECT_TRUE(x_.is_viewable(overlay));
  EXPECT_EQ(x_.depth(overlay), 32) << "a transparent window needs a visual with alpha";
  const auto states = x_.atom_list(overlay, "_NET_WM_STATE");
  EXPECT_TRUE(contains(states, "_NET_WM_STATE_ABOVE"));
  EXPECT_TRUE(contains(states, "_NET_WM_STATE_STICKY"));
  // _MOTIF_WM_HINTS: flags, functions, decorations, ...; decorations 0 means no frame or title bar.
  const auto motif = x_.cardinals(overlay, "_MOTIF_WM_HINTS", "_MOTIF_WM_HINTS");
  ASSERT_GE(motif.size(), 3u);
  EXPECT_TRUE(motif[0] & 2) << "the decorations field is set";
  EXPECT_EQ(motif[2], 0);
  // WM_HINTS: flags, input; input 0 means the window never asks for the keyboard focus.
  const auto hints = x_.cardinals(overlay, "WM_HINTS", "WM_HINTS");
  ASSERT_GE(hints.size(), 2u);
  EXPECT_TRUE(hints[0] & 1);
  EXPECT_EQ(hints[1], 0);

  // The 1280 x 800 screen at scale 1: centred, 88 pixels above the bottom edge.
  pump_until([&] {
    const auto g = x_.geometry(overlay);
    return g.x == 410 && g.y == 552 && g.width == 460 && g.height == 160;
  });
  const auto g = x_.geometry(overlay);
  EXPECT_EQ(g.x, 410);
  EXPECT_EQ(g.y, 552);
  EXPECT_EQ(g.width, 460u);
  EXPECT_EQ(g.height, 160u);

  // Clicks pass through while it is not interactive, and reach it again once it is.
  EXPECT_GT(x_.input_rectangles(overlay), 0);
  app::set_recording_overlay_interactive(shell, false);
  EXPECT_TRUE(pump_until([&] { return x_.input_rectangles(overlay) == 0; }));
  app::set_recording_overlay_interactive(shell, true);
  EXPECT_TRUE(pump_until([&] { return x_.input_rectangles(overlay) > 0; }));

  app::hide_recording_overlay(shell);
  EXPECT_NE(wait_for_window("Orlix Recording", false), 0u);
  EXPECT_FALSE(x_.is_viewable(overlay));
  EXPECT_TRUE(shell.has_webview_window("recording-overlay"));
}

TEST_F(GtkWindowShellTest, RequestsOnMissingWindowsFailAndCreationFailuresAreReported) {
  GtkWindowShell shell([](const platform::WebviewWindowAttributes&) -> GtkWidget* { return nullptr; });
  EXPECT_FALSE(shell.has_webview_window("recording-overlay"));
  EXPECT_FALSE(shell.show("recording-overlay"));
  EXPECT_FALSE(shell.current_monitor("recording-overlay"));
  auto created = shell.create_webview_window(app::overlay_window_attributes());
  ASSERT_FALSE(created);
  EXPECT_EQ(created.error().message(), "cannot create the web view of \"recording-overlay\"");
  // The overlay logic hands the failure on and shows nothing.
  EXPECT_FALSE(app::show_recording_overlay(shell));
  EXPECT_FALSE(shell.has_webview_window("recording-overlay"));
}

TEST_F(GtkWindowShellTest, MonitorAndPointerQueries) {
  GtkWindowShell shell(blank_web_view);
  const platform::Monitor screen{{0, 0}, {1280, 800}, 1.0};
  EXPECT_EQ(shell.primary_monitor(), screen);
  EXPECT_EQ(shell.monitor_from_point({100, 700}), screen);
  EXPECT_EQ(shell.monitor_from_point({1280, 10}), std::nullopt);

  XWarpPointer(x_.display(), 0, DefaultRootWindow(x_.display()), 0, 0, 0, 0, 321, 123);
  XSync(x_.display(), False);
  EXPECT_EQ(shell.cursor_position(), (platform::PhysicalPoint{321, 123}));

  // The main window is adopted, so the overlay can follow it to its monitor.
  GtkWidget* main_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(main_window), "Orlix");
  shell.adopt_window("main", GTK_WINDOW(main_window));
  gtk_widget_show(main_window);
  EXPECT_TRUE(shell.has_webview_window("main"));
  EXPECT_EQ(shell.current_monitor("main"), screen);
  EXPECT_TRUE(shell.hide("main"));
  gtk_widget_destroy(main_window);
  EXPECT_FALSE(shell.has_webview_window("main"));
}

TEST_F(GtkWindowShellTest, RequestsFromAnotherThreadRunOnTheMainLoop) {
  GtkWindowShell shell(blank_web_view);
  std::atomic<bool> created = false;
  std::thread worker([&] { created = static_cast<bool>(app::ensure_overlay_window(shell)); });
  // The worker waits for the main loop, which this thread runs.
  pump_until([&] { return created.load(); });
  worker.join();
  EXPECT_TRUE(created);
  EXPECT_TRUE(shell.has_webview_window("recording-overlay"));
}

}  // namespace
}  // namespace orlix::shell
