// The menu bar of the main window, built from menu_model.h: "ORLIX", "File", "Edit" and "View". Items with an
// id call `on_item` with it (handle_menu_event in the shell); the standard items act here: About shows the
// about dialog, Hide and Close Window ask the shell to hide or close the main window, Quit quits, and the
// Edit items run the editing command in the focused web view or text field. The desktop has no counterparts
// of Services, Hide Others and Show All, so those are left out.
//   auto menu = AppMenu::build(actions, main_window, "0.2.33");
//   gtk_box_pack_start(box, (*menu)->menu_bar(), FALSE, FALSE, 0);
// Use on the GTK thread only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "orlix/core/result.h"

typedef struct _GtkWidget GtkWidget;
typedef struct _GtkWindow GtkWindow;

namespace orlix::shell {

struct AppMenuActions {
  std::function<void(std::string_view id)> on_item;
  std::function<void()> quit;
  std::function<void()> hide_main_window;
  std::function<void()> close_window;
};

class AppMenu {
 public:
  // Builds the bar and adds its accelerators to `main_window` through a new accelerator group.
  static Result<std::unique_ptr<AppMenu>> build(AppMenuActions actions, GtkWindow* main_window,
                                                std::string version);
  ~AppMenu();
  AppMenu(const AppMenu&) = delete;
  AppMenu& operator=(const AppMenu&) = delete;

  // The bar, for the shell to pack above the web view.
  GtkWidget* menu_bar() const { return menu_bar_; }
  // The item with `id`, or nullptr: the capture pipeline changes the recording items' labels and state.
  GtkWidget* item(std::string_view id) const;
  bool set_item_label(std::string_view id, std::string_view label);
  bool set_item_enabled(std::string_view id, bool enabled);
  // Replaces the item's keyboard accelerator with `accelerator` (accelerator.h); false, and the item left as
  // it is, when there is no such item or the text does not parse.
  bool set_item_accelerator(std::string_view id, std::string_view accelerator);

  struct Context;

 private:
  AppMenu() = default;
  GtkWidget* menu_bar_ = nullptr;
  std::unique_ptr<Context> context_;
  std::map<std::string, GtkWidget*, std::less<>> items_;
};

}  // namespace orlix::shell
