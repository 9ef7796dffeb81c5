/*
 * Checks when CaptureCoordinator accepts a cursor context that belongs to the start of a
 * dictation: the generation passed with it must still be the current one, and the session must be
 * a dictation that is neither stopping nor ended. Each test takes a generation, starts a session,
 * attaches with that generation and reads the session back, so both the returned flag and the
 * stored context are covered.
 */
#include <memory>

#include <gtest/gtest.h>

#include "app/capture_coordinator.h"
#include "app/testing/fake_account_session.h"
#include "orlix/core/testing/manual_clock.h"
#include "orlix/core/testing/manual_steady_clock.h"

namespace orlix::app {
namespace {

TEST(StartupCursorContext, AttachesOnlyToTheDictationItBeganUnder) {
  enum class Then { Nothing, NewerDictation, Stopping, Ended };
  const struct {
    const char* name;
    RecordingMode mode;
    Then then;
    bool attached;
  } cases[] = {
      {"running_dictation", RecordingMode::Dictation, Then::Nothing, true},
      {"after_the_stop_began", RecordingMode::Dictation, Then::Stopping, false},
      {"after_a_newer_dictation_started", RecordingMode::Dictation, Then::NewerDictation, false},
      {"after_the_session_ended", RecordingMode::Dictation, Then::Ended, false},
      {"meeting_never_receives_one", RecordingMode::Meeting, Then::Nothing, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    time::testing::ManualClock clock;
    time::testing::ManualSteadyClock steady;
    CaptureCoordinator capture(std::make_shared<testing::FakeAccountSession>(), clock, steady);
    // Kept for the attach below: advancing again in the NewerDictation case makes this value stale
    // while the session itself stays in place.
    const auto generation = capture.advance_dictation_generation();
    capture.start_recording_session_with_phase(c.mode, RecordingPhase::Starting, std::nullopt);
    if (c.then == Then::Stopping) capture.set_recording_phase(RecordingPhase::Stopping);
    if (c.then == Then::NewerDictation) capture.advance_dictation_generation();
    if (c.then == Then::Ended) capture.end_recording_session();

    const CursorContext context{.app_name = "gedit", .bundle_id = "org.gnome.gedit", .window_id = 3};
    EXPECT_EQ(capture.attach_startup_cursor_context(generation, context), c.attached);
    const auto session = capture.recording_session();
    // An ended session may leave nothing to read, hence the fallback to nullopt. The comparison
    // below then also shows that a refused attach stored nothing.
    const auto kept = session ? session->startup_cursor_context : std::nullopt;
    EXPECT_EQ(kept, c.attached ? std::optional(context) : std::nullopt);
  }
}

// Accepting a context does not use up the generation: the same value is good for a second attach,
// and the later context wins.
TEST(StartupCursorContext, ALaterAttachReplacesTheEarlierOne) {
  time::testing::ManualClock clock;
  time::testing::ManualSteadyClock steady;
    CaptureCoordinator capture(std::make_shared<testing::FakeAccountSession>(), clock, steady);
  const auto generation = capture.advance_dictation_generation();
  capture.start_recording_session_with_phase(RecordingMode::Dictation, RecordingPhase::Active, std::nullopt);
  ASSERT_TRUE(capture.attach_startup_cursor_context(generation, {.app_name = "first", .bundle_id = "one"}));
  ASSERT_TRUE(capture.attach_startup_cursor_context(generation, {.app_name = "second", .bundle_id = "two"}));
  EXPECT_EQ(capture.recording_session()->startup_cursor_context->app_name, "second");
}

}  // namespace
}  // namespace orlix::app
