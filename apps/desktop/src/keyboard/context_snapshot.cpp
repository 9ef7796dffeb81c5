/*
 * Gathers the frontmost application, the clipboard text and, on request, the selection. The
 * clipboard is read before the selection, because copy_selection() may overwrite it for a moment.
 * The selection comes from the focused element where that can be read, otherwise from a simulated
 * copy.
 */
#include "keyboard/context_snapshot.h"

#include "keyboard/desktop_error.h"
#include "keyboard/frontmost_app.h"
#include "keyboard/key_chords.h"
#include "keyboard/keyboard_log.h"
#include "orlix/core/log.h"
#include "orlix/core/white_space.h"

namespace orlix::keyboard {
namespace {

std::optional<std::string> unless_blank(std::optional<std::string> value) {
  if (!value || text::is_blank(*value)) return std::nullopt;
  return value;
}

// Control+C into the focused application, with the user's clipboard saved before and put back after.
KeyboardResult<std::optional<std::string>> copy_selection(app::AppHandle& app) {
  auto& input = app.platform.desktop_input;
  if (!app.platform.permissions.can_post_input_events()) {
    return KeyboardFailure(KeyboardFailureKind::PermissionMissing, "Selection capture requires accessibility "
                                                                   "permission: synthetic key events cannot be posted");
  }
  const auto saved = input.save_clipboard();
  // Taken just before the shortcut, as the baseline that shows whether the copy put anything on
  // the clipboard.
  const auto before = input.clipboard_change_count();
  if (auto copied = copy_shortcut(input); !copied) return copied.error();
  app.state->steady_clock().sleep_for(kCopySettle);
  // An unchanged count means nothing was copied. The clipboard still holds the user's content,
  // which must not be taken for a selection and needs no restoring.
  if (input.clipboard_change_count() == before) return std::optional<std::string>();

  auto copied_text = input.clipboard_text();
  std::optional<std::string> selection;
  // A failed read leaves the selection empty without returning, so the restore below still runs.
  if (copied_text) selection = unless_blank(std::move(*copied_text));
  if (!saved.empty()) {
    if (auto restored = input.restore_clipboard(saved); !restored) {
      log::warn(kKeyboardTarget, "Failed to restore clipboard: {}", log::untrusted(desktop_error_text(restored.error())));
    }
  }
  return selection;
}

KeyboardResult<std::optional<std::string>> read_selection(app::AppHandle& app) {
  // A successful read is final even when its selection is blank; the simulated copy is tried only
  // when this read fails.
  if (auto focused = app.platform.desktop_input.focused_text(app.runtime.stop_token())) {
    return unless_blank(std::move(focused->selection));
  }
  return copy_selection(app);
}

}  // namespace

KeyboardResult<records::ContextSnapshot> context_snapshot(app::AppHandle& app, SnapshotRequest request) {
  auto& input = app.platform.desktop_input;
  records::ContextSnapshot snapshot{.frontmost_app = frontmost_app_info(input)};
  auto clipboard = input.clipboard_text();
  // An unavailable clipboard fails the whole snapshot, even if its text was not requested. Other
  // read errors just leave the field empty.
  if (!clipboard && clipboard.error().kind() == error::ErrorKind::ServiceUnavailable) {
    return KeyboardFailure(KeyboardFailureKind::NoClipboard,
                           "Clipboard error: " + desktop_error_text(clipboard.error()));
  }
  if (request.include_clipboard && clipboard) snapshot.clipboard_text = std::move(*clipboard);
  if (!request.include_selection) return snapshot;

  auto selection = read_selection(app);
  if (!selection) return selection.error();
  snapshot.selection_text = std::move(*selection);
  return snapshot;
}

}  // namespace orlix::keyboard
