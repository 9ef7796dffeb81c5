// System-wide keyboard shortcuts: a handler runs when its accelerator is pressed and when it is released,
// whichever application has the focus. On Linux, X11 key grabs implement it (linux/global_shortcuts_x11.h);
// unavailable_global_shortcuts.h stands in without a display; testing/fake_global_shortcut_service.h lets a
// test fire shortcuts.
//   service.register_shortcut("CommandOrControl+Shift+A", [](ShortcutState s) { ... });
// Accelerators are texts such as "CommandOrControl+Shift+E" or "Escape" (see accelerator.h).
// Registration is safe from any thread except a handler's own; handlers run on the service's thread, one at a
// time, and must not block.
#pragma once

#include <functional>
#include <string_view>

#include "orlix/core/result.h"

namespace orlix::platform {

enum class ShortcutState { Pressed, Released };

using ShortcutHandler = std::function<void(ShortcutState)>;

class GlobalShortcutService {
 public:
  virtual ~GlobalShortcutService() = default;
  // Takes the accelerator for `handler`. Fails with a validation error for a text that does not parse and
  // with an External service error (the system's refusal) when another application holds the key or the
  // accelerator is already registered here.
  virtual Status register_shortcut(std::string_view accelerator, ShortcutHandler handler) = 0;
  // Releases the accelerator; fails with a Not found error when it is not registered here.
  virtual Status unregister_shortcut(std::string_view accelerator) = 0;
  virtual bool is_registered(std::string_view accelerator) = 0;
};

}  // namespace orlix::platform
