#include "keyboard/paste_transcription.h"

#include "keyboard/desktop_error.h"
#include "keyboard/keyboard_log.h"
#include "orlix/core/log.h"

namespace orlix::keyboard {
namespace {

using app::ClipboardRestoreSlot;
using platform::DesktopInput;
using platform::SavedClipboard;

struct UsersClipboard {
  SavedClipboard saved;
  // The clipboard holds an earlier paste's text, not the user's contents.
  bool holds_earlier_paste = false;
};

// The user's clipboard as it is before this paste. While an earlier paste's restore still waits and nobody
// has written the clipboard since that paste, the clipboard holds only our earlier text: the contents that
// restore keeps are the user's, so they are taken over (and the earlier timer cancelled).
UsersClipboard save_users_clipboard(app::AppHandle& app, ClipboardRestoreSlot& slot) {
  auto& input = app.platform.desktop_input;
  auto earlier = slot.take();
  if (earlier && earlier->timer) app.timers->cancel(*earlier->timer);
  if (earlier && input.clipboard_unchanged_since(earlier->write)) return {std::move(earlier->saved), true};
  return {input.save_clipboard(), false};
}

void log_restore_failure(const error::Error& e) {
  log::warn(kKeyboardTarget, "Failed to restore clipboard contents: {}", log::untrusted(desktop_error_text(e)));
}

// After a failed write the clipboard is as it was, unless it held an earlier paste's text.
void restore_after_failed_write(DesktopInput& input, const UsersClipboard& users) {
  if (!users.holds_earlier_paste || users.saved.empty()) return;
  if (auto restored = input.restore_clipboard(users.saved); !restored) log_restore_failure(restored.error());
}

// After a failed chord our text is on the clipboard; it goes unless someone has copied since.
void restore_after_failed_paste(DesktopInput& input, platform::ClipboardWrite write, const SavedClipboard& saved) {
  if (saved.empty()) return;
  if (auto restored = input.restore_clipboard_if_unchanged(write, saved); !restored) {
    log_restore_failure(restored.error());
  }
}

void restore_if_still_filed(app::AppHandle& app, ClipboardRestoreSlot& slot, std::uint64_t ticket) {
  auto pending = slot.take_if(ticket);
  if (!pending || pending->saved.empty()) return;  // nothing of the user's to put back: our text stays
  auto restored = app.platform.desktop_input.restore_clipboard_if_unchanged(pending->write, pending->saved);
  if (!restored) {
    log_restore_failure(restored.error());
  } else if (*restored) {
    log::debug(kKeyboardTarget, "Clipboard restore applied after paste delay");
  } else {
    log::debug(kKeyboardTarget, "Clipboard changed during paste delay — skipping restore to preserve user copy");
  }
}

// Restores once the delay has passed on the state's clock, unless a later paste took the restore over. The
// timer holds no thread while it waits; the restore itself, a clipboard call, runs on the blocking pool.
void schedule_restore(app::AppHandle& app, SavedClipboard saved, platform::ClipboardWrite write) {
  auto& slot = app.state->clipboard_restore();
  const auto ticket = slot.put(std::move(saved), write);
  const auto timer = app.timers->schedule_after(kClipboardRestoreDelay, [&app, &slot, ticket] {
    app.runtime.run_blocking([&app, &slot, ticket] { restore_if_still_filed(app, slot, ticket); });
  });
  slot.attach_timer(ticket, timer);
}

}  // namespace

Done paste_transcription(app::AppHandle& app, std::string_view text) {
  auto& input = app.platform.desktop_input;
  if (!app.platform.permissions.can_post_input_events()) {
    return KeyboardFailure(KeyboardFailureKind::PermissionMissing, std::string(kInputPermissionMissingText));
  }
  auto users = save_users_clipboard(app, app.state->clipboard_restore());

  auto write = input.set_clipboard_text(text);
  if (!write) {
    restore_after_failed_write(input, users);
    return KeyboardFailure(KeyboardFailureKind::Desktop,
                           "Failed to set clipboard text: " + desktop_error_text(write.error()));
  }
  auto& clock = app.state->steady_clock();
  clock.sleep_for(kClipboardSettle);

  if (auto pasted = paste_shortcut(input, clock); !pasted) {
    restore_after_failed_paste(input, *write, users.saved);
    return pasted;
  }
  schedule_restore(app, std::move(users.saved), *write);
  return std::monostate{};
}

}  // namespace orlix::keyboard
