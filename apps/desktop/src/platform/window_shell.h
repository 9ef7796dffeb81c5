// The requests the core makes of the window shell (the native windows around the web views): creating a
// webview window from a set of attributes, adjusting an existing one by its label, and asking where the
// monitors and the pointer are. The desktop shell implements it over its toolkit; headless_window_shell.h is
// the process without windows; testing/fake_window_shell.h records requests.
//   if (!shell.has_webview_window("recording-overlay")) shell.create_webview_window(attributes);
//   shell.show("recording-overlay");
// Safe from any thread: requests are carried out on the shell's event-loop thread in the order they were made.
// Failures carry the shell's own text as an External service error (error.message() is that text).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "orlix/core/result.h"

namespace orlix::platform {

struct Rgba {
  std::uint8_t red = 0, green = 0, blue = 0, alpha = 0;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

// A position or a size in physical pixels of the screen.
struct PhysicalPoint {
  double x = 0, y = 0;
  friend bool operator==(const PhysicalPoint&, const PhysicalPoint&) = default;
};
struct PhysicalPosition {
  std::int32_t x = 0, y = 0;
  friend bool operator==(const PhysicalPosition&, const PhysicalPosition&) = default;
};
struct PhysicalSize {
  std::uint32_t width = 0, height = 0;
  friend bool operator==(const PhysicalSize&, const PhysicalSize&) = default;
};

// One monitor: its whole area (not the work area) in physical pixels and its scale factor.
struct Monitor {
  PhysicalPosition position;
  PhysicalSize size;
  double scale_factor = 1.0;
  friend bool operator==(const Monitor&, const Monitor&) = default;
};

// A webview window as created. Sizes are logical units, scaled by the monitor's factor.
struct WebviewWindowAttributes {
  std::string label;
  std::string route;  // page of the front end's own assets, e.g. "index.html#/overlay"
  std::string title;
  double width = 800, height = 600;
  bool resizable = true;
  bool decorations = true;
  bool transparent = false;       // window and web view
  Rgba background{0, 0, 0, 255};  // window and web view
  bool always_on_top = false;
  bool visible_on_all_workspaces = false;
  bool shadow = true;
  bool focused = true;  // window and web view take the focus when created
  bool focusable = true;
  bool visible = true;
  friend bool operator==(const WebviewWindowAttributes&, const WebviewWindowAttributes&) = default;
};

class WindowShell {
 public:
  virtual ~WindowShell() = default;

  // True when a webview window with `label` exists (a window of another kind with that label does not count).
  virtual bool has_webview_window(std::string_view label) = 0;
  // Creates the window; fails with the shell's text, e.g. when the shell cannot make windows at all.
  virtual Status create_webview_window(const WebviewWindowAttributes& attributes) = 0;

  // Requests on the window `label`; each fails when the window is gone or the shell refuses.
  virtual Status set_always_on_top(std::string_view label, bool on) = 0;
  virtual Status set_focusable(std::string_view label, bool focusable) = 0;
  virtual Status set_visible_on_all_workspaces(std::string_view label, bool on) = 0;
  // While on, pointer events pass through the window to whatever lies below it.
  virtual Status set_ignore_cursor_events(std::string_view label, bool ignore) = 0;
  virtual Status set_background_color(std::string_view label, Rgba color) = 0;  // window and web view
  virtual Status show(std::string_view label) = 0;
  virtual Status hide(std::string_view label) = 0;
  virtual Status set_inner_size(std::string_view label, PhysicalSize size) = 0;
  virtual Status set_position(std::string_view label, PhysicalPosition top_left) = 0;

  // Monitor queries; nothing when the shell cannot tell.
  virtual std::optional<Monitor> current_monitor(std::string_view label) = 0;
  virtual std::optional<PhysicalPoint> cursor_position() = 0;
  virtual std::optional<Monitor> monitor_from_point(PhysicalPoint point) = 0;
  virtual std::optional<Monitor> primary_monitor() = 0;
};

}  // namespace orlix::platform
