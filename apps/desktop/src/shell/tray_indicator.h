// The tray icon "orlix-tray" with its menu (menu_model.h): "Open ORLIX", the three recording items and Quit,
// shown through the desktop's status-notifier host (libayatana-appindicator). Choosing an item with an id
// calls `on_item` with it (handle_menu_event in the shell); Quit calls `quit`.
//   auto tray = TrayIndicator::build({.on_item = ..., .quit = ...});
//   if (!tray) log::warn(kAppTarget, "Failed to set up tray icon: {}", tray.error().message());
// The status-notifier protocol reports no plain clicks: a click opens the menu, and the middle click (the
// "secondary activation") opens the main window like "Open ORLIX". Use on the GTK thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "orlix/core/result.h"

typedef struct _GtkWidget GtkWidget;
typedef struct _AppIndicator AppIndicator;

namespace orlix::shell {

struct TrayCallbacks {
  std::function<void(std::string_view id)> on_item;
  std::function<void()> quit;
};

class TrayIndicator {
 public:
  // Writes the 32 x 32 icon into the user's runtime folder and creates the indicator with its menu. Fails with
  // an External service error when the icon cannot be written or the indicator cannot be made.
  static Result<std::unique_ptr<TrayIndicator>> build(TrayCallbacks callbacks);
  ~TrayIndicator();
  TrayIndicator(const TrayIndicator&) = delete;
  TrayIndicator& operator=(const TrayIndicator&) = delete;

  // The text the host shows for the icon; "ORLIX" as built.
  void set_tooltip(std::string_view text);

  std::string id() const;
  std::string tooltip() const;
  GtkWidget* menu() const { return menu_; }
  AppIndicator* indicator() const { return indicator_; }

 private:
  TrayIndicator() = default;
  AppIndicator* indicator_ = nullptr;
  GtkWidget* menu_ = nullptr;
  std::unique_ptr<TrayCallbacks> callbacks_;
};

}  // namespace orlix::shell
