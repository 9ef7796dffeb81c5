// The display session of the toolkit tests: a private Xvfb on a free display number and a private D-Bus
// session bus, started once before the first test and stopped after the last, with GTK initialised on it.
// Also small Xlib helpers that read what other clients see of our windows.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

typedef struct _XDisplay Display;

namespace orlix::shell::testing {

using XWindow = unsigned long;  // an X window id, without pulling in Xlib's macros

// The display name of the running session (":N").
const std::string& display_name();

// Runs the GTK main context until `done` holds; false when it still does not after `limit_ms` (the limit only
// stops a broken test from hanging; passing tests never reach it).
bool pump_until(const std::function<bool()>& done, int limit_ms = 20000);

// A second client connection for the checks, closed at scope exit.
class XClient {
 public:
  XClient();
  ~XClient();
  XClient(const XClient&) = delete;
  XClient& operator=(const XClient&) = delete;
  Display* display() const { return display_; }

  // The top-level window whose WM_NAME is `title`, or 0.
  XWindow find_window(const std::string& title);
  bool is_viewable(XWindow window);
  // The atoms named in the window's `property` (a list of atoms), as names.
  std::vector<std::string> atom_list(XWindow window, const char* property);
  // The 32-bit values of `property`, empty when absent.
  std::vector<long> cardinals(XWindow window, const char* property, const char* type);
  // The number of rectangles of the window's input shape.
  int input_rectangles(XWindow window);
  // The window's depth (32 when it has an alpha channel).
  int depth(XWindow window);
  // Position on the root window and size.
  struct Geometry { int x, y; unsigned width, height; };
  Geometry geometry(XWindow window);
  // Presses (or releases) the key with `keysym` through XTest, then flushes.
  void key(unsigned long keysym, bool press);

 private:
  Display* display_ = nullptr;
};

}  // namespace orlix::shell::testing
