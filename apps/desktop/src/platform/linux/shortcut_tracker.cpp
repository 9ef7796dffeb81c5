#include "platform/linux/shortcut_tracker.h"

namespace orlix::platform::linux_desktop {

void ShortcutTracker::add(int id, std::uint32_t keycode, std::uint8_t modifiers) {
  bindings_[Binding{keycode, modifiers}] = id;
}

void ShortcutTracker::remove(int id) {
  std::erase_if(bindings_, [id](const auto& entry) { return entry.second == id; });
  std::erase_if(down_, [id](const auto& entry) { return entry.second == id; });
}

std::optional<ShortcutTransition> ShortcutTracker::feed(const KeyEvent& event, const KeyEvent* next) {
  if (event.press) {
    if (down_.count(event.keycode) > 0) return std::nullopt;  // auto-repeat of a held shortcut
    auto it = bindings_.find(Binding{event.keycode, event.modifiers});
    if (it == bindings_.end()) return std::nullopt;
    down_[event.keycode] = it->second;
    return ShortcutTransition{it->second, platform::ShortcutState::Pressed};
  }
  auto it = down_.find(event.keycode);
  if (it == down_.end()) return std::nullopt;
  if (next != nullptr && next->press && next->keycode == event.keycode && next->time_ms == event.time_ms) {
    return std::nullopt;  // the release half of a repeat; the press that follows is swallowed as held
  }
  const int id = it->second;
  down_.erase(it);
  return ShortcutTransition{id, platform::ShortcutState::Released};
}

}  // namespace orlix::platform::linux_desktop
