/*
 * Runs the desktop chrome's hooks against a real main window, web view host and command bridge,
 * and looks at the result from outside. The fixture puts the web view straight into the window and
 * gathers the arguments of the hooks in one context. One test lets the menu hook rearrange that
 * window and then presses accelerators in it, the other has the window shell put the recording
 * overlay on the X display.
 */
#include "shell/desktop_chrome.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "app/recording_overlay.h"
#include "platform/testing/recording_event_sink.h"
#include "shell/command_bridge.h"
#include "shell/web_view_host.h"
#include "x_session.h"
#include "gtk_widget_children.h"

namespace orlix::shell {
namespace {

using testing::pump_until;
using XClient = testing::SessionClient;

using orlix::shell::testing::children_of;

// The hooks as the desktop application calls them, around a main window holding a web view of the shared host.
class DesktopChromeTest : public ::testing::Test {
 protected:
  // The context's callbacks only record, so Ctrl+Q leaves an exit code in quits_ and the test
  // process goes on.
  DesktopChromeTest()
      : host_(ShellSettings{}, WebViewHooks{}, bridge_),
        main_window_(GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL))),
        context_{nullptr, main_window_, host_, events_, [this] { ++shown_; }, [this](int code) { quits_.push_back(code); }} {
    main_view_ = GTK_WIDGET(host_.create_web_view("main"));
    gtk_container_add(GTK_CONTAINER(main_window_), main_view_);
  }
  // The window, with the web view in it, is destroyed in the destructor's body, while host_ and
  // bridge_ are still alive.
  ~DesktopChromeTest() override { gtk_widget_destroy(GTK_WIDGET(main_window_)); }

  // Members are built in this order and destroyed in reverse: bridge_ needs runtime_, host_ needs
  // bridge_, and context_ is made last from the members above it.
  app::Runtime runtime_;
  CommandBridge bridge_{runtime_, PluginEffects{}, BridgePages{}};
  WebViewHost host_;
  GtkWindow* main_window_;
  GtkWidget* main_view_ = nullptr;
  platform::testing::RecordingEventSink events_;
  int shown_ = 0;
  std::vector<int> quits_;
  ShellContext context_;
};

TEST_F(DesktopChromeTest, TheMenuBarGoesAboveTheMainWebViewAndReportsItsChoices) {
  DesktopChrome chrome("0.2.33");
  chrome.hooks().build_app_menu(context_);

  GtkWidget* box = gtk_bin_get_child(GTK_BIN(main_window_));
  ASSERT_TRUE(GTK_IS_BOX(box));
  const auto rows = children_of(box);
  // The rows are indexed below, so a wrong count has to end the test here.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_TRUE(GTK_IS_MENU_BAR(rows[0]));
  EXPECT_EQ(rows[1], main_view_);

  // Accelerators act only in a window on screen.
  gtk_widget_show_all(GTK_WIDGET(main_window_));
  // Turns the main loop until the bar can be drawn, so that neither accelerator is tried too
  // early.
  ASSERT_TRUE(pump_until([&] { return gtk_widget_is_drawable(rows[0]); }));
  guint key = 0;
  GdkModifierType mods{};
  gtk_accelerator_parse("<Control>k", &key, &mods);
  EXPECT_TRUE(gtk_accel_groups_activate(G_OBJECT(main_window_), key, mods));
  gtk_accelerator_parse("<Control>q", &key, &mods);
  EXPECT_TRUE(gtk_accel_groups_activate(G_OBJECT(main_window_), key, mods));
  // Ctrl+K arrives as an event, while Ctrl+Q shows up only as exit code 0.
  EXPECT_EQ(events_.events(), (std::vector<platform::testing::RecordedEvent>{{"menu-search", json::Value(nullptr)}}));
  EXPECT_EQ(quits_, std::vector<int>{0});
}

TEST_F(DesktopChromeTest, TheOverlayGetsItsWebViewFromTheSharedHost) {
  DesktopChrome chrome("0.2.33");
  auto shell = chrome.hooks().make_window_shell(context_);
  ASSERT_NE(shell, nullptr);
  EXPECT_TRUE(shell->has_webview_window("main"));

  ASSERT_TRUE(app::show_recording_overlay(*shell));
  // Same host, so the same page script, scheme and bridge as the main window's.
  EXPECT_NE(host_.find("recording-overlay"), nullptr);
  XClient x;
  EXPECT_TRUE(pump_until([&] {
    // Zero means that no window has this title yet. One that exists may still be unmapped, so both
    // are checked on each turn.
    const auto window = x.find_window("Orlix Recording");
    return window != 0 && x.is_viewable(window);
  }));
  app::hide_recording_overlay(*shell);
}

}  // namespace
}  // namespace orlix::shell
