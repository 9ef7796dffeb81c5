// The window shell of a process that has no windows (the command-line runner): no window exists, creating one
// fails with "No window shell in this process", every other request fails the same way and no monitor is
// known. Stateless; safe from any thread.
#pragma once

#include "platform/window_shell.h"

namespace orlix::platform {

class HeadlessWindowShell : public WindowShell {
 public:
  bool has_webview_window(std::string_view label) override;
  Status create_webview_window(const WebviewWindowAttributes& attributes) override;
  Status set_always_on_top(std::string_view label, bool on) override;
  Status set_focusable(std::string_view label, bool focusable) override;
  Status set_visible_on_all_workspaces(std::string_view label, bool on) override;
  Status set_ignore_cursor_events(std::string_view label, bool ignore) override;
  Status set_background_color(std::string_view label, Rgba color) override;
  Status show(std::string_view label) override;
  Status hide(std::string_view label) override;
  Status set_inner_size(std::string_view label, PhysicalSize size) override;
  Status set_position(std::string_view label, PhysicalPosition top_left) override;
  std::optional<Monitor> current_monitor(std::string_view label) override;
  std::optional<PhysicalPoint> cursor_position() override;
  std::optional<Monitor> monitor_from_point(PhysicalPoint point) override;
  std::optional<Monitor> primary_monitor() override;
};

}  // namespace orlix::platform
