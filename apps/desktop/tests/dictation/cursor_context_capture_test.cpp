/*
 * Feeds a fake desktop's focused window and text field into the capture and compares the whole
 * resulting context, then passes an empty capture on to the usability check.
 */
#include <gtest/gtest.h>

#include "dictation/cursor_context_capture.h"
#include "dictation/cursor_context_checks.h"
#include "orlix/core/testing/manual_clock.h"
#include "platform/testing/fake_desktop_input.h"

namespace orlix::dictation {
namespace {

using platform::FocusedText;
using platform::FocusedWindow;

// Names, title and address lose their surrounding spaces, and a value with nothing left falls back
// to the default: the title "  Inbox " style of input becomes "Inbox", while " " counts as no
// title. The window number survives even when all texts are blank.
TEST(CursorContextCapture, TakesTheFocusedWindowAndTextField) {
  const auto at = *time::parse_rfc3339("2025-03-31T10:00:00Z");
  const struct {
    const char* name;
    FocusedWindow window;
    std::optional<FocusedText> text;
    app::CursorContext expect;
  } cases[] = {
      {"nothing_readable_gives_the_defaults", {}, std::nullopt, {.captured_at = at}},
      {"window_and_field",
       {.app_name = " Firefox ", .app_id = "firefox", .title = " Inbox ", .pid = 42, .window = 7},
       FocusedText{.selection = "picked",
                   .document_url = " https://mail.example.com/ ",
                   .caret_offset = 5,
                   .text_before_caret = "Hello"},
       {.app_name = "Firefox",
        .bundle_id = "firefox",
        .window_title = "Inbox",
        .active_url = "https://mail.example.com/",
        .captured_at = at,
        .selected_text = "picked",
        .caret_offset = 5,
        .text_before_caret = "Hello",
        .window_id = 7}},
      {"blank_values_take_the_defaults",
       {.app_name = "  ", .app_id = "", .title = " ", .window = 9},
       FocusedText{.document_url = "  "},
       {.captured_at = at, .window_id = 9}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::testing::FakeDesktopInput input;
    input.set_focused_window(c.window);
    input.set_focused_text(c.text);
    // Set to the expected time, because captured_at is taken from this clock.
    time::testing::ManualClock clock(at);
    EXPECT_EQ(capture_cursor_context(input, clock, {}), c.expect);
  }
}

// The defaults of an empty capture must be ones that the check rejects, so this ties the two
// functions together.
TEST(CursorContextCapture, NothingReadableIsNotUsable) {
  platform::testing::FakeDesktopInput input;
  time::testing::ManualClock clock;
  EXPECT_FALSE(is_usable_cursor_context(capture_cursor_context(input, clock, {})));
}

}  // namespace
}  // namespace orlix::dictation
