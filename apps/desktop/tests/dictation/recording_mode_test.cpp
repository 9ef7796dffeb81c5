// get_recording_mode through the dispatcher: nothing recording, a dictation (its limit and start-up context)
// and a capture, which counts as a meeting from the moment its note context is bound.
#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "capture/capture_app_test.h"

namespace orlix::testing {
namespace {

using namespace std::chrono_literals;

class RecordingModeTest : public CaptureAppTest {
 public:
  RecordingModeTest() {
    with_live_transcription_ = false;
    clock_.set(*time::parse_rfc3339("2026-07-19T08:00:00Z"));
  }
};

TEST_F(RecordingModeTest, IsNullWhileNothingRecords) { EXPECT_EQ(call("get_recording_mode"), "ok:null"); }

TEST_F(RecordingModeTest, ADictationReportsItsPhaseLimitAndStartupContext) {
  auto& capture = state().capture();
  capture.start_recording_session_with_phase(app::RecordingMode::Dictation, app::RecordingPhase::Starting,
                                             std::nullopt);
  clock_.advance(1234ms);
  EXPECT_EQ(call("get_recording_mode"),
            R"(ok:{"mode":"dictation","phase":"starting","startedAt":"2026-07-19T08:00:00+00:00",)"
            R"("durationMs":1234,"maxDurationMs":360000,"hasCursorContext":false})");

  capture.end_recording_session();
  clock_.advance(5ms);  // a start with a fraction of a second keeps only the digits it needs
  capture.start_recording_session_with_phase(app::RecordingMode::Dictation, app::RecordingPhase::Active,
                                             std::nullopt);
  ASSERT_TRUE(capture.attach_startup_cursor_context(
      capture.dictation_generation(), app::CursorContext{.app_name = "Editor", .bundle_id = "org.editor"}));
  EXPECT_EQ(call("get_recording_mode"),
            R"(ok:{"mode":"dictation","phase":"active","startedAt":"2026-07-19T08:00:01.239+00:00",)"
            R"("durationMs":0,"maxDurationMs":360000,"hasCursorContext":true})");
}

TEST_F(RecordingModeTest, ARunningCaptureCountsAsAMeetingFromItsStart) {
  start_capture();
  clock_.advance(2s);
  EXPECT_EQ(call("get_recording_mode"),
            R"(ok:{"mode":"meeting","phase":"active","startedAt":"2026-07-19T08:00:00+00:00",)"
            R"("durationMs":2000,"maxDurationMs":null,"hasCursorContext":false})");
}

}  // namespace
}  // namespace orlix::testing
