// Turns the raw key events of grabbed keys into one Pressed and one Released per physical press of a shortcut.
// A held key repeats: with detectable auto-repeat the X server sends press, press, ..., release; without it,
// each repeat is a release immediately followed by a press with the same timestamp. Both forms are filtered
// here, so a hold yields exactly one Pressed and, when the key comes up, one Released.
//   tracker.add(1, keycode, kControl | kShift);
//   if (auto t = tracker.feed(event, next_queued_event)) deliver(t->id, t->state);
// Not thread-safe: one reader feeds it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>

#include "platform/global_shortcut_service.h"

namespace orlix::platform::linux_desktop {

struct KeyEvent {
  std::uint32_t keycode = 0;
  std::uint8_t modifiers = 0;  // Modifier bits (accelerator.h) held when the event happened
  bool press = true;
  std::uint64_t time_ms = 0;  // the server's timestamp
};

struct ShortcutTransition {
  int id = 0;
  platform::ShortcutState state = platform::ShortcutState::Pressed;
  friend bool operator==(const ShortcutTransition&, const ShortcutTransition&) = default;
};

class ShortcutTracker {
 public:
  // Watches key `keycode` with exactly `modifiers` held as shortcut `id`.
  void add(int id, std::uint32_t keycode, std::uint8_t modifiers);
  // Forgets shortcut `id`; a release of it still held is then not reported.
  void remove(int id);

  // The transition that `event` makes, if any. `next` is the event queued right after it, when one is already
  // waiting: a release followed by a press of the same key at the same time is an auto-repeat, not a release.
  // A press matches by key and modifiers; a release matches the key that went down, whatever the modifiers
  // are by then (the user may let go of Shift first).
  std::optional<ShortcutTransition> feed(const KeyEvent& event, const KeyEvent* next = nullptr);

 private:
  struct Binding {
    std::uint32_t keycode;
    std::uint8_t modifiers;
    friend auto operator<=>(const Binding&, const Binding&) = default;
  };
  std::map<Binding, int> bindings_;
  std::map<std::uint32_t, int> down_;  // keycode -> id of the shortcut it pressed
};

}  // namespace orlix::platform::linux_desktop
