/*
 * Forwards recording state to the tray and the menu on the GTK thread, looking each up only when
 * the queued work runs and doing nothing if it is absent.
 */
#include "shell/gtk_recording_indicators.h"

#include <string>

#include "shell/app_menu.h"
#include "shell/gtk_thread.h"
#include "shell/tray_indicator.h"

namespace orlix::shell {

void GtkRecordingIndicators::set_tray_tooltip(std::string_view text) {
  // The text is copied because the caller's view may be gone by then.
  run_on_gtk_thread([this, text = std::string(text)] {
    if (TrayIndicator* tray = tray_()) tray->set_tooltip(text);
  });
}

void GtkRecordingIndicators::set_menu_recording_label(std::string_view state) {
  const auto items = platform::recording_menu_items(state);
  run_on_gtk_thread([this, items] {
    AppMenu* menu = menu_();
    if (menu == nullptr) return;
    for (const auto& item : items.items) {
      // An empty label keeps the item's present text; its enabled state is still updated.
      if (!item.label.empty()) menu->set_item_label(item.id, item.label);
      menu->set_item_enabled(item.id, item.enabled);
    }
  });
}

void GtkRecordingIndicators::set_menu_recording_accelerator(std::string_view accelerator) {
  run_on_gtk_thread([this, accelerator = std::string(accelerator)] {
    if (AppMenu* menu = menu_()) menu->set_item_accelerator("menu-recording", accelerator);
  });
}

}  // namespace orlix::shell
