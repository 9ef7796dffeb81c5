// The Xlib, XTest and XFixes functions the X11 services call, defined here: each loads its library on its first
// call (once per process) and forwards to the library's own definition. When a library cannot be loaded they
// answer as without a display (no display, no atom, no window, false); every connection asks
// x11_library_problem() before it opens the display, so it never relies on those answers.
#include "platform/linux/x11_libraries.h"

#include <cstdlib>

#include "orlix/core/forwarded_library.h"

// Xlib last: it defines macros (Status, Bool, None) that would rewrite our own names.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xlibint.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>

namespace orlix::platform::linux_desktop {
namespace {

// Every entry point used, as (member, name), by library.
#define ORLIX_X11_ENTRY_POINTS(X)                               \
  X(add_extension, XAddExtension)                               \
  X(change_property, XChangeProperty)                           \
  X(close_display, XCloseDisplay)                               \
  X(convert_selection, XConvertSelection)                       \
  X(create_simple_window, XCreateSimpleWindow)                  \
  X(delete_property, XDeleteProperty)                           \
  X(destroy_window, XDestroyWindow)                             \
  X(events_queued, XEventsQueued)                               \
  X(extended_max_request_size, XExtendedMaxRequestSize)         \
  X(free, XFree)                                                \
  X(free_modifiermap, XFreeModifiermap)                         \
  X(get_input_focus, XGetInputFocus)                            \
  X(get_modifier_mapping, XGetModifierMapping)                  \
  X(get_selection_owner, XGetSelectionOwner)                    \
  X(get_window_attributes, XGetWindowAttributes)                \
  X(get_window_property, XGetWindowProperty)                    \
  X(grab_key, XGrabKey)                                         \
  X(intern_atom, XInternAtom)                                   \
  X(keysym_to_keycode, XKeysymToKeycode)                        \
  X(max_request_size, XMaxRequestSize)                          \
  X(next_event, XNextEvent)                                     \
  X(open_display, XOpenDisplay)                                 \
  X(peek_event, XPeekEvent)                                     \
  X(pending, XPending)                                          \
  X(query_extension, XQueryExtension)                           \
  X(query_tree, XQueryTree)                                     \
  X(raise_window, XRaiseWindow)                                 \
  X(select_input, XSelectInput)                                 \
  X(send_event, XSendEvent)                                     \
  X(set_input_focus, XSetInputFocus)                            \
  X(set_selection_owner, XSetSelectionOwner)                    \
  X(string_to_keysym, XStringToKeysym)                          \
  X(sync, XSync)                                                \
  X(ungrab_key, XUngrabKey)                                     \
  X(xkb_set_detectable_auto_repeat, XkbSetDetectableAutoRepeat) \
  X(e_set_error, XESetError)

#define ORLIX_XTEST_ENTRY_POINTS(X) X(fake_key_event, XTestFakeKeyEvent)

#define ORLIX_XFIXES_ENTRY_POINTS(X)                    \
  X(query_extension, XFixesQueryExtension)              \
  X(select_selection_input, XFixesSelectSelectionInput)

ORLIX_LOADED_LIBRARY(X11EntryPoints, loaded_x11, "libX11.so.6", ORLIX_X11_ENTRY_POINTS)

ORLIX_LOADED_LIBRARY(XtestEntryPoints, loaded_xtest, "libXtst.so.6", ORLIX_XTEST_ENTRY_POINTS)

ORLIX_LOADED_LIBRARY(XfixesEntryPoints, loaded_xfixes, "libXfixes.so.3", ORLIX_XFIXES_ENTRY_POINTS)

}  // namespace

bool names_a_display(const std::string& display_name) {
  const char* from_environment = std::getenv("DISPLAY");
  return !display_name.empty() || (from_environment != nullptr && *from_environment != '\0');
}

std::optional<std::string> x11_library_problem() {
  if (auto problem = loaded_x11().problem) return problem;
  if (auto problem = loaded_xtest().problem) return problem;
  return loaded_xfixes().problem;
}

}  // namespace orlix::platform::linux_desktop

using orlix::forward;
using orlix::forward_or;
using orlix::platform::linux_desktop::loaded_x11;
using orlix::platform::linux_desktop::loaded_xfixes;
using orlix::platform::linux_desktop::loaded_xtest;
using orlix::platform::linux_desktop::X11EntryPoints;
using orlix::platform::linux_desktop::XfixesEntryPoints;
using orlix::platform::linux_desktop::XtestEntryPoints;

