// What a dictation's stop decides by: its duration on the steady clock with the short and time-limit
// thresholds, the format stage's budget by text length, and the choice of the paste target at the stop.
#include <chrono>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "dictation/dictation_app_test.h"
#include "dictation/dictation_stop_rules.h"
#include "dictation/paste_target_choice.h"

namespace orlix::testing {
namespace {

using namespace std::chrono_literals;

// The budget is 8 s plus one second for each full 250 characters, capped at 35 s. 249 characters
// add nothing, 6749 hold 26 full steps and give 34 s, 6750 hold 27 and reach the cap, and 20000
// would give 88 s without it.
TEST(DictationFormatStageTimeout, GrowsASecondPer250CharactersFrom8To35Seconds) {
  // In UTF-8 each é takes two bytes, so this text tells characters from bytes: counting its 500
  // bytes would give 10 s instead of 9 s. A cut of it must fall on an even byte, as 498 does, or
  // it would split a character.
  std::string accented;
  for (int i = 0; i < 250; ++i) accented += "é";
  const struct {
    std::string text;
    std::chrono::seconds expected;
  } kCases[] = {
      {"", 8s},
      {std::string(249, 'a'), 8s},
      {std::string(250, 'a'), 9s},
      {std::string(6749, 'a'), 34s},
      {std::string(6750, 'a'), 35s},
      {std::string(20000, 'a'), 35s},
      {accented, 9s},                      // 500 bytes, 250 characters
      {accented.substr(0, 498), 8s},       // 249 characters
  };
  for (const auto& c : kCases) {
    // The trace shows bytes, not characters, yet it still identifies the failing row because no
    // two rows have the same byte size.
    SCOPED_TRACE(c.text.size());
    EXPECT_EQ(dictation::adaptive_dictation_format_stage_timeout(c.text), c.expected);
  }
}

// The two limits close on opposite sides: 300 ms is already long enough, while 360000 ms, six
// minutes, already counts as auto-stopped.
TEST(DictationStopThresholds, TooShortBelow300MsAndAutoStoppedFrom360000Ms) {
  // A negative duration must land on the short side.
  EXPECT_TRUE(dictation::is_too_short_dictation(-1));
  EXPECT_TRUE(dictation::is_too_short_dictation(299));
  EXPECT_FALSE(dictation::is_too_short_dictation(300));
  EXPECT_FALSE(dictation::is_auto_stopped_dictation(359999));
  EXPECT_TRUE(dictation::is_auto_stopped_dictation(360000));
  EXPECT_TRUE(dictation::is_auto_stopped_dictation(400000));
}

class DictationDurationTest : public DictationAppTest {};

TEST_F(DictationDurationTest, IsMeasuredOnTheSteadyClockSoAWallClockSetBackKeepsTheDictation) {
  auto& capture = state().capture();
  // The session is opened directly on the capture state, so the test needs neither a start command
  // nor a microphone.
  capture.start_recording_session_with_phase(app::RecordingMode::Dictation, app::RecordingPhase::Active,
                                             std::nullopt);
  const auto session = capture.recording_session();
  ASSERT_TRUE(session);
  // The session's visible start time comes from the wall clock, so a duration worked out from it
  // would turn negative after the 10 s set-back below.
  EXPECT_EQ(session->started_at, clock_.now());

  app().steady.advance(299ms);
  EXPECT_EQ(dictation::dictation_duration_ms(*session, app().steady.now()), 299);
  app().steady.advance(1ms);
  clock_.advance(-10s);  // the user's clock is set back while the dictation runs
  const auto duration = dictation::dictation_duration_ms(*session, app().steady.now());
  EXPECT_EQ(duration, 300);
  EXPECT_FALSE(dictation::is_too_short_dictation(duration));
  // 300 ms have already run, so this brings the total to exactly 360000 ms, the first value that
  // counts as auto-stopped.
  app().steady.advance(359700ms);
  EXPECT_TRUE(dictation::is_auto_stopped_dictation(dictation::dictation_duration_ms(*session, app().steady.now())));
}

// An omitted title or url stays nullopt, which lets the rows tell an absent value from a blank
// one.
app::CursorContext context(std::string bundle, std::optional<std::string> title = std::nullopt,
                           std::optional<std::string> url = std::nullopt) {
  return {.app_name = bundle + " app", .bundle_id = bundle, .window_title = title, .active_url = url};
}

// Once both sides name the same application, only a title or page that the current context lacks
// wins; a different one does not. Ids are compared trimmed, and whitespace alone counts as absent.
TEST(ShouldPreferNewCursorContext, FollowsTheSixRulesInOrder) {
  const struct {
    const char* name;
    std::optional<app::CursorContext> current;
    app::CursorContext candidate;
    bool expected;
  } kCases[] = {
      {"no current context", std::nullopt, context("org.editor"), true},
      {"current is unusable (unknown app)", app::CursorContext{}, context("org.editor"), true},
      {"current is this application", context("com.orlix.desktop", "Orlix"), context("org.editor"), true},
      {"another application", context("org.editor", "a.txt"), context("org.browser"), true},
      {"ids equal once trimmed", context(" org.editor ", "a.txt"), context("org.editor"), false},
      {"the candidate adds a title", context("org.editor", "  "), context("org.editor", "a.txt"), true},
      {"a blank candidate title adds nothing", context("org.editor"), context("org.editor", " "), false},
      {"a browser page keeps the current one", context("org.browser", "Docs", "https://a.example"),
       context("org.browser", "Docs", "https://b.example"), false},
      {"the candidate adds a page", context("org.browser", "Docs"),
       context("org.browser", "Docs", "https://a.example"), true},
      {"a blank current page does not count", context("org.browser", "Docs", " "),
       context("org.browser", "Docs", "https://a.example"), true},
      {"nothing new", context("org.editor", "a.txt"), context("org.editor", "b.txt"), false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(dictation::should_prefer_new_cursor_context(c.current, c.candidate), c.expected);
  }
}

// GoogleTest builds a new fixture for each test, so the log counts cover that test's calls alone.
class PasteTargetChoiceTest : public ::testing::Test {
 public:
  log::testing::LogCapture logs_;
};

TEST_F(PasteTargetChoiceTest, AFreshUsableContextReplacesTheStartupOneOnlyWhenPreferred) {
  const auto titled = context("org.editor", "notes.txt");
  // Both contexts name the same application, so the title gained is what makes the fresh one win.
  const auto picked = dictation::choose_paste_target_at_stop(context("org.editor"), titled);
  EXPECT_EQ(picked, titled);
  EXPECT_TRUE(logs_.has_starting_with("Updated cursor context at stop: bundle=org.editor"));

  const auto page = context("org.browser", "Docs", "https://a.example");
  // The dictation keeps the page it started on, even though the browser shows another one by the
  // stop.
  EXPECT_EQ(dictation::choose_paste_target_at_stop(page, context("org.browser", "Docs", "https://b.example")), page);
  EXPECT_EQ(dictation::choose_paste_target_at_stop(page, std::nullopt), page);  // the capture failed
  EXPECT_EQ(dictation::choose_paste_target_at_stop(std::nullopt, context("com.orlix.desktop", "Orlix")),
            std::nullopt);  // our own window in front: no target
  // Of the four choices above, only the first replaced the startup context, so keeping it or
  // ending with no target must not log an update.
  EXPECT_EQ(logs_.count_starting_with("Updated cursor context at stop"), 1U);
}

}  // namespace
}  // namespace orlix::testing
