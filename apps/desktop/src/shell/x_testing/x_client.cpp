/*
 * Asks the X server afresh for each answer over one private connection, so no window state is kept
 * between calls. The constructor opens that connection and hooks an error handler to it; a failed
 * query then comes back as 0, false or an empty result instead of ending the process.
 * request_close() works differently, comparing the per-thread error count before and after its
 * send. The methods pass the connection to Xlib unchecked, so display() must be non-null before
 * they are called.
 */
#include "shell/x_testing/x_client.h"

// Xlib last: its macros (None, Status, Bool) would rewrite names in the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xlibint.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/shape.h>

namespace orlix::shell::testing {
namespace {

// Protocol errors of this thread's requests on XClient connections. Xlib's default handler would end the
// process instead; the handler is hooked to each connection through a private extension entry, since
// XSetErrorHandler is process-wide and the toolkit under test swaps it in and out.
thread_local unsigned long t_protocol_errors = 0;

int record_protocol_error(Display*, xError*, XExtCodes*, int* return_code) {
  ++t_protocol_errors;
  *return_code = 0;
  // Non-zero tells Xlib that the error is dealt with, which keeps it from the process-wide
  // handler; the 0 in return_code makes a call waiting for a reply report failure.
  return 1;
}

}  // namespace

XClient::XClient(const std::string& display) : display_(XOpenDisplay(display.c_str())) {
  if (display_ == nullptr) return;
  if (XExtCodes* codes = XAddExtension(display_)) XESetError(display_, codes->extension, record_protocol_error);
}

XClient::~XClient() {
  if (display_ != nullptr) XCloseDisplay(display_);
}

XWindow XClient::find_window(const std::string& title) {
  Window root_return, parent;
  Window* children = nullptr;
  unsigned count = 0;
  Window found = 0;
  // Only direct children of the root are listed, from the bottom of the stack upwards, so of two
  // windows with the same title the lower one is returned.
  if (!XQueryTree(display_, DefaultRootWindow(display_), &root_return, &parent, &children, &count)) return 0;
  for (unsigned i = 0; i < count && found == 0; ++i) {
    char* name = nullptr;
    // A child that has gone since the listing, or has no name, fails here and is skipped.
    if (XFetchName(display_, children[i], &name) && name != nullptr) {
      if (title == name) found = children[i];
      XFree(name);
    }
  }
  if (children != nullptr) XFree(children);
  return found;
}

bool XClient::is_viewable(XWindow window) {
  XWindowAttributes attributes;
  // A window that is itself mapped but has an unmapped ancestor is IsUnviewable, so it counts as
  // false.
  return XGetWindowAttributes(display_, window, &attributes) && attributes.map_state == IsViewable;
}

std::vector<long> XClient::cardinals(XWindow window, const char* property, const char* type) {
  Atom actual_type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  std::vector<long> out;
  // The length 64 is in 32-bit units, so at most the first 64 values are returned. A property of a
  // type other than the one asked for gives a count of 0 and so an empty list.
  if (XGetWindowProperty(display_, window, XInternAtom(display_, property, False), 0, 64, False,
                         XInternAtom(display_, type, False), &actual_type, &format, &count, &after,
                         &data) == Success &&
      data != nullptr && format == 32) {
    // Xlib hands over format 32 data as an array of C long, even where long has 64 bits, so the
    // cast must not be to a 32-bit type.
    const long* values = reinterpret_cast<const long*>(data);
    out.assign(values, values + count);
  }
  if (data != nullptr) XFree(data);
  return out;
}

std::vector<std::string> XClient::atom_list(XWindow window, const char* property) {
  std::vector<std::string> out;
  for (long atom : cardinals(window, property, "ATOM")) {
    char* name = XGetAtomName(display_, static_cast<Atom>(atom));
    if (name != nullptr) {
      out.emplace_back(name);
      XFree(name);
    }
  }
  return out;
}

int XClient::input_rectangles(XWindow window) {
  int count = 0, ordering = 0;
  // A window that never set an input shape reports one rectangle, its default region; an empty
  // shape, which lets clicks through, reports 0. A failed query also gives 0.
  XRectangle* rectangles = XShapeGetRectangles(display_, window, ShapeInput, &count, &ordering);
  if (rectangles != nullptr) XFree(rectangles);
  return count;
}

int XClient::depth(XWindow window) {
  XWindowAttributes attributes;
  return XGetWindowAttributes(display_, window, &attributes) ? attributes.depth : 0;
}

XClient::Geometry XClient::geometry(XWindow window) {
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display_, window, &attributes)) return {0, 0, 0, 0};
  int x = 0, y = 0;
  Window child;
  // The attributes hold a position relative to the parent, so the window's own origin is
  // translated to the root instead: a borderless window at (10, 20) in a parent at (100, 50) gives
  // (110, 70).
  XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
  return {x, y, static_cast<unsigned>(attributes.width), static_cast<unsigned>(attributes.height)};
}

void XClient::key(unsigned long keysym, bool press) {
  // The last argument is a delay in milliseconds, and CurrentTime is 0, so the event is immediate.
  // A press stays down until a second call releases it.
  XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, keysym), press ? True : False, CurrentTime);
  XSync(display_, False);
}


std::pair<int, int> XClient::minimum_size(XWindow window) {
  XSizeHints hints{};
  long supplied = 0;
  if (!XGetWMNormalHints(display_, window, &hints, &supplied) || !(hints.flags & PMinSize)) return {0, 0};
  return {hints.min_width, hints.min_height};
}

bool XClient::request_close(XWindow window) {
  // Brings in errors of earlier requests first, so that they are not counted against this send.
  XSync(display_, False);
  const auto errors_before = t_protocol_errors;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display_, window, False, NoEventMask, &event);
  // XSendEvent does not wait for the server, so a missing window shows up only as a later error;
  // this round trip collects it before the counts are compared. True means the message was
  // accepted, not that the window closed.
  XSync(display_, False);
  return t_protocol_errors == errors_before;
}

}  // namespace orlix::shell::testing
