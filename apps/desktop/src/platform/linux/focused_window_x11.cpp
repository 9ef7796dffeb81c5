#include "platform/linux/focused_window_x11.h"

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "orlix/core/error.h"
#include "orlix/core/white_space.h"

// Xlib last: it defines macros (Status, Bool, None) that would rewrite our own names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef Status
#undef Bool

namespace orlix::platform::linux_desktop {
namespace {

struct Property {
  Atom type = 0;
  int format = 0;
  std::vector<unsigned char> bytes;  // for format 32, the values as longs, as Xlib hands them out
  unsigned long items = 0;
};

// The whole of `property` on `window` whatever its type; absent when it is not set or the window is gone.
std::optional<Property> read_property(X11Connection& x, Window window, Atom property) {
  Atom type = 0;
  int format = 0;
  unsigned long items = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  x.begin_checked();
  const int status = XGetWindowProperty(x.display(), window, property, 0, 1L << 20, False, AnyPropertyType, &type,
                                        &format, &items, &after, &data);
  const int errors = x.end_checked();
  if (status != Success || errors > 0 || type == 0) {
    if (data != nullptr) XFree(data);
    return std::nullopt;
  }
  Property out{type, format, {}, items};
  const std::size_t unit = format == 32 ? sizeof(long) : static_cast<std::size_t>(format / 8);
  if (data != nullptr) {
    out.bytes.assign(data, data + items * unit);
    XFree(data);
  }
  return out;
}

std::optional<long> first_long(const std::optional<Property>& p) {
  if (!p || p->format != 32 || p->items == 0) return std::nullopt;
  long value = 0;
  std::memcpy(&value, p->bytes.data(), sizeof value);
  return value;
}

std::optional<std::string> non_blank(std::string_view text) {
  const auto trimmed = text::trim_white_space(text);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

std::optional<std::string> text_property(X11Connection& x, Window window, const char* name) {
  auto p = read_property(x, window, x.atom(name));
  if (!p || p->format != 8) return std::nullopt;
  const std::string_view bytes(reinterpret_cast<const char*>(p->bytes.data()), p->bytes.size());
  if (p->type == XA_STRING) return non_blank(latin1_to_utf8(bytes));
  return non_blank(bytes);
}

// WM_CLASS holds two NUL-terminated strings: the instance name, then the class name.
struct WmClass {
  std::optional<std::string> instance;
  std::optional<std::string> class_name;
};

std::optional<WmClass> wm_class(X11Connection& x, Window window) {
  auto p = read_property(x, window, XA_WM_CLASS);
  if (!p || p->format != 8 || p->bytes.empty()) return std::nullopt;
  const std::string_view all(reinterpret_cast<const char*>(p->bytes.data()), p->bytes.size());
  const auto split = all.find('\0');
  WmClass out;
  out.instance = non_blank(all.substr(0, split));
  if (split != std::string_view::npos) {
    auto rest = all.substr(split + 1);
    out.class_name = non_blank(rest.substr(0, rest.find('\0')));
  }
  return out;
}

std::optional<Window> parent_of(X11Connection& x, Window window) {
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  x.begin_checked();
  const int ok = XQueryTree(x.display(), window, &root, &parent, &children, &count);
  const int errors = x.end_checked();
  if (children != nullptr) XFree(children);
  if (ok == 0 || errors > 0) return std::nullopt;
  return parent;
}

// The input focus climbed to the first window with a WM_CLASS; without one, the child of the root that holds
// the focus. 0 when the focus is on nothing or on the root.
Window focus_top_level(X11Connection& x) {
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(x.display(), &focus, &revert);
  const Window root = x.root();
  if (focus == None || focus == PointerRoot || focus == root) return 0;
  Window top = focus;
  for (Window w = focus; w != 0 && w != root;) {
    if (wm_class(x, w)) return w;
    top = w;
    auto parent = parent_of(x, w);
    if (!parent) return 0;
    w = *parent;
  }
  return top;
}

Window active_window(X11Connection& x) {
  if (auto active = first_long(read_property(x, x.root(), x.atom("_NET_ACTIVE_WINDOW"))); active && *active != 0) {
    return static_cast<Window>(*active);
  }
  return focus_top_level(x);
}

bool window_manager_activates(X11Connection& x) {
  auto supported = read_property(x, x.root(), x.atom("_NET_SUPPORTED"));
  if (!supported || supported->format != 32) return false;
  const Atom wanted = x.atom("_NET_ACTIVE_WINDOW");
  for (unsigned long i = 0; i < supported->items; ++i) {
    long value = 0;
    std::memcpy(&value, supported->bytes.data() + i * sizeof(long), sizeof value);
    if (static_cast<Atom>(value) == wanted) return true;
  }
  return false;
}

}  // namespace

FocusedWindow read_focused_window(X11Connection& x) {
  FocusedWindow out;
  const Window window = active_window(x);
  if (window == 0) return out;
  out.window = window;
  if (auto cls = wm_class(x, window)) {
    out.app_name = cls->class_name;
    out.app_id = cls->instance;
  }
  if (auto gtk_id = text_property(x, window, "_GTK_APPLICATION_ID")) out.app_id = gtk_id;
  out.title = text_property(x, window, "_NET_WM_NAME");
  if (!out.title) out.title = text_property(x, window, "WM_NAME");
  if (auto pid = first_long(read_property(x, window, x.atom("_NET_WM_PID")))) out.pid = *pid;
  return out;
}

Status activate_x11_window(X11Connection& x, WindowId id) {
  const auto window = static_cast<Window>(id);
  XWindowAttributes attributes;
  x.begin_checked();
  const int found = XGetWindowAttributes(x.display(), window, &attributes);
  if (x.end_checked() > 0 || found == 0) return error::Error::external_service("the window is gone");

  x.begin_checked();
  if (window_manager_activates(x)) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = x.atom("_NET_ACTIVE_WINDOW");
    event.xclient.format = 32;
    event.xclient.data.l[0] = 1;  // a request from an application
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(x.display(), x.root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  } else {
    XRaiseWindow(x.display(), window);
    XSetInputFocus(x.display(), window, RevertToParent, CurrentTime);
  }
  if (x.end_checked() > 0) return error::Error::external_service("the window could not be activated");
  return ok();
}

}  // namespace orlix::platform::linux_desktop
