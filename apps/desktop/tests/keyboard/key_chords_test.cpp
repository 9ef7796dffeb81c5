/*
 * Checks the copy and paste chords against a fake input that records key events and can refuse a
 * chosen one. Control goes down first and its release is attempted even if the key between fails,
 * since a modifier left down would alter whatever the user types next.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "keyboard/key_chords.h"
#include "orlix/core/testing/manual_steady_clock.h"
#include "platform/testing/fake_desktop_input.h"

namespace orlix::keyboard {
namespace {

using Events = std::vector<std::string>;

TEST(KeyChords, ModifierFirstAndReleasedLastEvenWhenAKeyFails) {
  const struct {
    const char* name;
    bool paste;
    // Attempts count from 0. For paste, 2 is "up V": it is refused and not recorded, yet "up
    // Control", attempt 3, still follows.
    std::optional<std::size_t> failing_event;
    Events expect_events;
    const char* expect_error;  // nullptr: success
  } cases[] = {
      {"copy", false, std::nullopt, {"down Control", "down C", "up C", "up Control"}, nullptr},
      {"paste", true, std::nullopt, {"down Control", "down V", "up V", "up Control"}, nullptr},
      {"modifier_refused_sends_nothing_else", false, 0, {}, "Key error: no display"},
      {"key_refused_still_releases_control", false, 1, {"down Control", "up Control"}, "Key error: no display"},
      {"key_release_refused_still_releases_control", true, 2, {"down Control", "down V", "up Control"},
       "Key error: no display"},
      {"control_release_refused_is_reported", true, 3, {"down Control", "down V", "up V"}, "Key error: no display"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::testing::FakeDesktopInput input;
    if (c.failing_event) input.fail_key_event(*c.failing_event, "no display");
    time::testing::ManualSteadyClock clock;
    // Lets the hold inside the paste pass on the manual clock without real waiting.
    clock.set_auto_advance(true);
    const auto start = clock.now();
    auto done = c.paste ? paste_shortcut(input, clock) : copy_shortcut(input);
    EXPECT_EQ(input.key_events(), c.expect_events);
    if (c.expect_error == nullptr) {
      EXPECT_TRUE(done);
    } else {
      ASSERT_FALSE(done);
      EXPECT_EQ(done.error().text(), c.expect_error);
    }
    // Copy takes no clock, and a refused event may cut the hold short.
    if (c.paste && !c.failing_event) {
      EXPECT_EQ(clock.now() - start, kPasteKeyHold) << "V is held for 10 ms";
    }
  }
}

}  // namespace
}  // namespace orlix::keyboard
