// The X11 CLIPBOARD selection, served and read by one thread that owns its own connection and a hidden
// window. While we own the clipboard the thread answers other applications' requests for it (TARGETS,
// TIMESTAMP, UTF8_STRING, STRING, text/plain;charset=utf-8, and text/html, text/rtf, image/png and
// text/uri-list for contents put back after a paste), large contents in INCR chunks. Reads ask the owner with
// XConvertSelection and wait at most a second for each answer (and for each INCR chunk). Every change of the
// selection's owner, ours included, moves a counter (XFixes), which tells whether the clipboard still holds
// our last write; a conditional restore re-asserts our ownership with the time of that write, which the
// server refuses if anyone has taken the clipboard since, so a copy made in between is never overwritten.
//   auto clipboard = X11Clipboard::open();   if (!clipboard) return clipboard.error();
//   auto write = (*clipboard)->write({{ClipboardFormat::Text, "hello"}});
// When this object goes while it holds the clipboard, it hands the contents to the clipboard manager if one
// runs (SAVE_TARGETS on CLIPBOARD_MANAGER, waiting at most 5 s for it to fetch them), so they outlive us;
// without a manager the clipboard empties, as when any X client exits.
// Every member is safe from any thread; calls wait for the clipboard thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "orlix/core/result.h"
#include "platform/desktop_input.h"

namespace orlix::platform::linux_desktop {

class X11Clipboard {
 public:
  // Connects to `display_name` (empty: $DISPLAY) and starts the thread. Fails as ServiceUnavailable without a
  // display or without the XFIXES extension.
  static Result<std::unique_ptr<X11Clipboard>> open(const std::string& display_name = "");
  ~X11Clipboard();
  X11Clipboard(const X11Clipboard&) = delete;
  X11Clipboard& operator=(const X11Clipboard&) = delete;

  // The clipboard's plain text; NotFound with DesktopInput's message when it offers none.
  Result<std::string> text();
  // Every kind of contents the clipboard offers, in ClipboardFormat order.
  SavedClipboard save();
  // Takes the clipboard with `items`.
  Result<ClipboardWrite> write(SavedClipboard items);
  bool unchanged_since(ClipboardWrite write);
  // write(items), only while nobody has taken the clipboard since `since`. True when it wrote.
  Result<bool> write_if_unchanged(ClipboardWrite since, SavedClipboard items);
  std::uint64_t change_count();

  struct State;

 private:
  explicit X11Clipboard(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace orlix::platform::linux_desktop
