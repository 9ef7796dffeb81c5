// A private connection to the X display whose protocol errors are caught instead of ending the process: Xlib's
// default handler exits on any error, and a window that disappears between two requests (another
// application's, at any moment) is an ordinary event here. Errors are caught per connection through a private
// extension entry, not XSetErrorHandler, which is process-wide and swapped by the toolkit.
//   auto x = X11Connection::open();         if (!x) return x.error();
//   x->begin_checked();  XGetWindowProperty(x->display(), ...);  if (x->end_checked()) ...fails...
// One connection is used by one thread at a time; the owner serialises its use.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "orlix/core/result.h"

typedef struct _XDisplay Display;

namespace orlix::platform::linux_desktop {

class X11Connection {
 public:
  // Connects to `display_name` (empty: $DISPLAY). Fails as ServiceUnavailable when there is no display.
  static Result<std::unique_ptr<X11Connection>> open(const std::string& display_name = "");
  ~X11Connection();
  X11Connection(const X11Connection&) = delete;
  X11Connection& operator=(const X11Connection&) = delete;

  Display* display() const { return display_; }
  unsigned long root() const;
  // The atom of `name`, created when the server does not know it yet.
  unsigned long atom(const char* name) const;

  // Starts counting the protocol errors of this thread's requests on this connection.
  void begin_checked();
  // Waits for the server to answer every request sent since begin_checked(); the number of errors among them.
  int end_checked();

 private:
  explicit X11Connection(Display* display) : display_(display) {}
  Display* display_;
};

// Text of X's STRING type (ISO 8859-1) as UTF-8.
std::string latin1_to_utf8(std::string_view bytes);

}  // namespace orlix::platform::linux_desktop
