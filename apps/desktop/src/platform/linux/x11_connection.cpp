#include "platform/linux/x11_connection.h"

#include <fmt/format.h>

#include "orlix/core/error.h"
#include "platform/linux/x11_libraries.h"

// Xlib last: it defines macros (Status, Bool, None) that would rewrite our own names.
#include <X11/Xlib.h>
#include <X11/Xlibint.h>
#undef Status
#undef Bool

namespace orlix::platform::linux_desktop {
namespace {

thread_local int* t_error_count = nullptr;

// Every error on our private connections is ours to judge: counted while a caller checks, otherwise
// dropped (a late error about a window that has gone), never handed to Xlib's default, which exits.
int count_error(Display*, xError*, XExtCodes*, int* return_code) {
  if (t_error_count != nullptr) ++*t_error_count;
  *return_code = 0;
  return 1;
}

thread_local int t_errors = 0;

}  // namespace

Result<std::unique_ptr<X11Connection>> X11Connection::open(const std::string& display_name) {
  if (!names_a_display(display_name)) return error::Error::service_unavailable("cannot open the X display $DISPLAY");
  if (auto problem = x11_library_problem()) {
    return error::Error::service_unavailable("cannot open the X display: " + *problem);
  }
  Display* display = XOpenDisplay(display_name.empty() ? nullptr : display_name.c_str());
  if (display == nullptr) {
    return error::Error::service_unavailable(
        fmt::format("cannot open the X display {}", display_name.empty() ? "$DISPLAY" : display_name));
  }
  std::unique_ptr<X11Connection> connection(new X11Connection(display));
  XExtCodes* codes = XAddExtension(display);
  if (codes == nullptr) return error::Error::service_unavailable("cannot watch the X display's errors");
  XESetError(display, codes->extension, count_error);
  return connection;
}

X11Connection::~X11Connection() {
  if (display_ != nullptr) XCloseDisplay(display_);
}

unsigned long X11Connection::root() const { return DefaultRootWindow(display_); }

unsigned long X11Connection::atom(const char* name) const { return XInternAtom(display_, name, False); }

void X11Connection::begin_checked() {
  t_errors = 0;
  t_error_count = &t_errors;
}

int X11Connection::end_checked() {
  XSync(display_, False);
  t_error_count = nullptr;
  return t_errors;
}

std::string latin1_to_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const char byte : bytes) {
    const auto c = static_cast<unsigned char>(byte);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

}  // namespace orlix::platform::linux_desktop
