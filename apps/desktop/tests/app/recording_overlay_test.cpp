/*
 * Drives the recording overlay's functions against a fake window shell that logs requests and
 * keeps each window's state. The placement arithmetic is checked first as a pure function of a
 * monitor, then through the windows that the ensure and show calls create. Showing creates the
 * overlay when it is absent, whereas hiding it or changing its interactivity leaves an absent one
 * absent.
 */
#include "app/recording_overlay.h"

#include <gtest/gtest.h>

#include "platform/testing/fake_window_shell.h"

namespace orlix::app {
namespace {

using platform::Monitor;
using platform::PhysicalPosition;
using platform::testing::FakeWindowShell;

TEST(RecordingOverlay, SitsCentredAboveTheBottomOfTheMonitor) {
  // The panel is 460x160 physical pixels at any scale. On the 2560x1600 monitor x is (2560 - 460)
  // / 2 = 1050 and y is 1600 - 160 - 144 = 1296. A monitor narrower than the panel keeps its own
  // left edge, 100 here, and one of height 200 would give 200 - 160 - 88 = -48, which is held at
  // the top edge, 0. The monitor's origin is added last: 1920 + 410 = 2330 and -200 + 552 = 352.
  const struct {
    const char* name;
    Monitor monitor;
    PhysicalPosition expect;
  } cases[] = {
      {"retina_margin_144", {{0, 0}, {2560, 1600}, 2.0}, {1050, 1296}},
      {"small_margin_raised_to_88", {{0, 0}, {1280, 800}, 1.0}, {410, 552}},
      {"tall_margin_capped_at_160", {{0, 0}, {3840, 2160}, 1.0}, {1690, 1840}},
      {"narrow_monitor_left_edge", {{100, 50}, {400, 800}, 1.0}, {100, 602}},
      {"second_monitor_offset", {{1920, -200}, {1280, 800}, 1.0}, {2330, 352}},
      {"scale_below_one_counts_as_one", {{0, 0}, {1280, 800}, 0.5}, {410, 552}},
      {"shorter_than_the_panel", {{0, 0}, {800, 200}, 1.0}, {170, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(overlay_position(c.monitor), c.expect);
  }
}

TEST(RecordingOverlay, IsCreatedHiddenPreparedAndPlaced) {
  FakeWindowShell shell;
  shell.set_monitors({Monitor{{0, 0}, {1280, 800}, 1.0}});
  ASSERT_TRUE(ensure_overlay_window(shell));
  auto overlay = shell.window(kOverlayWindowLabel);
  ASSERT_TRUE(overlay);
  EXPECT_EQ(overlay->attributes, overlay_window_attributes());
  EXPECT_EQ(overlay->attributes.route, "index.html#/overlay");
  EXPECT_EQ(overlay->attributes.title, "Orlix Recording");
  EXPECT_FALSE(overlay->visible);
  EXPECT_TRUE(overlay->always_on_top);
  EXPECT_FALSE(overlay->focusable);
  EXPECT_TRUE(overlay->all_workspaces);
  EXPECT_EQ(overlay->size, (platform::PhysicalSize{460, 160}));
  EXPECT_EQ(overlay->position, (PhysicalPosition{410, 552}));

  // With the log cleared, any request made by the second call would show up here.
  shell.clear_log();
  ASSERT_TRUE(ensure_overlay_window(shell));
  EXPECT_TRUE(shell.log().empty()) << "an existing overlay is returned unchanged";
}

TEST(RecordingOverlay, ShowPreparesShowsThenPositions) {
  FakeWindowShell shell;
  shell.set_monitors({Monitor{{0, 0}, {1280, 800}, 1.0}});
  ASSERT_TRUE(ensure_overlay_window(shell));
  shell.clear_log();
  ASSERT_TRUE(show_recording_overlay(shell));
  // The whole log is compared, so both the order and the absence of a second create request count.
  // Size and position come after the show request.
  EXPECT_EQ(shell.log(), (std::vector<std::string>{
                             "always_on_top recording-overlay true",
                             "focusable recording-overlay false",
                             "all_workspaces recording-overlay true",
                             "ignore_cursor recording-overlay false",
                             "background recording-overlay 0,0,0,0",
                             "show recording-overlay",
                             "size recording-overlay 460x160",
                             "position recording-overlay 410,552",
                         }));
}

// The monitors lie side by side, so x tells which one was chosen: 1280 + 1050 = 2330 on the
// second, 410 on the primary.
TEST(RecordingOverlay, FollowsTheMainWindowThenThePointerThenItselfThenThePrimary) {
  const Monitor primary{{0, 0}, {1280, 800}, 1.0};
  const Monitor second{{1280, 0}, {2560, 1600}, 2.0};
  const struct {
    const char* name;
    bool main_window_on_second;
    std::optional<platform::PhysicalPoint> pointer;
    PhysicalPosition expect;
  } cases[] = {
      {"main_window_wins_over_pointer", true, platform::PhysicalPoint{10, 10}, {1280 + 1050, 1296}},
      {"pointer_without_main_window", false, platform::PhysicalPoint{2000, 100}, {1280 + 1050, 1296}},
      {"primary_when_nothing_else", false, std::nullopt, {410, 552}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeWindowShell shell;
    shell.set_monitors({primary, second});
    shell.set_cursor(c.pointer);
    // In the first case the pointer at 10,10 is on the primary, so only the main window can lead
    // to the second monitor.
    if (c.main_window_on_second) shell.add_window(std::string(kMainWindowLabel), second);
    ASSERT_TRUE(show_recording_overlay(shell));
    EXPECT_EQ(shell.window(kOverlayWindowLabel)->position, c.expect);
  }
}

// The size needs no monitor and is still applied, while the position is never set.
TEST(RecordingOverlay, WithoutAnyMonitorItKeepsItsPosition) {
  FakeWindowShell shell;
  ASSERT_TRUE(show_recording_overlay(shell));
  EXPECT_EQ(shell.window(kOverlayWindowLabel)->size, (platform::PhysicalSize{460, 160}));
  EXPECT_EQ(shell.window(kOverlayWindowLabel)->position, std::nullopt);
}

TEST(RecordingOverlay, OnlyCreationFailuresAreReported) {
  FakeWindowShell shell;
  shell.set_creation_error("no display");
  auto shown = show_recording_overlay(shell);
  ASSERT_FALSE(shown);
  EXPECT_EQ(shown.error().message(), "no display");
  // The failed create request is the last one, so no adjustment or show follows it.
  EXPECT_EQ(shell.log(), std::vector<std::string>{"create recording-overlay"}) << "nothing is shown";

  // The overlay has to exist before requests are refused, so that the show below meets refused
  // adjustments and not a failed creation.
  shell.set_creation_error(std::nullopt);
  ASSERT_TRUE(ensure_overlay_window(shell));
  shell.set_refuse_requests(true);
  EXPECT_TRUE(show_recording_overlay(shell)) << "refused adjustments are ignored";
}

// Interactivity is the inverse of ignoring cursor events: false lets clicks pass through, true
// takes them. Neither changes whether the window can take focus.
TEST(RecordingOverlay, HideAndInteractivityNeedAnExistingOverlay) {
  FakeWindowShell shell;
  hide_recording_overlay(shell);
  set_recording_overlay_interactive(shell, false);
  EXPECT_TRUE(shell.log().empty());
  EXPECT_FALSE(shell.window(kOverlayWindowLabel));

  ASSERT_TRUE(show_recording_overlay(shell));
  set_recording_overlay_interactive(shell, false);
  EXPECT_TRUE(shell.window(kOverlayWindowLabel)->ignore_cursor_events);
  set_recording_overlay_interactive(shell, true);
  EXPECT_FALSE(shell.window(kOverlayWindowLabel)->ignore_cursor_events);
  EXPECT_FALSE(shell.window(kOverlayWindowLabel)->focusable) << "never becomes the key window";
  hide_recording_overlay(shell);
  EXPECT_FALSE(shell.window(kOverlayWindowLabel)->visible);
}

}  // namespace
}  // namespace orlix::app
