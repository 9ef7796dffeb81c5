/*
 * Sends Control+C and Control+V as synthetic key events. Both shortcuts go through one template,
 * which brackets a letter key with Control; they differ only in the letter and in what runs while
 * it is down.
 */
#include "keyboard/key_chords.h"

#include "keyboard/desktop_error.h"

namespace orlix::keyboard {
namespace {

using platform::Key;

KeyboardFailure key_error(const error::Error& e) {
  return KeyboardFailure(KeyboardFailureKind::Desktop, "Key error: " + desktop_error_text(e));
}

// Presses `key` between Control down and Control up; `hold` runs while it is down.
template <class Hold>
Done chord(platform::DesktopInput& input, Key key, Hold hold) {
  if (auto down = input.key_down(Key::Control); !down) return key_error(down.error());
  // The lambda confines the early returns to the letter key: whatever fails in here, control still
  // reaches the release of Control below.
  auto result = [&]() -> Done {
    if (auto down = input.key_down(key); !down) return key_error(down.error());
    hold();
    if (auto up = input.key_up(key); !up) return key_error(up.error());
    return std::monostate{};
  }();
  auto released = input.key_up(Key::Control);
  // When both fail, the letter key's error is reported, as it came first.
  if (!result) return result;
  if (!released) return key_error(released.error());
  return std::monostate{};
}

}  // namespace

Done copy_shortcut(platform::DesktopInput& input) {
  return chord(input, Key::C, [] {});
}

Done paste_shortcut(platform::DesktopInput& input, time::SteadyClock& clock) {
  return chord(input, Key::V, [&] { clock.sleep_for(kPasteKeyHold); });
}

}  // namespace orlix::keyboard
