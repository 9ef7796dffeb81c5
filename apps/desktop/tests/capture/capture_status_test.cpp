// What the user sees around a capture: the agent-state resets of the pipeline with their events and
// indicators, the liveness watchdog and the integrity warning, and the memory context handed to enrichment.
#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "capture/audio_liveness.h"
#include "enrichment/capture_memory_context.h"
#include "app/capture_status.h"
#include "orlix/core/testing/log_capture.h"
#include "support/test_app.h"

namespace orlix::testing {
namespace {

using agent::AgentState;
using app::testing::FakeAudioService;

// States are compared through their debug text, so a mismatch prints readable words.
std::string describe_state(const AgentState& s) { return s.debug_text(); }

// --- the four resets ---

struct ResetCase {
  // Also the suffix of the test's name, so it must be unique and made of letters, digits and
  // underscores.
  std::string_view name;
  AgentState before;
  // Given to set_finalizing on the fake audio service, so true stands for a capture that has not
  // finished yet.
  bool capturing = false;
  std::string_view op;  // "set 7", "idle", "note 7", "reset"
  AgentState after;
  bool published = true;  // events (and, for the idle ones, indicators) were sent
};

// Rows that leave out the last value keep published at true. In the skipped rows before and after
// are equal and nothing may be sent, while idle_again_from_idle also keeps its state but still
// publishes. The last two rows run with capturing set and reset all the same.
const ResetCase kResetCases[] = {
    {"processing_from_idle", agent::Idle{}, false, "set 7", agent::Processing{.task_id = 7}},
    {"processing_replaces_an_older_note", agent::Processing{.task_id = 7}, false, "set 8",
     agent::Processing{.task_id = 8}},
    {"processing_skipped_while_listening", agent::Listening{}, false, "set 7", agent::Listening{}, false},
    {"processing_skipped_while_paused", agent::Paused{}, false, "set 7", agent::Paused{}, false},
    {"processing_skipped_while_a_capture_finalizes", agent::Idle{}, true, "set 7", agent::Idle{}, false},
    {"idle_from_failed", agent::Failed{.error = "x"}, false, "idle", agent::Idle{}},
    {"idle_again_from_idle", agent::Idle{}, false, "idle", agent::Idle{}},
    {"idle_skipped_during_a_capture", agent::Transcribing{}, true, "idle", agent::Transcribing{}, false},
    {"idle_skipped_while_listening", agent::Listening{}, false, "idle", agent::Listening{}, false},
    {"note_idle_for_its_own_note", agent::Processing{.task_id = 7}, false, "note 7", agent::Idle{}},
    {"note_idle_leaves_another_note", agent::Processing{.task_id = 8}, false, "note 7",
     agent::Processing{.task_id = 8}, false},
    {"note_idle_leaves_a_new_recording", agent::Listening{}, false, "note 7", agent::Listening{}, false},
    {"note_idle_ignores_the_audio_service", agent::Processing{.task_id = 7}, true, "note 7", agent::Idle{}},
    {"reset_from_listening", agent::Listening{}, true, "reset", agent::Idle{}},
};

class CaptureStatusTable : public ::testing::TestWithParam<ResetCase> {};

TEST_P(CaptureStatusTable, ChangesAndPublishesTheStatus) {
  const auto& c = GetParam();
  TestApp app;
  // Creates the fake audio service; audio.last() below would have nothing to point to without it.
  app.handle.state->audio_input().ensure_initialized();
  app.audio.last()->set_finalizing(c.capturing);
  *app.handle.state->agent().state().write() = c.before;
  // The op is matched as exact text. A row with a new op needs its own line here, otherwise
  // nothing is called and the row merely checks its starting state.
  if (c.op == "set 7") app::background_safe_set_processing(app.handle, 7);
  if (c.op == "set 8") app::background_safe_set_processing(app.handle, 8);
  if (c.op == "idle") app::background_safe_reset_to_idle(app.handle);
  if (c.op == "note 7") {
    EXPECT_EQ(app::background_safe_reset_note_to_idle(app.handle, 7), c.published);
  }
  if (c.op == "reset") app::reset_to_idle(app.handle);
  EXPECT_EQ(describe_state(app.handle.state->agent().current_state()), describe_state(c.after));

  std::vector<std::string> events;
  for (const auto& e : app.events.events()) events.push_back(e.name + ":" + e.payload.dump());
  std::vector<std::string> expected;
  std::vector<std::string> indicators;
  // A change to processing sends one event and leaves the indicators alone. A change to idle sends
  // agent-state before recording-state and also resets tooltip and menu. For a skipped row both
  // lists stay empty, so the comparison fails on anything sent.
  if (c.published && c.op.starts_with("set")) {
    expected = {R"(agent-state:"processing")"};
  } else if (c.published) {
    expected = {R"(agent-state:"idle")", R"(recording-state:"idle")"};
    indicators = {"tooltip:ORLIX", "menu:idle"};
  }
  EXPECT_EQ(events, expected);
  EXPECT_EQ(app.fakes.indicators.calls(), indicators);
}

INSTANTIATE_TEST_SUITE_P(Capture, CaptureStatusTable, ::testing::ValuesIn(kResetCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RecordingMenuItems, DistinguishRecordingPausedAndTheRest) {
  // Writes each item as id=label followed by + when enabled or - when disabled, so one string
  // covers order, labels and state of the menu.
  auto texts = [](std::string_view state) {
    std::string out;
    for (const auto& i : platform::recording_menu_items(state).items) {
      out += std::string(i.id) + "=" + std::string(i.label) + (i.enabled ? "+" : "-") + " ";
    }
    return out;
  };
  EXPECT_EQ(texts("recording"), "menu-recording=Stop Recording+ menu-pause=Pause Recording+ menu-stop=+ ");
  EXPECT_EQ(texts("paused"), "menu-recording=Stop Recording+ menu-pause=Resume Recording+ menu-stop=+ ");
  EXPECT_EQ(texts("processing"), "menu-recording=Start Recording+ menu-pause=Pause Recording- menu-stop=- ");
  // State names are matched with their case: the capitalised word gets the same items as idle.
  EXPECT_EQ(texts("Recording"), texts("idle"));
}

// --- liveness watchdog ---

class LivenessTest : public ::testing::Test {
 protected:
  LivenessTest() {
    EXPECT_TRUE(service_->start("local:default", "voice-note", contracts::CaptureMode::MicOnly));
  }
  // Reads the generation on the test's thread, before the watchdog starts, so a capture begun
  // later has a different one. It returns once the watchdog sleeps on the manual clock, as an
  // earlier advance could be missed. The future comes from std::async and blocks in its
  // destructor, so each test has to let the watchdog finish.
  std::future<bool> watch() {
    const auto generation = service_->capture_generation();
    auto f = std::async(std::launch::async, [this, generation] {
      return capture::watch_audio_liveness(events_, *service_, generation, clock_);
    });
    clock_.wait_for_sleepers(1);
    return f;
  }
  std::size_t warnings() const { return events_.events().size(); }

  std::shared_ptr<FakeAudioService> service_ = std::make_shared<FakeAudioService>(contracts::AudioServiceConfig{});
  platform::testing::RecordingEventSink events_;
  time::testing::ManualSteadyClock clock_;
  log::testing::LogCapture logs_;
};

TEST_F(LivenessTest, OnlyZerosGiveOneWarningAtTheEndOfTheWindow) {
  service_->send_input_samples(std::vector<std::int16_t>(160, 0));
  auto warned = watch();
  // The window is 1400 ms. At 1399 the watchdog must be asleep again before the events are
  // counted, otherwise an early warning could slip in after the check; the last millisecond then
  // ends the window.
  clock_.advance(std::chrono::milliseconds(1399));
  clock_.wait_for_sleepers(1);
  EXPECT_EQ(warnings(), 0u);
  clock_.advance(std::chrono::milliseconds(1));
  EXPECT_TRUE(warned.get());
  ASSERT_EQ(warnings(), 1u);
  EXPECT_EQ(events_.events()[0].name, "audio-capture-warning");
  EXPECT_EQ(events_.events()[0].payload, "No audio signal detected. Check the selected input source.");
}

TEST_F(LivenessTest, ASingleNonZeroSampleIsSignal) {
  auto warned = watch();
  std::vector<std::int16_t> samples(160, 0);
  // The value 1 is the smallest possible departure from silence. The watch ends after 25 ms, long
  // before the window closes.
  samples[80] = 1;
  service_->send_input_samples(samples);
  clock_.advance(std::chrono::milliseconds(25));
  EXPECT_FALSE(warned.get());
  EXPECT_EQ(warnings(), 0u);
}

TEST_F(LivenessTest, ANewCaptureInTheWindowSilencesTheOldWatchdog) {
  auto warned = watch();
  // The service is recording again when the window ends, so an active service alone does not
  // justify a warning. The generation taken in watch no longer matches, and the old watchdog
  // returns false.
  service_->end_capture();
  ASSERT_TRUE(service_->start("local:default", "voice-note", contracts::CaptureMode::MicOnly));
  clock_.advance(std::chrono::milliseconds(1400));
  EXPECT_FALSE(warned.get());
}

TEST_F(LivenessTest, AStoppedCaptureGetsNoWarning) {
  auto warned = watch();
  service_->end_capture();
  clock_.advance(std::chrono::milliseconds(1400));
  EXPECT_FALSE(warned.get());
}

TEST(Liveness, ASystemAudioCaptureIsNotWatched) {
  TestApp app;
  app.handle.state->audio_input().ensure_initialized();
  auto service = app.audio.last();
  ASSERT_TRUE(service->start("local:default", "voice-note", contracts::CaptureMode::SystemOnly));
  capture::monitor_audio_liveness(app.handle, service, contracts::CaptureMode::SystemOnly);
  // Two seconds are more than the 1400 ms window, so a watchdog would have had time to warn.
  app.steady.advance(std::chrono::seconds(2));
  EXPECT_TRUE(app.events.events().empty());
}

TEST(AudioIntegrity, SubstitutedSilenceIsReportedOnce) {
  TestApp app;
  log::testing::LogCapture logs;
  audio::RecordingResultDto recording{.wav_path = "/tmp/a.wav"};
  capture::report_audio_integrity(app.handle, recording);
  EXPECT_TRUE(app.events.events().empty());
  // With overrun_samples at its default the first report is silent. At 480 one event goes out and
  // one log line names the same number, which the loop below checks.
  recording.overrun_samples = 480;
  capture::report_audio_integrity(app.handle, recording);
  ASSERT_EQ(app.events.events().size(), 1u);
  EXPECT_EQ(app.events.events()[0].payload,
            "Part of this recording could not be written in real time. The saved audio contains silence in that "
            "interval.");
  int lines = 0;
  for (const auto& line : logs.lines()) {
    if (line.message.starts_with("Completed capture contains silence substituted after writer backpressure")) {
      ++lines;
      EXPECT_NE(line.message.find("dropped_samples=480"), std::string::npos);
    }
  }
  EXPECT_EQ(lines, 1);
}

// --- memory context ---

TEST(CaptureMemoryContext, FollowsTheMemoryAndPrivacySettings) {
  TestApp app;
  const auto& state = *app.handle.state;
  agent::AgentConfig config;
  EXPECT_FALSE(enrichment::build_capture_memory_context(state, "local:default", config)) << "nothing to show";

  {
    // The inner scope ends the use of this pooled connection before the context is built.
    auto conn = state.db()->acquire();
    ASSERT_TRUE(conn);
    ASSERT_TRUE((*conn)->execute_script(R"sql(
      INSERT INTO recordings (id, file_path, duration_ms, file_size_bytes, owner_key, created_at)
        VALUES (1, '/a.wav', 1000, 100, 'local:default', '2025-03-05T10:00:00+00:00');
      INSERT INTO transcriptions (id, recording_id, text, provider, language, owner_key, created_at)
        VALUES (1, 1, 'hi', 'local', 'en', 'local:default', '2025-03-05T10:00:00+00:00');
      INSERT INTO notes (id, transcription_id, title, summary, owner_key, created_at, updated_at)
        VALUES (1, 1, 'Budget', 'Numbers', 'local:default', '2025-03-05T10:00:00+00:00',
                '2025-03-05T10:00:00+00:00');
    )sql"));
  }
  // Adds an entry for the logs part of the context, next to the note that fills the notes part.
  ASSERT_TRUE(state.agent().configured_lifecycle_manager()->log_interaction("note", "in", "out", {}));

  auto full = enrichment::build_capture_memory_context(state, "local:default", config);
  ASSERT_TRUE(full);
  ASSERT_EQ(full->notes.size(), 1u);
  EXPECT_EQ(full->notes[0].title, "Budget");
  EXPECT_EQ(full->notes[0].date, "2025-03-05T10:00:00+00:00");
  EXPECT_EQ(full->max_chars, 4000u);
  EXPECT_FALSE(full->logs.empty());

  // Redact mode drops the logged interactions but keeps the note.
  config.privacy.redact_mode = true;
  auto redacted = enrichment::build_capture_memory_context(state, "local:default", config);
  ASSERT_TRUE(redacted);
  EXPECT_EQ(redacted->notes.size(), 1u);
  EXPECT_TRUE(redacted->logs.empty());

  // Redact mode is still on, so the logs stay out; with zero notes nothing is left, and the result
  // is empty. Setting the count back to 5 below makes sure that disable_memory alone causes the
  // next empty result.
  config.memory.context_notes = 0;
  EXPECT_FALSE(enrichment::build_capture_memory_context(state, "local:default", config));
  config.memory.context_notes = 5;
  config.privacy.disable_memory = true;
  EXPECT_FALSE(enrichment::build_capture_memory_context(state, "local:default", config));
}

}  // namespace
}  // namespace orlix::testing
