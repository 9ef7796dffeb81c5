/*
 * Feeds made-up key events to a `ShortcutTracker` and compares the pressed and released
 * transitions it reports. `press` and `release` build the events, and `run` passes them on in
 * order, each with a pointer to its successor, because a release can only be told from auto-repeat
 * by what follows it. No display or keyboard is involved, so the timestamps in the tables alone
 * decide the timing.
 */
#include "platform/linux/shortcut_tracker.h"

#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "platform/accelerator.h"

namespace orlix::platform::linux_desktop {
namespace {

using platform::ShortcutState;

constexpr std::uint32_t kKeyA = 38, kKeyE = 26, kShiftKey = 50;
// The exact set both test shortcuts are registered with; Control alone, or this set plus Alt, must
// not trigger them.
constexpr std::uint8_t kCtrlShift = kControl | kShift;

KeyEvent press(std::uint32_t key, std::uint8_t mods, std::uint64_t t) { return {key, mods, true, t}; }
KeyEvent release(std::uint32_t key, std::uint8_t mods, std::uint64_t t) { return {key, mods, false, t}; }

// Feeds `events` as a reader would, each with the event after it as the queued one.
std::vector<ShortcutTransition> run(ShortcutTracker& tracker, const std::vector<KeyEvent>& events) {
  std::vector<ShortcutTransition> out;
  for (std::size_t i = 0; i < events.size(); ++i) {
    // The last event gets a null successor, so a final release has nothing to pair with and ends
    // the hold.
    const KeyEvent* next = i + 1 < events.size() ? &events[i + 1] : nullptr;
    // One event yields at most one transition; an empty result adds nothing to the list.
    if (auto t = tracker.feed(events[i], next)) out.push_back(*t);
  }
  return out;
}

struct TrackerCase {
  const char* name;
  std::vector<KeyEvent> events;
  std::vector<ShortcutTransition> expected;
};

TEST(ShortcutTrackerTest, OnePressAndOneReleasePerHold) {
  const ShortcutTransition a_down{1, ShortcutState::Pressed}, a_up{1, ShortcutState::Released};
  const ShortcutTransition e_down{2, ShortcutState::Pressed}, e_up{2, ShortcutState::Released};
  // In the plain auto-repeat case the release at 500 is followed by a press of the same key at
  // 500, so neither is reported; the release at 600 has no successor and gives the single `a_up`.
  // With a release at 20 and a press at 30 the times differ, so two holds come out. Modifiers
  // count when a hold starts but not when it ends: the key released with only Control left still
  // gives `a_up`.
  const TrackerCase cases[] = {
      {"tap", {press(kKeyA, kCtrlShift, 10), release(kKeyA, kCtrlShift, 20)}, {a_down, a_up}},
      {"detectable auto-repeat: presses while held",
       {press(kKeyA, kCtrlShift, 10), press(kKeyA, kCtrlShift, 500), press(kKeyA, kCtrlShift, 530),
        release(kKeyA, kCtrlShift, 600)},
       {a_down, a_up}},
      {"plain auto-repeat: release and press at the same time",
       {press(kKeyA, kCtrlShift, 10), release(kKeyA, kCtrlShift, 500), press(kKeyA, kCtrlShift, 500),
        release(kKeyA, kCtrlShift, 530), press(kKeyA, kCtrlShift, 530), release(kKeyA, kCtrlShift, 600)},
       {a_down, a_up}},
      {"a real second press after a release is its own hold",
       {press(kKeyA, kCtrlShift, 10), release(kKeyA, kCtrlShift, 20), press(kKeyA, kCtrlShift, 30),
        release(kKeyA, kCtrlShift, 40)},
       {a_down, a_up, a_down, a_up}},
      {"shift let go before the key still releases the shortcut",
       {press(kKeyA, kCtrlShift, 10), release(kShiftKey, kCtrlShift, 15), release(kKeyA, kControl, 20)},
       {a_down, a_up}},
      {"other modifiers do not match",
       {press(kKeyA, kControl, 10), release(kKeyA, kControl, 20), press(kKeyA, kCtrlShift | kAlt, 30),
        release(kKeyA, kCtrlShift | kAlt, 40)},
       {}},
      {"unwatched keys are ignored", {press(99, 0, 10), release(99, 0, 20)}, {}},
      {"a release without its press is ignored", {release(kKeyA, kCtrlShift, 20)}, {}},
      {"two shortcuts held together",
       {press(kKeyA, kCtrlShift, 10), press(kKeyE, kCtrlShift, 15), release(kKeyA, kCtrlShift, 20),
        release(kKeyE, kCtrlShift, 25)},
       {a_down, e_down, a_up, e_up}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new tracker for each case, so a key left held in one case cannot affect the next.
    ShortcutTracker tracker;
    tracker.add(1, kKeyA, kCtrlShift);
    tracker.add(2, kKeyE, kCtrlShift);
    // Compares whole lists, so an extra, missing or misordered transition fails the case.
    EXPECT_EQ(run(tracker, c.events), c.expected);
  }
}

// Removing a shortcut in the middle of its hold drops the hold silently: neither the key's release
// nor a later press is reported. Code that waits for a Released after calling `remove` would wait
// in vain.
TEST(ShortcutTrackerTest, RemovedShortcutsReportNothingMore) {
  ShortcutTracker tracker;
  tracker.add(1, kKeyA, kCtrlShift);
  ASSERT_EQ(tracker.feed(press(kKeyA, kCtrlShift, 10)), (ShortcutTransition{1, ShortcutState::Pressed}));
  tracker.remove(1);
  EXPECT_EQ(tracker.feed(release(kKeyA, kCtrlShift, 20)), std::nullopt);
  EXPECT_EQ(tracker.feed(press(kKeyA, kCtrlShift, 30)), std::nullopt);
}

}  // namespace
}  // namespace orlix::platform::linux_desktop
