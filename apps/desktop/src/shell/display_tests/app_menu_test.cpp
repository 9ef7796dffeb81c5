/*
 * Builds the real menu bar in a GTK window and drives it both ways a user can, by activating items
 * and by pressing accelerators. Item choices travel through handle_menu_event into a recording
 * sink, while quitting, hiding and closing go to callbacks that only count. A test therefore acts
 * on the menu and then reads the sink or the counters to see which of the two paths was taken.
 */
#include "shell/app_menu.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "platform/testing/recording_event_sink.h"
#include "shell/menu_model.h"
#include "gtk_widget_children.h"

namespace orlix::shell {
namespace {

using platform::testing::RecordedEvent;
using platform::testing::RecordingEventSink;

using orlix::shell::testing::children_of;

// SetUp stops at the first failed assertion, which keeps the test body from running, but TearDown
// still runs, so it has to cope with a null menu_.
class AppMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    auto built = AppMenu::build(
        {
            .on_item = [this](std::string_view id) { handle_menu_event(id, events_, [this] { ++shown_; }); },
            .quit = [this] { ++quits_; },
            .hide_main_window = [this] { ++hides_; },
            .close_window = [this] { ++closes_; },
        },
        GTK_WINDOW(window_), "0.2.33");
    ASSERT_TRUE(built) << built.error().to_string();
    menu_ = std::move(*built);
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_pack_start(GTK_BOX(box), menu_->menu_bar(), FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(window_), box);
    // Accelerators are turned down while the window is not on screen, so press() depends on this
    // call.
    gtk_widget_show_all(window_);
  }
  void TearDown() override {
    // The menu goes first, while the window it was built for still exists. Destroying the window
    // then takes the box and whatever is packed in it.
    menu_.reset();
    gtk_widget_destroy(window_);
  }
  // Activates the accelerator `text` (GTK's form) on the window, as a key press would.
  bool press(const char* text) {
    guint key = 0;
    GdkModifierType mods{};
    // "<Control><Shift>e" gives the key e with the Control and Shift masks. A text GTK cannot
    // parse leaves both at zero, so nothing matches and press() returns false.
    gtk_accelerator_parse(text, &key, &mods);
    return gtk_accel_groups_activate(G_OBJECT(window_), key, mods);
  }

  GtkWidget* window_ = nullptr;
  std::unique_ptr<AppMenu> menu_;
  RecordingEventSink events_;
  int shown_ = 0, quits_ = 0, hides_ = 0, closes_ = 0;
};

TEST_F(AppMenuTest, MenusAndItemsInOrder) {
  // One row per top-level menu: its own label first, then its items from top to bottom, with "-"
  // for a separator.
  std::vector<std::vector<std::string>> tree;
  for (GtkWidget* top : children_of(menu_->menu_bar())) {
    std::vector<std::string> labels{gtk_menu_item_get_label(GTK_MENU_ITEM(top))};
    for (GtkWidget* item : children_of(gtk_menu_item_get_submenu(GTK_MENU_ITEM(top)))) {
      // A separator is a GtkMenuItem too, so it has to be told apart before a label is asked for.
      labels.emplace_back(GTK_IS_SEPARATOR_MENU_ITEM(item) ? "-" : gtk_menu_item_get_label(GTK_MENU_ITEM(item)));
    }
    tree.push_back(labels);
  }
  // Standard items carry GTK's own labels; this session runs untranslated.
  const std::vector<std::vector<std::string>> expected{
      {"ORLIX", "_About", "-", "_Hide", "-", "_Quit"},
      {"File", "Start/Stop Recording", "Pause/Resume Recording", "Stop & Transcribe", "-", "Search\u2026",
       "Settings\u2026", "-", "_Close"},
      {"Edit", "_Undo", "_Redo", "-", "Cu_t", "_Copy", "_Paste", "Select _All"},
      {"View", "Home", "Tasks", "Fitness", "Dashboard"},
  };
  EXPECT_EQ(tree, expected);
}

