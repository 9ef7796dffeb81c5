/*
 * Manages one shell window, found by its label on every call, so no handle or flag is kept here.
 * Showing runs through creation if needed, preparation, the show request and then placement, which
 * picks a monitor and computes the corner from its geometry. Hiding and switching interactivity
 * act only on a window that already exists.
 */
#include "app/recording_overlay.h"

#include <algorithm>
#include <cstdint>

namespace orlix::app {
namespace {

// Placement applies this size in physical pixels, unscaled by the monitor's factor, and
// overlay_position subtracts the same numbers to find the corner.
constexpr std::uint32_t kOverlayWidth = 460;
constexpr std::uint32_t kOverlayHeight = 160;
constexpr std::int32_t kMinBottomMargin = 88;
constexpr std::int32_t kMaxBottomMargin = 160;

// Each request is best effort: a panel that could not be raised or recoloured is still usable.
void prepare(platform::WindowShell& shell) {
  (void)shell.set_always_on_top(kOverlayWindowLabel, true);
  (void)shell.set_focusable(kOverlayWindowLabel, false);
  (void)shell.set_visible_on_all_workspaces(kOverlayWindowLabel, true);
  (void)shell.set_ignore_cursor_events(kOverlayWindowLabel, false);
  (void)shell.set_background_color(kOverlayWindowLabel, platform::Rgba{0, 0, 0, 0});
}

// Each source that yields no monitor falls through to the next; the main window is asked only when
// it exists.
std::optional<platform::Monitor> choose_monitor(platform::WindowShell& shell) {
  if (shell.has_webview_window(kMainWindowLabel)) {
    if (auto m = shell.current_monitor(kMainWindowLabel)) return m;
  }
  if (auto pointer = shell.cursor_position()) {
    if (auto m = shell.monitor_from_point(*pointer)) return m;
  }
  if (auto m = shell.current_monitor(kOverlayWindowLabel)) return m;
  return shell.primary_monitor();
}

}  // namespace

platform::WebviewWindowAttributes overlay_window_attributes() {
  return platform::WebviewWindowAttributes{
      .label = std::string(kOverlayWindowLabel),
      .route = "index.html#/overlay",
      .title = "Orlix Recording",
      .width = kOverlayWidth,
      .height = kOverlayHeight,
      .resizable = false,
      .decorations = false,
      .transparent = true,
      .background = platform::Rgba{0, 0, 0, 0},
      .always_on_top = true,
      .visible_on_all_workspaces = true,
      .shadow = false,
      .focused = false,
      .focusable = false,
      .visible = false,
  };
}

platform::PhysicalPosition overlay_position(const platform::Monitor& monitor) {
  // Raising the factor to at least 1 keeps a zero out of the division below.
  const double scale = std::max(monitor.scale_factor, 1.0);
  const double height = static_cast<double>(monitor.size.height);
  auto margin = static_cast<std::int32_t>(scale * ((height / scale) * 0.09));
  // The limits are physical pixels: a height of 1080 at scale 1 gives 97, while 2160 at scale 2
  // gives 194 and is cut to 160.
  margin = std::clamp(margin, kMinBottomMargin, kMaxBottomMargin);
  const auto width = static_cast<std::int32_t>(monitor.size.width);
  const auto full_height = static_cast<std::int32_t>(monitor.size.height);
  // Adding the monitor's origin gives desktop coordinates, and the floor of 0 pins the overlay to
  // the left or top edge of a monitor too small for it. At origin 0,0, 1920x1080 with scale 1
  // gives x = 730 and y = 1080 - 97 - 160 = 823.
  const std::int32_t x =
      monitor.position.x + std::max((width - static_cast<std::int32_t>(kOverlayWidth)) / 2, std::int32_t{0});
  const std::int32_t y =
      monitor.position.y + std::max(full_height - margin - static_cast<std::int32_t>(kOverlayHeight), std::int32_t{0});
  return {x, y};
}

Status ensure_overlay_window(platform::WindowShell& shell) {
  // An existing window is returned untouched, neither prepared nor moved.
  if (shell.has_webview_window(kOverlayWindowLabel)) return ok();
  if (auto created = shell.create_webview_window(overlay_window_attributes()); !created) return created;
  prepare(shell);
  position_overlay_window(shell);
  return ok();
}

Status show_recording_overlay(platform::WindowShell& shell) {
  if (auto ensured = ensure_overlay_window(shell); !ensured) return ensured;
  // Needed again because an existing window skips preparation above. It also makes the overlay
  // take clicks again, so a click-through setting has to be requested after showing.
  prepare(shell);
  // Not focusable, so showing it never takes the focus from the application the user is typing in.
  (void)shell.show(kOverlayWindowLabel);
  // Placed on every show, since the main window or pointer may have moved to another monitor since
  // the last one.
  position_overlay_window(shell);
  return ok();
}

void hide_recording_overlay(platform::WindowShell& shell) {
  if (!shell.has_webview_window(kOverlayWindowLabel)) return;
  (void)shell.hide(kOverlayWindowLabel);
}

void set_recording_overlay_interactive(platform::WindowShell& shell, bool interactive) {
  if (!shell.has_webview_window(kOverlayWindowLabel)) return;
  (void)shell.set_focusable(kOverlayWindowLabel, false);
  (void)shell.set_ignore_cursor_events(kOverlayWindowLabel, !interactive);
}

void position_overlay_window(platform::WindowShell& shell) {
  (void)shell.set_inner_size(kOverlayWindowLabel, platform::PhysicalSize{kOverlayWidth, kOverlayHeight});
  const auto monitor = choose_monitor(shell);
  if (!monitor) return;
  (void)shell.set_position(kOverlayWindowLabel, overlay_position(*monitor));
}

}  // namespace orlix::app
