// The tray, the application menu, the global shortcuts and the window shell of the extra webview windows, put
// into the desktop application through its hooks.
//   DesktopChrome chrome(ORLIX_VERSION);
//   return run_desktop_app(argc, argv, chrome.hooks());
// The hooks run on the GTK thread and refer to this object, which must outlive run_desktop_app().
#pragma once

#include <memory>
#include <string>

#include "platform/global_shortcut_service.h"
#include "shell/desktop_app.h"
#include "shell/gtk_recording_indicators.h"

namespace orlix::shell {

class AppMenu;
class GlobalShortcuts;
class TrayIndicator;

class DesktopChrome {
 public:
  explicit DesktopChrome(std::string version);
  ~DesktopChrome();
  DesktopChrome(const DesktopChrome&) = delete;
  DesktopChrome& operator=(const DesktopChrome&) = delete;

  DesktopHooks hooks();

 private:
  std::string version_;
  std::unique_ptr<platform::GlobalShortcutService> shortcut_service_;
  std::unique_ptr<GlobalShortcuts> shortcuts_;
  std::unique_ptr<TrayIndicator> tray_;
  std::unique_ptr<AppMenu> menu_;
  GtkRecordingIndicators indicators_{[this] { return tray_.get(); }, [this] { return menu_.get(); }};
};

}  // namespace orlix::shell
