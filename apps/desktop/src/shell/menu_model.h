// What the application menu and the tray menu contain and what choosing an item does. The toolkit code
// (app_menu.h, tray_indicator.h) builds widgets from these tables; handle_menu_event() is the one handler
// of both menus. Items the desktop carries out itself (Quit, Copy, ...) are Standard items with no id.
//   handle_menu_event("tray-pause", events, show_main);  // emits "menu-pause" with a null payload
// Pure data and functions; safe on any thread.
#pragma once

#include <functional>
#include <span>
#include <string_view>

#include "platform/event_sink.h"

namespace orlix::shell {

enum class StandardItem { About, Services, Hide, HideOthers, ShowAll, Quit, CloseWindow, Undo, Redo, Cut, Copy,
                          Paste, SelectAll };

struct MenuItem {
  enum class Kind { Plain, Separator, Standard };
  Kind kind = Kind::Plain;
  std::string_view id;           // Plain items only
  std::string_view label;        // Plain items only
  std::string_view accelerator;  // Plain items; empty for none
  StandardItem standard = StandardItem::About;  // Standard items only
};

struct Menu {
  std::string_view title;
  std::span<const MenuItem> items;
};

// The menus of the menu bar in order: "ORLIX", "File", "Edit", "View".
std::span<const Menu> app_menus();
// The tray menu in order: "Open ORLIX", the three recording items, then the standard Quit.
std::span<const MenuItem> tray_menu_items();

struct MenuAction {
  enum class Kind { None, Emit, ShowMainWindow };
  Kind kind = Kind::None;
  std::string_view event;  // Emit only
  friend bool operator==(const MenuAction&, const MenuAction&) = default;
};

// The action of the item with `id`, compared byte for byte; unknown ids do nothing.
MenuAction menu_action(std::string_view id);

// Carries out the action of `id`: emits its event with a null payload (an emit error is dropped) or calls
// `show_main_window`. Never fails.
void handle_menu_event(std::string_view id, platform::EventSink& events,
                       const std::function<void()>& show_main_window);

}  // namespace orlix::shell
