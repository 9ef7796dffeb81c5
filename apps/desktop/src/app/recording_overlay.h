// The recording overlay: a small floating panel near the bottom of the screen, above every other window and on
// every workspace, that never takes the keyboard focus. It is the second webview window of the shell, created
// hidden (early, by the start-up prewarm, so that the first show is fast), then only shown, hidden and moved.
//   if (auto s = show_recording_overlay(shell); !s) return s.error();
// The functions hold no state of their own and are safe from any thread; the shell carries out the requests in
// order. Only creating the window can fail; every later request ignores the shell's refusal.
#pragma once

#include <string_view>

#include "orlix/core/result.h"
#include "platform/window_shell.h"

namespace orlix::app {

inline constexpr std::string_view kOverlayWindowLabel = "recording-overlay";
inline constexpr std::string_view kMainWindowLabel = "main";

// The overlay window as created: hidden, undecorated, transparent, always on top, not focusable.
platform::WebviewWindowAttributes overlay_window_attributes();

// Where the overlay's top-left corner goes on `monitor`: centred horizontally, its bottom edge a margin of 9 %
// of the monitor's height (in logical units, scaled back, clamped to 88..160 pixels) above the bottom edge.
platform::PhysicalPosition overlay_position(const platform::Monitor& monitor);

// Returns once the overlay exists, creating and preparing it (hidden) when it does not. Fails with the shell's
// error when it cannot be created.
Status ensure_overlay_window(platform::WindowShell& shell);

// Ensures, prepares, shows and positions the overlay. Fails only as ensure_overlay_window() does.
Status show_recording_overlay(platform::WindowShell& shell);

// Hides the overlay when it exists; creates nothing.
void hide_recording_overlay(platform::WindowShell& shell);

// While `interactive` is false, clicks pass through the overlay to the window below it. The overlay stays not
// focusable either way. Does nothing when the overlay does not exist.
void set_recording_overlay_interactive(platform::WindowShell& shell, bool interactive);

// Sizes the overlay and places it on the main window's monitor, else the monitor under the pointer, else the
// overlay's own monitor, else the primary one; with no monitor known it keeps its position.
void position_overlay_window(platform::WindowShell& shell);

}  // namespace orlix::app