ORLIX_BEGIN_FORWARDING_FUNCTIONS

XExtCodes* XAddExtension(Display* display) {
  return forward_or<&X11EntryPoints::add_extension>(loaded_x11(), static_cast<XExtCodes*>(nullptr), display);
}
int XChangeProperty(Display* display, Window w, Atom property, Atom type, int format, int mode,
                    const unsigned char* data, int nelements) {
  return forward_or<&X11EntryPoints::change_property>(loaded_x11(), 0, display, w, property, type, format, mode, data,
                                                      nelements);
}
int XCloseDisplay(Display* display) { return forward_or<&X11EntryPoints::close_display>(loaded_x11(), 0, display); }
int XConvertSelection(Display* display, Atom selection, Atom target, Atom property, Window requestor, Time time) {
  return forward_or<&X11EntryPoints::convert_selection>(
      loaded_x11(), 0, display, selection, target, property, requestor, time);
}
Window XCreateSimpleWindow(Display* display, Window parent, int x, int y, unsigned int width, unsigned int height,
                           unsigned int border_width, unsigned long border, unsigned long background) {
  return forward_or<&X11EntryPoints::create_simple_window>(
      loaded_x11(), Window{0}, display, parent, x, y, width, height, border_width, border, background);
}
int XDeleteProperty(Display* display, Window w, Atom property) {
  return forward_or<&X11EntryPoints::delete_property>(loaded_x11(), 0, display, w, property);
}
int XDestroyWindow(Display* display, Window w) {
  return forward_or<&X11EntryPoints::destroy_window>(loaded_x11(), 0, display, w);
}
int XEventsQueued(Display* display, int mode) {
  return forward_or<&X11EntryPoints::events_queued>(loaded_x11(), 0, display, mode);
}
long XExtendedMaxRequestSize(Display* display) {
  return forward_or<&X11EntryPoints::extended_max_request_size>(loaded_x11(), 0L, display);
}
int XFree(void* data) { return forward_or<&X11EntryPoints::free>(loaded_x11(), 0, data); }
int XFreeModifiermap(XModifierKeymap* modmap) {
  return forward_or<&X11EntryPoints::free_modifiermap>(loaded_x11(), 0, modmap);
}
int XGetInputFocus(Display* display, Window* focus_return, int* revert_to_return) {
  return forward_or<&X11EntryPoints::get_input_focus>(loaded_x11(), 0, display, focus_return, revert_to_return);
}
XModifierKeymap* XGetModifierMapping(Display* display) {
  return forward_or<&X11EntryPoints::get_modifier_mapping>(loaded_x11(), static_cast<XModifierKeymap*>(nullptr),
                                                           display);
}
Window XGetSelectionOwner(Display* display, Atom selection) {
  return forward_or<&X11EntryPoints::get_selection_owner>(loaded_x11(), Window{0}, display, selection);
}
Status XGetWindowAttributes(Display* display, Window w, XWindowAttributes* window_attributes_return) {
  return forward_or<&X11EntryPoints::get_window_attributes>(loaded_x11(), Status{0}, display, w,
                                                            window_attributes_return);
}
int XGetWindowProperty(Display* display, Window w, Atom property, long long_offset, long long_length, Bool delete_,
                       Atom req_type, Atom* actual_type_return, int* actual_format_return, unsigned long* nitems_return,
                       unsigned long* bytes_after_return, unsigned char** prop_return) {
  return forward_or<&X11EntryPoints::get_window_property>(loaded_x11(), BadImplementation, display, w, property,
                                                          long_offset, long_length, delete_, req_type,
                                                          actual_type_return, actual_format_return, nitems_return,
                                                          bytes_after_return, prop_return);
}
int XGrabKey(Display* display, int keycode, unsigned int modifiers, Window grab_window, Bool owner_events,
             int pointer_mode, int keyboard_mode) {
  return forward_or<&X11EntryPoints::grab_key>(loaded_x11(), 0, display, keycode, modifiers, grab_window, owner_events,
                                               pointer_mode, keyboard_mode);
}
Atom XInternAtom(Display* display, const char* atom_name, Bool only_if_exists) {
  return forward_or<&X11EntryPoints::intern_atom>(loaded_x11(), Atom{0}, display, atom_name, only_if_exists);
}
KeyCode XKeysymToKeycode(Display* display, KeySym keysym) {
  return forward_or<&X11EntryPoints::keysym_to_keycode>(loaded_x11(), KeyCode{0}, display, keysym);
}
long XMaxRequestSize(Display* display) {
  return forward_or<&X11EntryPoints::max_request_size>(loaded_x11(), 0L, display);
}
int XNextEvent(Display* display, XEvent* event_return) {
  return forward_or<&X11EntryPoints::next_event>(loaded_x11(), 0, display, event_return);
}
Display* XOpenDisplay(const char* display_name) {
  return forward_or<&X11EntryPoints::open_display>(loaded_x11(), static_cast<Display*>(nullptr), display_name);
}
int XPeekEvent(Display* display, XEvent* event_return) {
  return forward_or<&X11EntryPoints::peek_event>(loaded_x11(), 0, display, event_return);
}
int XPending(Display* display) { return forward_or<&X11EntryPoints::pending>(loaded_x11(), 0, display); }
Bool XQueryExtension(Display* display, const char* name, int* major_opcode_return, int* first_event_return,
                     int* first_error_return) {
  return forward_or<&X11EntryPoints::query_extension>(loaded_x11(), Bool{False}, display, name, major_opcode_return,
                                                      first_event_return, first_error_return);
}
Status XQueryTree(Display* display, Window w, Window* root_return, Window* parent_return, Window** children_return,
                  unsigned int* nchildren_return) {
  return forward_or<&X11EntryPoints::query_tree>(loaded_x11(), Status{0}, display, w, root_return, parent_return,
                                                 children_return, nchildren_return);
}
int XRaiseWindow(Display* display, Window w) {
  return forward_or<&X11EntryPoints::raise_window>(loaded_x11(), 0, display, w);
}
int XSelectInput(Display* display, Window w, long event_mask) {
  return forward_or<&X11EntryPoints::select_input>(loaded_x11(), 0, display, w, event_mask);
}
Status XSendEvent(Display* display, Window w, Bool propagate, long event_mask, XEvent* event_send) {
  return forward_or<&X11EntryPoints::send_event>(
      loaded_x11(), Status{0}, display, w, propagate, event_mask, event_send);
}
int XSetInputFocus(Display* display, Window focus, int revert_to, Time time) {
  return forward_or<&X11EntryPoints::set_input_focus>(loaded_x11(), 0, display, focus, revert_to, time);
}
int XSetSelectionOwner(Display* display, Atom selection, Window owner, Time time) {
  return forward_or<&X11EntryPoints::set_selection_owner>(loaded_x11(), 0, display, selection, owner, time);
}
KeySym XStringToKeysym(const char* string) {
  return forward_or<&X11EntryPoints::string_to_keysym>(loaded_x11(), KeySym{NoSymbol}, string);
}
int XSync(Display* display, Bool discard) {
  return forward_or<&X11EntryPoints::sync>(loaded_x11(), 0, display, discard);
}
int XUngrabKey(Display* display, int keycode, unsigned int modifiers, Window grab_window) {
  return forward_or<&X11EntryPoints::ungrab_key>(loaded_x11(), 0, display, keycode, modifiers, grab_window);
}
Bool XkbSetDetectableAutoRepeat(Display* dpy, Bool detectable, Bool* supported) {
  return forward_or<&X11EntryPoints::xkb_set_detectable_auto_repeat>(loaded_x11(), Bool{False}, dpy, detectable,
                                                                     supported);
}

// The previous handler comes back, as the library answers it.
int (*XESetError(Display* display, int extension,
                 int (*proc)(Display*, xError*, XExtCodes*, int*)))(Display*, xError*, XExtCodes*, int*) {
  const auto function = loaded_x11().entry.e_set_error;
  return function != nullptr ? function(display, extension, proc) : nullptr;
}

int XTestFakeKeyEvent(Display* dpy, unsigned int keycode, Bool is_press, unsigned long delay) {
  return forward_or<&XtestEntryPoints::fake_key_event>(loaded_xtest(), 0, dpy, keycode, is_press, delay);
}

Bool XFixesQueryExtension(Display* dpy, int* event_base_return, int* error_base_return) {
  return forward_or<&XfixesEntryPoints::query_extension>(loaded_xfixes(), Bool{False}, dpy, event_base_return,
                                                         error_base_return);
}
void XFixesSelectSelectionInput(Display* dpy, Window win, Atom selection, unsigned long eventMask) {
  forward<&XfixesEntryPoints::select_selection_input>(loaded_xfixes(), dpy, win, selection, eventMask);
}

ORLIX_END_FORWARDING_FUNCTIONS
