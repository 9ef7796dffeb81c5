#include "platform/linux/global_shortcuts_x11.h"

#include <array>
#include <functional>
#include <map>
#include <vector>

#include <fmt/format.h>

#include "platform/accelerator.h"
#include "platform/linux/x11_libraries.h"
#include "platform/linux/shortcut_tracker.h"
#include "platform/linux/x11_event_thread.h"
#include "platform/unavailable_global_shortcuts.h"

// Xlib last: it defines macros (Status, Bool, None) that would rewrite our own names.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xlibint.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>
#undef Status
#undef Bool

namespace orlix::platform::linux_desktop {
namespace {

// Errors of the requests made on the service's own thread, caught per display through a private extension
// entry rather than XSetErrorHandler: that handler is process-wide and the toolkit swaps it in and out.
struct CaughtError {
  unsigned long serial;
  int code;
};
thread_local std::vector<CaughtError>* t_caught_errors = nullptr;

int catch_error(Display*, xError* error, XExtCodes*, int* return_code) {
  if (t_caught_errors == nullptr) return 0;  // not ours to judge: let Xlib report it as usual
  t_caught_errors->push_back({error->sequenceNumber, error->errorCode});
  *return_code = 0;
  return 1;
}

std::uint8_t modifiers_of(unsigned int state) {
  std::uint8_t out = 0;
  if (state & ControlMask) out |= kControl;
  if (state & ShiftMask) out |= kShift;
  if (state & Mod1Mask) out |= kAlt;
  if (state & Mod4Mask) out |= kSuper;
  return out;
}

unsigned int x_modifiers(std::uint8_t modifiers) {
  unsigned int out = 0;
  if (modifiers & kControl) out |= ControlMask;
  if (modifiers & kShift) out |= ShiftMask;
  if (modifiers & kAlt) out |= Mod1Mask;
  if (modifiers & kSuper) out |= Mod4Mask;
  return out;
}

KeyEvent key_event_of(const XEvent& event) {
  return KeyEvent{event.xkey.keycode, modifiers_of(event.xkey.state), event.type == KeyPress,
                  static_cast<std::uint64_t>(event.xkey.time)};
}

}  // namespace

struct GlobalShortcutsX11::State {
  struct Registration {
    int id;
    KeyCode keycode;
    unsigned int modifiers;  // X modifier mask without the lock variants
    platform::ShortcutHandler handler;
  };

  Display* display = nullptr;
  Window root = 0;
  unsigned int num_lock_mask = 0;

  // Owned by the service thread.
  std::vector<CaughtError> caught_errors;
  std::map<std::string, Registration> registrations;  // keyed by the accelerator's canonical form
  ShortcutTracker tracker;
  int next_id = 1;

  ~State() {
    thread.reset();  // the loop reads the display to the end
    if (display != nullptr) XCloseDisplay(display);
  }

  std::array<unsigned int, 4> lock_variants() const {
    return {0u, static_cast<unsigned int>(LockMask), num_lock_mask, num_lock_mask | LockMask};
  }

  // Runs `task` on the service thread and waits for it; inline when already there (a handler registering).
  template <class T>
  T call(std::function<T()> task) {
    return thread->call<T>(std::move(task));
  }

  void ungrab(const Registration& r) {
    for (unsigned int variant : lock_variants()) XUngrabKey(display, r.keycode, r.modifiers | variant, root);
  }

  Status grab(const std::string& text, const Accelerator& accelerator, platform::ShortcutHandler handler) {
    const std::string key = accelerator.gtk_text();
    if (registrations.count(key) > 0) {
      return error::Error::external_service(fmt::format("{} is already registered", text));
    }
    const KeySym keysym = XStringToKeysym(accelerator.key.c_str());
    const KeyCode keycode = keysym == NoSymbol ? 0 : XKeysymToKeycode(display, keysym);
    if (keycode == 0) {
      return error::Error::external_service(fmt::format("no key on this keyboard for {}", text));
    }
    Registration r{next_id++, keycode, x_modifiers(accelerator.modifiers), std::move(handler)};
    const unsigned long first_serial = NextRequest(display);
    caught_errors.clear();
    for (unsigned int variant : lock_variants()) {
      XGrabKey(display, keycode, r.modifiers | variant, root, False, GrabModeAsync, GrabModeAsync);
    }
    XSync(display, False);
    bool refused = false;
    for (const auto& e : caught_errors) refused |= e.serial >= first_serial && e.code == BadAccess;
    if (refused) {
      // Some variants may have been granted before one was refused: give those back too.
      ungrab(r);
      XSync(display, False);
      caught_errors.clear();
      return error::Error::external_service(
          fmt::format("{} is grabbed by another application (BadAccess)", accelerator.display_text()));
    }
    tracker.add(r.id, keycode, accelerator.modifiers);
    registrations.emplace(key, std::move(r));
    return ok();
  }

