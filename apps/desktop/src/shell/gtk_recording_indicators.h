// The recording indicators of the desktop: the tray icon's tooltip and the recording items of the application
// menu, changed on the GTK thread. The tray and the menu are looked up when each change runs, so changes made
// before they exist, or without them (no tray host, ORLIX_DISABLE_TRAY), are dropped.
//   GtkRecordingIndicators indicators([this] { return tray_.get(); }, [this] { return menu_.get(); });
// Safe from any thread; the lookups run on the GTK thread and the object must outlive the GTK loop.
#pragma once

#include <functional>
#include <string_view>

#include "platform/recording_indicators.h"

namespace orlix::shell {

class AppMenu;
class TrayIndicator;

class GtkRecordingIndicators final : public platform::RecordingIndicators {
 public:
  GtkRecordingIndicators(std::function<TrayIndicator*()> tray, std::function<AppMenu*()> menu)
      : tray_(std::move(tray)), menu_(std::move(menu)) {}

  void set_tray_tooltip(std::string_view text) override;
  void set_menu_recording_label(std::string_view state) override;
  void set_menu_recording_accelerator(std::string_view accelerator) override;

 private:
  std::function<TrayIndicator*()> tray_;
  std::function<AppMenu*()> menu_;
};

}  // namespace orlix::shell
