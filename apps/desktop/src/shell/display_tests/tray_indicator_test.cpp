/*
 * Builds the tray indicator with counting callbacks and a recording event sink, then checks its
 * properties, its menu and the effect of activating the menu's items. Item ids go through
 * handle_menu_event(), which either emits an event or calls the show callback, while quitting has
 * a callback of its own.
 */
#include "shell/tray_indicator.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include "platform/testing/recording_event_sink.h"
#include "shell/menu_model.h"
#include "gtk_widget_children.h"

namespace orlix::shell {
namespace {

using platform::testing::RecordedEvent;
using platform::testing::RecordingEventSink;

using orlix::shell::testing::children_of;

// The session has no status-notifier host, as under Xvfb: the indicator and its menu exist all the same.
TEST(TrayIndicatorTest, IsBuiltWithItsMenuWithoutATrayHost) {
  // The callbacks capture the sink and the counters by reference; declared before the tray, these
  // outlive it.
  RecordingEventSink events;
  int shown = 0, quits = 0;
  auto tray = TrayIndicator::build({
      .on_item = [&](std::string_view id) { handle_menu_event(id, events, [&] { ++shown; }); },
      .quit = [&] { ++quits; },
  });
  ASSERT_TRUE(tray) << tray.error().to_string();
  EXPECT_EQ((*tray)->id(), "orlix-tray");
  EXPECT_EQ((*tray)->tooltip(), "ORLIX");
  EXPECT_EQ(app_indicator_get_status((*tray)->indicator()), APP_INDICATOR_STATUS_ACTIVE);
  EXPECT_EQ(GTK_WIDGET(app_indicator_get_menu((*tray)->indicator())), (*tray)->menu());

  const auto items = children_of((*tray)->menu());
  ASSERT_EQ(items.size(), 5u);
  const char* labels[] = {"Open ORLIX", "Start/Stop Recording", "Pause/Resume Recording", "Stop & Transcribe"};
  for (int i = 0; i < 4; ++i) EXPECT_STREQ(gtk_menu_item_get_label(GTK_MENU_ITEM(items[i])), labels[i]);
  // The secondary activation, usually a middle click on the icon, is tied to the first item, "Open
  // ORLIX".
  EXPECT_EQ(app_indicator_get_secondary_activate_target((*tray)->indicator()), items[0]);

  // Five activations must account for three events, one show and one quit, with the events in menu
  // order.
  for (GtkWidget* item : items) gtk_menu_item_activate(GTK_MENU_ITEM(item));
  const json::Value null(nullptr);
  EXPECT_EQ(events.events(), (std::vector<RecordedEvent>{{"menu-recording", null}, {"menu-pause", null},
                                                         {"menu-stop", null}}));
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(quits, 1);

  (*tray)->set_tooltip("ORLIX - Recording...");
  EXPECT_EQ((*tray)->tooltip(), "ORLIX - Recording...");
}

}  // namespace
}  // namespace orlix::shell