  void deliver(const XEvent& event) {
    const KeyEvent current = key_event_of(event);
    std::optional<KeyEvent> next;
    if (!current.press && XEventsQueued(display, QueuedAfterReading) > 0) {
      XEvent peeked;
      XPeekEvent(display, &peeked);
      if (peeked.type == KeyPress || peeked.type == KeyRelease) next = key_event_of(peeked);
    }
    auto transition = tracker.feed(current, next ? &*next : nullptr);
    if (!transition) return;
    for (auto& [key, r] : registrations) {
      if (r.id != transition->id) continue;
      auto handler = r.handler;  // the handler may unregister itself
      handler(transition->state);
      return;
    }
  }

  void drain() {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == KeyPress || event.type == KeyRelease) deliver(event);
    }
  }

  // What the thread does once asked to stop: give every grab back.
  void release() {
    for (const auto& [key, r] : registrations) ungrab(r);
    registrations.clear();
    XSync(display, False);
    t_caught_errors = nullptr;
  }

  std::unique_ptr<X11EventThread> thread;
};

Result<std::unique_ptr<GlobalShortcutsX11>> GlobalShortcutsX11::open(const std::string& display_name) {
  if (!names_a_display(display_name)) return error::Error::external_service("cannot open the X display $DISPLAY");
  if (auto problem = x11_library_problem()) {
    return error::Error::external_service("cannot open the X display: " + *problem);
  }
  auto state = std::make_unique<State>();
  state->display = XOpenDisplay(display_name.empty() ? nullptr : display_name.c_str());
  if (state->display == nullptr) {
    return error::Error::external_service(
        fmt::format("cannot open the X display {}", display_name.empty() ? "$DISPLAY" : display_name));
  }
  state->root = DefaultRootWindow(state->display);

  XExtCodes* codes = XAddExtension(state->display);
  if (codes == nullptr) return error::Error::external_service("cannot watch the X display's errors");
  XESetError(state->display, codes->extension, catch_error);

  // Without detectable auto-repeat a held key arrives as release/press pairs; the tracker filters both forms.
  int supported = False;
  XkbSetDetectableAutoRepeat(state->display, True, &supported);

  // Num Lock sits on whichever modifier the keyboard map gives it; grabs must cover it being on.
  if (XModifierKeymap* map = XGetModifierMapping(state->display)) {
    const KeyCode num_lock = XKeysymToKeycode(state->display, XK_Num_Lock);
    for (int mod = 0; mod < 8 && num_lock != 0; ++mod) {
      for (int k = 0; k < map->max_keypermod; ++k) {
        if (map->modifiermap[mod * map->max_keypermod + k] == num_lock) state->num_lock_mask = 1u << mod;
      }
    }
    XFreeModifiermap(map);
  }

  State* raw = state.get();
  auto thread = X11EventThread::start(ConnectionNumber(state->display), {
      .on_start = [raw] { t_caught_errors = &raw->caught_errors; },
      .drain = [raw] { raw->drain(); },
      .on_stop = [raw] { raw->release(); },
  });
  if (!thread) return thread.error();
  state->thread = std::move(*thread);
  return std::unique_ptr<GlobalShortcutsX11>(new GlobalShortcutsX11(std::move(state)));
}

GlobalShortcutsX11::GlobalShortcutsX11(std::unique_ptr<State> state) : state_(std::move(state)) {}

GlobalShortcutsX11::~GlobalShortcutsX11() { state_->thread->stop(); }

Status GlobalShortcutsX11::register_shortcut(std::string_view accelerator, platform::ShortcutHandler handler) {
  auto parsed = parse_accelerator(accelerator);
  if (!parsed) return parsed.error();
  std::string text(accelerator);
  return state_->call<Status>([this, text, accelerator = *parsed, handler = std::move(handler)]() mutable {
    return state_->grab(text, accelerator, std::move(handler));
  });
}

Status GlobalShortcutsX11::unregister_shortcut(std::string_view accelerator) {
  auto parsed = parse_accelerator(accelerator);
  if (!parsed) return parsed.error();
  const std::string key = parsed->gtk_text();
  const std::string text(accelerator);
  return state_->call<Status>([this, key, text]() -> Status {
    auto it = state_->registrations.find(key);
    if (it == state_->registrations.end()) return error::Error::not_found(fmt::format("{} is not registered", text));
    state_->ungrab(it->second);
    XSync(state_->display, False);
    state_->tracker.remove(it->second.id);
    state_->registrations.erase(it);
    return ok();
  });
}

bool GlobalShortcutsX11::is_registered(std::string_view accelerator) {
  auto parsed = parse_accelerator(accelerator);
  if (!parsed) return false;
  const std::string key = parsed->gtk_text();
  return state_->call<bool>([this, key] { return state_->registrations.count(key) > 0; });
}

SessionShortcuts open_session_shortcuts() {
  auto opened = GlobalShortcutsX11::open();
  if (!opened) return {std::make_unique<UnavailableGlobalShortcuts>(opened.error()), false};
  return {std::move(*opened), true};
}

}  // namespace orlix::platform::linux_desktop
