// What the dictation paste and the cursor context need of the desktop: which window has the focus and what
// its focused text field holds, bringing a window back to the front, the clipboard (read, save, write,
// restore) and single key events for the paste and copy chords. The Linux implementation speaks X11, XTest
// and the accessibility bus (platform/linux/desktop_input_x11.h); testing/fake_desktop_input.h keeps
// everything in memory and records the key events.
//   auto saved = input.save_clipboard();
//   auto write = input.set_clipboard_text("hello");   if (!write) return write.error();
//   input.key_down(Key::Control); input.key_down(Key::V); input.key_up(Key::V); input.key_up(Key::Control);
//   input.restore_clipboard_if_unchanged(*write, saved);   // later: only if nobody copied meanwhile
// Every call may wait on the display server or another application (bounded by the implementation), so
// callers run them on the runtime's blocking pool. Safe from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "orlix/core/result.h"

namespace orlix::platform {

// A top-level window of the display; 0 is none. Kept inside the process, never written anywhere.
using WindowId = std::uint64_t;

// The window with the keyboard focus. Every text member is absent, never empty, when the display does not say.
struct FocusedWindow {
  std::optional<std::string> app_name;  // the application's class name
  std::optional<std::string> app_id;    // its application identifier (reverse-DNS where it has one)
  std::optional<std::string> title;
  std::optional<std::int64_t> pid;
  WindowId window = 0;
  friend bool operator==(const FocusedWindow&, const FocusedWindow&) = default;
};

// What the focused text field exposes to assistive technology. Members are absent when the application does
// not say; `caret_offset` counts characters from the start of the field.
struct FocusedText {
  std::optional<std::string> selection;
  std::optional<std::string> document_url;  // the web page a browser's focused document shows
  std::optional<std::int64_t> caret_offset;
  std::optional<std::string> text_before_caret;
  friend bool operator==(const FocusedText&, const FocusedText&) = default;
};

// The kinds of clipboard contents a paste saves and restores, in the order they are saved.
enum class ClipboardFormat { Text, Html, Rtf, Image, FileList };

struct ClipboardItem {
  ClipboardFormat format = ClipboardFormat::Text;
  std::string bytes;  // UTF-8 for the text kinds, PNG for an image, a text/uri-list for files
  friend bool operator==(const ClipboardItem&, const ClipboardItem&) = default;
};

// At most one item per format, in ClipboardFormat order. Empty: the clipboard held nothing we can keep.
using SavedClipboard = std::vector<ClipboardItem>;

// The clipboard's state right after one of our writes: while nobody else has written since, the clipboard
// still holds what we wrote.
struct ClipboardWrite {
  std::uint64_t change = 0;
  friend bool operator==(const ClipboardWrite&, const ClipboardWrite&) = default;
};

// The keys the chords use. Keys are named by what they type, not by a layout's key code.
enum class Key { Control, C, V };

class DesktopInput {
 public:
  virtual ~DesktopInput() = default;

  // --- focus ---
  // The focused top-level window; every member absent without a display. Never fails.
  virtual FocusedWindow focused_window() = 0;
  // The focused text field of the focused application; absent when there is no accessibility bus or the
  // application exposes nothing, and at once when `stop` is requested while the read still waits (a shutdown
  // never waits on an application slow to answer). Never fails.
  virtual std::optional<FocusedText> focused_text(std::stop_token stop) = 0;
  // Brings `window` to the front and gives it the keyboard focus. Fails when there is no display or the
  // window is gone.
  virtual Status activate_window(WindowId window) = 0;

  // --- clipboard ---
  // The clipboard's plain text. Fails as ServiceUnavailable when there is no clipboard at all (no display),
  // and as NotFound, with the message "The clipboard contents were not available in the requested format or
  // the clipboard is empty.", when it holds no text.
  virtual Result<std::string> clipboard_text() = 0;
  // Every format of ClipboardFormat the clipboard offers now; formats that cannot be read are left out.
  virtual SavedClipboard save_clipboard() = 0;
  // Replaces the whole clipboard with `text` as plain text.
  virtual Result<ClipboardWrite> set_clipboard_text(std::string_view text) = 0;
  // Replaces the whole clipboard with `saved` in one operation. An empty list changes nothing.
  virtual Status restore_clipboard(const SavedClipboard& saved) = 0;
  // True while the clipboard still holds what `write` put there: nobody has written since.
  virtual bool clipboard_unchanged_since(ClipboardWrite write) = 0;
  // restore_clipboard(saved), but only while clipboard_unchanged_since(write), checked and written as one
  // step so that a copy arriving in between is never overwritten. True when it restored.
  virtual Result<bool> restore_clipboard_if_unchanged(ClipboardWrite write, const SavedClipboard& saved) = 0;
  // A count that moves each time any application writes the clipboard (ourselves included).
  virtual std::uint64_t clipboard_change_count() = 0;

  // --- keys ---
  // One synthetic key event to whatever has the keyboard focus. Fails when events cannot be posted.
  virtual Status key_down(Key key) = 0;
  virtual Status key_up(Key key) = 0;
};

}  // namespace orlix::platform
