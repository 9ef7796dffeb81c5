/*
 * Checks the contents of the menu bar and the tray menu and what choosing an item does. Item ids
 * link the two halves: menu_action maps an id to an action, and handle_menu_event carries it out
 * by emitting an event or calling the callback that shows the main window. The tests run from the
 * id to its effect and from the menus back to the ids, so an item without an action is noticed.
 */
#include "shell/menu_model.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "platform/testing/recording_event_sink.h"

namespace orlix::shell {
namespace {

using platform::testing::RecordedEvent;
using platform::testing::RecordingEventSink;

// The tray ids for recording, pause and stop emit the menu bar's event names, so a listener need
// not know which menu was used.
struct HandlerCase {
  const char* id;
  const char* event;  // nullptr: no event
  bool shows_main;
};

TEST(MenuModelTest, EachIdHasItsAction) {
  const HandlerCase cases[] = {
      {"menu-recording", "menu-recording", false}, {"menu-pause", "menu-pause", false},
      {"menu-stop", "menu-stop", false},           {"menu-search", "menu-search", false},
      {"menu-settings", "menu-settings", false},   {"menu-home", "menu-home", false},
      {"menu-tasks", "menu-tasks", false},         {"menu-fitness", "menu-fitness", false},
      {"menu-dashboard", "menu-dashboard", false}, {"tray-recording", "menu-recording", false},
      {"tray-pause", "menu-pause", false},         {"tray-stop", "menu-stop", false},
      {"tray-open", nullptr, true},
      // Ids match byte for byte only.
      {"MENU-SEARCH", nullptr, false},             {"menu-search-all", nullptr, false},
      {"menu-", nullptr, false},                   {"", nullptr, false},
      {"tray-quit", nullptr, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    RecordingEventSink events;
    int shown = 0;
    handle_menu_event(c.id, events, [&] { ++shown; });
    std::vector<RecordedEvent> expected;
    if (c.event != nullptr) expected.push_back({c.event, json::Value(nullptr)});
    EXPECT_EQ(events.events(), expected);
    EXPECT_EQ(shown, c.shows_main ? 1 : 0);
  }
}

TEST(MenuModelTest, EveryPlainItemOfBothMenusHasAnAction) {
  std::set<std::string> ids;
  for (const auto& menu : app_menus()) {
    for (const auto& item : menu.items) {
      // Separators and standard items have no action of their own to look up.
      if (item.kind != MenuItem::Kind::Plain) continue;
      SCOPED_TRACE(std::string(item.id));
      EXPECT_TRUE(ids.insert(std::string(item.id)).second) << "ids must be unique in the menu bar";
      // In the menu bar the event name is the item's own id.
      EXPECT_EQ(menu_action(item.id), (MenuAction{MenuAction::Kind::Emit, item.id}));
    }
  }
  EXPECT_EQ(ids.size(), 9u);
  for (const auto& item : tray_menu_items()) {
    if (item.kind == MenuItem::Kind::Plain) {
      // Tray items are held to less, because their events carry other names and "tray-open" emits
      // none.
      EXPECT_NE(menu_action(item.id).kind, MenuAction::Kind::None) << item.id;
    }
  }
}

TEST(MenuModelTest, MenusInOrder) {
  std::vector<std::string> titles;
  for (const auto& menu : app_menus()) titles.emplace_back(menu.title);
  EXPECT_EQ(titles, (std::vector<std::string>{"ORLIX", "File", "Edit", "View"}));

  const auto file = app_menus()[1].items;
  ASSERT_EQ(file.size(), 8u);
  EXPECT_EQ(file[4].label, "Search\u2026");
  EXPECT_EQ(file[5].label, "Settings\u2026");
  EXPECT_EQ(file[5].accelerator, "CommandOrControl+,");
  EXPECT_EQ(file[3].kind, MenuItem::Kind::Separator);
  EXPECT_EQ(file[7].standard, StandardItem::CloseWindow);

  const auto tray = tray_menu_items();
  ASSERT_EQ(tray.size(), 5u);
  const char* labels[] = {"Open ORLIX", "Start/Stop Recording", "Pause/Resume Recording", "Stop & Transcribe"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(tray[i].label, labels[i]);
    EXPECT_TRUE(tray[i].accelerator.empty());
  }
  EXPECT_EQ(tray[4].kind, MenuItem::Kind::Standard);
  // Quit is a standard item, which is why the id "tray-quit" has no action in the table above.
  EXPECT_EQ(tray[4].standard, StandardItem::Quit);
}

TEST(MenuModelTest, AnEventThatCannotBeDeliveredIsDropped) {
  RecordingEventSink events;
  events.set_failing(true);
  handle_menu_event("menu-home", events, nullptr);
  // With no callback given, showing the window is skipped. The id emits nothing either, so the
  // single attempt counted below is that of "menu-home".
  handle_menu_event("tray-open", events, nullptr);
  EXPECT_EQ(events.attempts(), 1u);
}

}  // namespace
}  // namespace orlix::shell
