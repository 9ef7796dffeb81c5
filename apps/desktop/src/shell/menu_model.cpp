/*
 * Fixed tables describe the menu bar and the tray, and a lookup turns a chosen item's id into an
 * action. The tables and their texts have static storage, so the spans and string views handed out
 * stay valid for the whole run. A choice travels from an item's id through menu_action() to
 * handle_menu_event(), which emits an event or calls the window callback. Ids link the item tables
 * to the handler rows by text alone, so a plain item needs a row of the same spelling to have an
 * effect.
 */
#include "shell/menu_model.h"

#include <array>

#include <nlohmann/json.hpp>

namespace orlix::shell {
namespace {

using Kind = MenuItem::Kind;

// The last field has to hold some StandardItem, so plain items and separators carry About as a
// filler. Check the kind before reading `standard`.
constexpr MenuItem plain(std::string_view id, std::string_view label, std::string_view accelerator = "") {
  return MenuItem{Kind::Plain, id, label, accelerator, StandardItem::About};
}
constexpr MenuItem standard(StandardItem item) { return MenuItem{Kind::Standard, "", "", "", item}; }
constexpr MenuItem separator() { return MenuItem{Kind::Separator, "", "", "", StandardItem::About}; }

constexpr std::array kAppItems{
    standard(StandardItem::About), separator(), standard(StandardItem::Services), separator(),
    standard(StandardItem::Hide),  standard(StandardItem::HideOthers), standard(StandardItem::ShowAll), separator(),
    standard(StandardItem::Quit),
};
constexpr std::array kFileItems{
    plain("menu-recording", "Start/Stop Recording", "CommandOrControl+Shift+E"),
    plain("menu-pause", "Pause/Resume Recording", "CommandOrControl+Shift+P"),
    plain("menu-stop", "Stop & Transcribe", "CommandOrControl+Shift+S"),
    separator(),
    plain("menu-search", "Search\u2026", "CommandOrControl+K"),
    plain("menu-settings", "Settings\u2026", "CommandOrControl+,"),
    separator(),
    standard(StandardItem::CloseWindow),
};
constexpr std::array kEditItems{
    standard(StandardItem::Undo), standard(StandardItem::Redo),  separator(),
    standard(StandardItem::Cut),  standard(StandardItem::Copy),  standard(StandardItem::Paste),
    standard(StandardItem::SelectAll),
};
constexpr std::array kViewItems{
    plain("menu-home", "Home", "CommandOrControl+N"),
    plain("menu-tasks", "Tasks", "CommandOrControl+T"),
    plain("menu-fitness", "Fitness"),
    plain("menu-dashboard", "Dashboard"),
};
const std::array<Menu, 4> kMenus{{
    {"ORLIX", kAppItems},
    {"File", kFileItems},
    {"Edit", kEditItems},
    {"View", kViewItems},
}};

// Tray ids have their own "tray-" prefix, and the handler rows map the three recording ids onto
// the menu bar's events. Choosing "tray-stop" therefore emits "menu-stop", and a listener needs to
// know one name only.
constexpr std::array kTrayItems{
    plain("tray-open", "Open ORLIX"),
    plain("tray-recording", "Start/Stop Recording"),
    plain("tray-pause", "Pause/Resume Recording"),
    plain("tray-stop", "Stop & Transcribe"),
    standard(StandardItem::Quit),
};

struct HandlerRow {
  std::string_view id;
  MenuAction action;
};
// The explicit size must follow the rows: nine menu bar ids plus four tray ids give 13. An extra
// row without a larger size does not compile, while a size left too large adds a row with an empty
// id and no action.
constexpr std::array<HandlerRow, 13> kHandlerRows{{
    {"menu-recording", {MenuAction::Kind::Emit, "menu-recording"}},
    {"menu-pause", {MenuAction::Kind::Emit, "menu-pause"}},
    {"menu-stop", {MenuAction::Kind::Emit, "menu-stop"}},
    {"menu-search", {MenuAction::Kind::Emit, "menu-search"}},
    {"menu-settings", {MenuAction::Kind::Emit, "menu-settings"}},
    {"menu-home", {MenuAction::Kind::Emit, "menu-home"}},
    {"menu-tasks", {MenuAction::Kind::Emit, "menu-tasks"}},
    {"menu-fitness", {MenuAction::Kind::Emit, "menu-fitness"}},
    {"menu-dashboard", {MenuAction::Kind::Emit, "menu-dashboard"}},
    {"tray-recording", {MenuAction::Kind::Emit, "menu-recording"}},
    {"tray-pause", {MenuAction::Kind::Emit, "menu-pause"}},
    {"tray-stop", {MenuAction::Kind::Emit, "menu-stop"}},
    {"tray-open", {MenuAction::Kind::ShowMainWindow, ""}},
}};

}  // namespace

std::span<const Menu> app_menus() { return kMenus; }

std::span<const MenuItem> tray_menu_items() { return kTrayItems; }

MenuAction menu_action(std::string_view id) {
  for (const auto& row : kHandlerRows) {
    if (row.id == id) return row.action;
  }
  // A default action has kind None. Standard items and separators have an empty id, which matches
  // no row, so they end here as well.
  return {};
}

void handle_menu_event(std::string_view id, platform::EventSink& events,
                       const std::function<void()>& show_main_window) {
  const MenuAction action = menu_action(id);
  switch (action.kind) {
    case MenuAction::Kind::Emit:
      (void)events.emit(action.event, json::Value(nullptr));
      break;
    case MenuAction::Kind::ShowMainWindow:
      // Calling an empty std::function throws std::bad_function_call, so a missing callback makes
      // the item do nothing.
      if (show_main_window) show_main_window();
      break;
    case MenuAction::Kind::None:
      break;
  }
}

}  // namespace orlix::shell
