#include "platform/linux/desktop_input_x11.h"

#include "orlix/core/error.h"
#include "platform/linux/clipboard_x11.h"
#include "platform/linux/focused_text_atspi.h"
#include "platform/linux/focused_window_x11.h"
#include "platform/linux/x11_connection.h"

// Xlib last: it defines macros (Status, Bool, None) that would rewrite our own names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#undef Status
#undef Bool

namespace orlix::platform::linux_desktop {
namespace {

KeySym keysym_of(Key key) {
  switch (key) {
    case Key::Control: return XK_Control_L;
    case Key::C: return XK_c;
    case Key::V: return XK_v;
  }
  return NoSymbol;
}

}  // namespace

X11DesktopInput::X11DesktopInput() = default;
X11DesktopInput::~X11DesktopInput() = default;

X11Connection* X11DesktopInput::connection_locked() {
  if (!connection_tried_) {
    connection_tried_ = true;
    if (auto opened = X11Connection::open()) connection_ = std::move(*opened);
  }
  return connection_.get();
}

FocusedWindow X11DesktopInput::focused_window() {
  std::lock_guard lock(mu_);
  auto* x = connection_locked();
  if (x == nullptr) return {};
  return read_focused_window(*x);
}

std::optional<FocusedText> X11DesktopInput::focused_text(std::stop_token stop) {
  AtspiFocusedText* accessibility = nullptr;
  std::optional<std::int64_t> pid;
  {
    std::lock_guard lock(mu_);
    auto* x = connection_locked();
    if (x == nullptr) return std::nullopt;
    pid = read_focused_window(*x).pid;
    if (!accessibility_) accessibility_ = std::make_unique<AtspiFocusedText>();
    accessibility = accessibility_.get();
  }
  return accessibility->read(pid, std::move(stop));
}

Status X11DesktopInput::activate_window(WindowId window) {
  std::lock_guard lock(mu_);
  auto* x = connection_locked();
  if (x == nullptr) return error::Error::service_unavailable("no X display");
  return activate_x11_window(*x, window);
}

Result<X11Clipboard*> X11DesktopInput::clipboard() {
  std::lock_guard lock(mu_);
  if (!clipboard_) {
    auto opened = X11Clipboard::open();
    if (!opened) return opened.error();
    clipboard_ = std::move(*opened);
  }
  return clipboard_.get();
}

Result<std::string> X11DesktopInput::clipboard_text() {
  auto c = clipboard();
  if (!c) return c.error();
  return (*c)->text();
}

SavedClipboard X11DesktopInput::save_clipboard() {
  auto c = clipboard();
  if (!c) return {};
  return (*c)->save();
}

Result<ClipboardWrite> X11DesktopInput::set_clipboard_text(std::string_view text) {
  auto c = clipboard();
  if (!c) return c.error();
  return (*c)->write({{ClipboardFormat::Text, std::string(text)}});
}

Status X11DesktopInput::restore_clipboard(const SavedClipboard& saved) {
  if (saved.empty()) return ok();
  auto c = clipboard();
  if (!c) return c.error();
  if (auto written = (*c)->write(saved); !written) return written.error();
  return ok();
}

bool X11DesktopInput::clipboard_unchanged_since(ClipboardWrite write) {
  auto c = clipboard();
  return c && (*c)->unchanged_since(write);
}

Result<bool> X11DesktopInput::restore_clipboard_if_unchanged(ClipboardWrite write, const SavedClipboard& saved) {
  auto c = clipboard();
  if (!c) return c.error();
  if (saved.empty()) return (*c)->unchanged_since(write);
  return (*c)->write_if_unchanged(write, saved);
}

std::uint64_t X11DesktopInput::clipboard_change_count() {
  auto c = clipboard();
  return c ? (*c)->change_count() : 0;
}

bool X11DesktopInput::can_post_key_events() {
  std::lock_guard lock(mu_);
  return offers_xtest_locked();
}

bool X11DesktopInput::offers_xtest_locked() {
  auto* x = connection_locked();
  if (x == nullptr) return false;
  if (!offers_xtest_) {
    int opcode = 0;
    int event_base = 0;
    int error_base = 0;
    offers_xtest_ = XQueryExtension(x->display(), "XTEST", &opcode, &event_base, &error_base) != 0;
  }
  return *offers_xtest_;
}

Status X11DesktopInput::key_down(Key key) { return key_event(key, true); }
Status X11DesktopInput::key_up(Key key) { return key_event(key, false); }

Status X11DesktopInput::key_event(Key key, bool press) {
  std::lock_guard lock(mu_);
  auto* x = connection_locked();
  if (x == nullptr) return error::Error::service_unavailable("no X display");
  if (!offers_xtest_locked()) return error::Error::service_unavailable("the X display has no XTEST extension");
  const KeyCode code = XKeysymToKeycode(x->display(), keysym_of(key));
  if (code == 0) return error::Error::external_service("the keyboard map has no key for it");
  x->begin_checked();
  XTestFakeKeyEvent(x->display(), code, press ? True : False, CurrentTime);
  if (x->end_checked() > 0) return error::Error::external_service("the X display refused the key event");
  return ok();
}

}  // namespace orlix::platform::linux_desktop
