// The desktop input of an X11 session: the focused window and activation (focused_window_x11.h), the
// clipboard served and read by its own owner thread (clipboard_x11.h), synthetic keys through the XTEST
// extension, and the focused text field through the accessibility bus (focused_text_atspi.h). The display
// ($DISPLAY) is opened at the first call that needs it, so a process that never pastes never connects, and a
// process without a display answers "absent" or fails each call instead of failing to start.
#pragma once

#include <memory>
#include <mutex>
#include <optional>

#include "platform/desktop_input.h"

namespace orlix::platform::linux_desktop {

class X11Connection;
class X11Clipboard;
class AtspiFocusedText;

class X11DesktopInput final : public DesktopInput {
 public:
  X11DesktopInput();
  ~X11DesktopInput() override;
  X11DesktopInput(const X11DesktopInput&) = delete;
  X11DesktopInput& operator=(const X11DesktopInput&) = delete;

  FocusedWindow focused_window() override;
  std::optional<FocusedText> focused_text(std::stop_token stop) override;
  Status activate_window(WindowId window) override;

  Result<std::string> clipboard_text() override;
  SavedClipboard save_clipboard() override;
  Result<ClipboardWrite> set_clipboard_text(std::string_view text) override;
  Status restore_clipboard(const SavedClipboard& saved) override;
  bool clipboard_unchanged_since(ClipboardWrite write) override;
  Result<bool> restore_clipboard_if_unchanged(ClipboardWrite write, const SavedClipboard& saved) override;
  std::uint64_t clipboard_change_count() override;

  Status key_down(Key key) override;
  Status key_up(Key key) override;

  // Whether the display offers the XTEST extension that key_down() and key_up() post through: asked once on
  // the query connection (opened for it when needed); false without a display.
  bool can_post_key_events();

 private:
  // The query connection, opened on first use; null without a display. Call with mu_ held.
  X11Connection* connection_locked();
  // can_post_key_events() with mu_ held.
  bool offers_xtest_locked();
  Status key_event(Key key, bool press);
  // The clipboard thread, started on first use; fails without a display.
  Result<X11Clipboard*> clipboard();

  std::mutex mu_;  // guards the query connection and the lazily built services
  std::unique_ptr<X11Connection> connection_;
  bool connection_tried_ = false;
  std::optional<bool> offers_xtest_;  // the query connection's answer, once asked
  std::unique_ptr<X11Clipboard> clipboard_;
  std::unique_ptr<AtspiFocusedText> accessibility_;
};

}  // namespace orlix::platform::linux_desktop
