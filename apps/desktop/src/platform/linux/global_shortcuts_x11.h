// System-wide shortcuts on an X11 display: each accelerator becomes a passive key grab on the root window (in
// four variants, so that Caps Lock and Num Lock do not matter), and the key events of the grabs are turned into
// one Pressed and one Released per hold (shortcut_tracker.h). The service keeps its own connection to the
// display and one thread that owns it: registrations are carried out on that thread while the caller waits,
// and handlers run on it.
//   auto shortcuts = GlobalShortcutsX11::open();          // DISPLAY from the environment
//   if (shortcuts) (*shortcuts)->register_shortcut("CommandOrControl+Shift+A", handler);
// A key another client has grabbed is refused with the server's BadAccess as an External service error, and an
// accelerator naming the same keys as one registered here (whatever its spelling) as already registered.
#pragma once

#include <memory>
#include <string>

#include "orlix/core/result.h"
#include "platform/global_shortcut_service.h"

namespace orlix::platform::linux_desktop {

class GlobalShortcutsX11 : public platform::GlobalShortcutService {
 public:
  // Connects to `display_name` (empty: $DISPLAY). Fails with an External service error when it cannot.
  static Result<std::unique_ptr<GlobalShortcutsX11>> open(const std::string& display_name = "");
  ~GlobalShortcutsX11() override;  // releases every grab and stops the thread

  Status register_shortcut(std::string_view accelerator, platform::ShortcutHandler handler) override;
  Status unregister_shortcut(std::string_view accelerator) override;
  bool is_registered(std::string_view accelerator) override;

  struct State;

 private:
  explicit GlobalShortcutsX11(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// The service of this session: the grabs on $DISPLAY, or, when no display answers, a service that refuses
// every registration with the reason (`grabs_keys` false), so that each shortcut logs its own failure.
struct SessionShortcuts {
  std::unique_ptr<GlobalShortcutService> service;
  bool grabs_keys = false;
};
SessionShortcuts open_session_shortcuts();

}  // namespace orlix::platform::linux_desktop
