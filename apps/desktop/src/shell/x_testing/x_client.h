// A second X client connection for tests: reads what other clients (a window manager, the user) see of the
// application's windows and presses keys through XTest. Closed at scope exit. A protocol error on it (a
// window that went between being found and being used) is recorded, never fatal: a query about such a
// window answers as for none, and request_close() says the server refused it.
#pragma once

#include <string>
#include <utility>
#include <vector>

typedef struct _XDisplay Display;

namespace orlix::shell::testing {

using XWindow = unsigned long;  // an X window id, without pulling in Xlib's macros

class XClient {
 public:
  explicit XClient(const std::string& display);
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
  // The smallest size the window asks the window manager for; {0, 0} when it asks none.
  std::pair<int, int> minimum_size(XWindow window);
  // What a window manager sends when the user clicks the close button; false when the server refused it
  // (the window has gone).
  bool request_close(XWindow window);
  // Presses (or releases) the key with `keysym` through XTest, then flushes.
  void key(unsigned long keysym, bool press);

 private:
  Display* display_ = nullptr;
};

}  // namespace orlix::shell::testing