TEST_F(AppMenuTest, ItemsAndAcceleratorsEmitTheirEvents) {
  struct Case {
    const char* how;  // an item id to activate, or "key:" and an accelerator to press
    const char* event;
  };
  const Case cases[] = {
      {"menu-recording", "menu-recording"}, {"menu-pause", "menu-pause"},   {"menu-stop", "menu-stop"},
      {"menu-search", "menu-search"},       {"menu-settings", "menu-settings"}, {"menu-home", "menu-home"},
      {"menu-tasks", "menu-tasks"},         {"menu-fitness", "menu-fitness"}, {"menu-dashboard", "menu-dashboard"},
      {"key:<Control>k", "menu-search"},    {"key:<Control>comma", "menu-settings"},
      {"key:<Control>n", "menu-home"},      {"key:<Control>t", "menu-tasks"},
      {"key:<Control><Shift>e", "menu-recording"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    // The sink keeps the events of earlier cases, so each case is measured against the count
    // before it. The first goes from 0 to 1 and the last, the fourteenth, from 13 to 14.
    const std::size_t before = events_.events().size();
    const std::string how = c.how;
    if (how.rfind("key:", 0) == 0) {
      // Skips the four characters of "key:", so "key:<Control>k" is pressed as "<Control>k".
      EXPECT_TRUE(press(how.substr(4).c_str()));
    } else {
      ASSERT_NE(menu_->item(how), nullptr);
      gtk_menu_item_activate(GTK_MENU_ITEM(menu_->item(how)));
    }
    const auto all = events_.events();
    // Exactly one more event: an accelerator that fired its item twice would fail here, as would
    // one that fired nothing.
    ASSERT_EQ(all.size(), before + 1);
    EXPECT_EQ(all.back(), (RecordedEvent{c.event, json::Value(nullptr)}));
  }
}

TEST_F(AppMenuTest, StandardItemsActHere) {
  EXPECT_TRUE(press("<Control>q"));
  EXPECT_TRUE(press("<Control>w"));
  EXPECT_EQ(quits_, 1);
  EXPECT_EQ(closes_, 1);
  // Quitting and closing are handled by the shell's callbacks alone and must not reach the front
  // end as events.
  EXPECT_TRUE(events_.events().empty());
}

TEST_F(AppMenuTest, RecordingItemsCanBeRelabelledAndDisabledById) {
  EXPECT_TRUE(menu_->set_item_label("menu-recording", "Stop Recording"));
  EXPECT_TRUE(menu_->set_item_enabled("menu-pause", false));
  EXPECT_STREQ(gtk_menu_item_get_label(GTK_MENU_ITEM(menu_->item("menu-recording"))), "Stop Recording");
  EXPECT_FALSE(gtk_widget_get_sensitive(menu_->item("menu-pause")));
  // An id that is not in this menu is reported by false or a null item, and nothing else is
  // touched.
  EXPECT_FALSE(menu_->set_item_label("tray-open", "x"));
  EXPECT_EQ(menu_->item("menu-unknown"), nullptr);
}

TEST_F(AppMenuTest, TheRecordingItemTakesTheUsersHotkey) {
  // The hotkey comes in the application's own spelling, "Alt+R", while press() takes GTK's,
  // "<Alt>r".
  EXPECT_TRUE(menu_->set_item_accelerator("menu-recording", "Alt+R"));
  EXPECT_FALSE(press("<Control><Shift>e")) << "the old accelerator is gone";
  EXPECT_TRUE(press("<Alt>r"));
  // A single event shows that the refused press of the old accelerator emitted nothing.
  EXPECT_EQ(events_.events(), (std::vector<RecordedEvent>{{"menu-recording", json::Value(nullptr)}}));

  EXPECT_FALSE(menu_->set_item_accelerator("menu-recording", "Shift+R+Alt"));
  EXPECT_TRUE(press("<Alt>r")) << "a text that does not parse leaves the item as it was";
  EXPECT_FALSE(menu_->set_item_accelerator("menu-unknown", "Alt+R"));
}

}  // namespace
}  // namespace orlix::shell
