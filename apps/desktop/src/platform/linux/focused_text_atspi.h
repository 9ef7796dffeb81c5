// The focused text field of the focused application, read through the accessibility bus (AT-SPI2): its
// selection, caret offset, the text before the caret (at most kMaxTextBeforeCaret characters) and, inside a
// web document, the document's address. The application is found by the process id of the focused window;
// its focused object by a bounded walk of its accessible tree. libatspi is not thread-safe, so every call runs
// on one thread, shared by every AtspiFocusedText of the process, and each bus call is bounded by
// atspi_set_timeout. libatspi and libdbus are loaded by the first read; when they cannot be, every read answers
// none and the loader's reason is logged once.
//   AtspiFocusedText accessibility;
//   if (auto field = accessibility.read(window.pid)) use(field->selection);
// Safe from any thread; calls wait for the accessibility thread, or until their stop token is requested.
#pragma once

#include <cstdint>
#include <optional>
#include <stop_token>

#include "platform/desktop_input.h"

namespace orlix::platform::linux_desktop {

inline constexpr std::int64_t kMaxTextBeforeCaret = 4000;

class AtspiFocusedText {
 public:
  // The focused text object of the application with process id `pid` (any application when absent); none
  // without an accessibility bus, when the application exposes no focused object, or once `stop` is requested
  // (the accessibility thread then finishes the read on its own and drops its answer).
  std::optional<FocusedText> read(std::optional<std::int64_t> pid, std::stop_token stop);

  struct State;
};

}  // namespace orlix::platform::linux_desktop
