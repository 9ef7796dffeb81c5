// The dictation operations' state machine (the transition table with its messages, same-phase requests, the
// generation index, the pruning of finished operations, provider binding, the snapshot's JSON form) and the
// capture coordinator's operations over it, with their events and log lines, and get_dictation_lifecycle; and
// the lane of the dictation's control commands, whose turn comes once every place taken before it has left,
// whatever order they leave in.
#include <future>
#include <stop_token>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "app/capture_coordinator.h"
#include "app/dictation_lane.h"
#include "app/dictation_lifecycle.h"
#include "app/testing/fake_account_session.h"
#include "orlix/core/testing/log_capture.h"
#include "orlix/core/testing/manual_clock.h"
#include "orlix/core/testing/manual_steady_clock.h"
#include "platform/testing/recording_event_sink.h"
#include "support/test_app.h"

namespace orlix::app {
namespace {

using P = DictationPhase;
using namespace std::chrono_literals;

class DictationLifecycleTest : public ::testing::Test {
 protected:
  // Fills in the ids from the generation: begin(4) gives operation "op4" of capture "cap-op4",
  // with privacy generation 7. Tests that need two operations in one generation pass their own id.
  DictationOperation begin(std::uint64_t generation, std::string id = "") {
    if (id.empty()) id = "op" + std::to_string(generation);
    return lifecycle.begin("cap-" + id, id, "local:default", generation, 7);
  }
  // Time stands still until a test moves it, so the stamps can be compared exactly. The lifecycle
  // is constructed with this clock, which therefore has to be declared first.
  time::testing::ManualClock clock{*time::parse_rfc3339("2025-03-31T10:00:00Z")};
  DictationLifecycle lifecycle{clock};
};

// Each row begins a fresh operation, walks it to the row's first phase and then asks for the
// second. A refusal has to name both phases and leave the record where it was.
TEST_F(DictationLifecycleTest, TransitionsFollowTheTable) {
  const struct {
    P from;
    P to;
    const char* error;  // "" when accepted
  } cases[] = {
      {P::PreparingAudio, P::Capturing, "Invalid dictation lifecycle transition PreparingAudio -> Capturing"},
      {P::PreparingAudio, P::Finalizing, ""},
      {P::PreparingAudio, P::OpeningTransport, ""},
      {P::OpeningTransport, P::Capturing, ""},
      {P::Capturing, P::Formatting, "Invalid dictation lifecycle transition Capturing -> Formatting"},
      {P::Capturing, P::Capturing, ""},
      {P::Delivering, P::Completed, ""},
      {P::Formatting, P::Completed, "Invalid dictation lifecycle transition Formatting -> Completed"},
      {P::Completed, P::Cancelled, "Invalid dictation lifecycle transition Completed -> Cancelled"},
      {P::Cancelled, P::Cancelled, ""},
      {P::FatalFailure, P::RetryableFailure,
       "Invalid dictation lifecycle transition FatalFailure -> RetryableFailure"},
      {P::Finalizing, P::RetryableFailure, ""},
      {P::Formatting, P::FatalFailure, ""},
      {P::PreparingAudio, P::Cancelled, ""},
  };
  // The shortest accepted road to each phase.
  const auto reach = [&](const std::string& id, P phase) {
    // Recording can be skipped, since PreparingAudio may go straight to Finalizing; from there
    // each phase is reached through the one before it. No row starts from RetryableFailure: such a
    // row would run through to Completed here, so it would need a branch of its own.
    const std::vector<P> road = {P::Finalizing, P::Formatting, P::Delivering, P::Completed};
    if (phase == P::PreparingAudio) return;
    if (phase == P::OpeningTransport || phase == P::Capturing) {
      ASSERT_TRUE(lifecycle.transition(id, P::OpeningTransport));
      if (phase == P::Capturing) {
        ASSERT_TRUE(lifecycle.transition(id, P::Capturing));
      }
      return;
    }
    // These two can be entered straight from PreparingAudio, unlike Completed, which is reached
    // through Delivering.
    if (phase == P::Cancelled || phase == P::FatalFailure) {
      ASSERT_TRUE(lifecycle.transition(id, phase));
      return;
    }
    for (P step : road) {
      ASSERT_TRUE(lifecycle.transition(id, step));
      if (step == phase) return;
    }
  };
  std::uint64_t generation = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(message_name(c.from)) + " -> " + std::string(message_name(c.to)));
    // The clock does not move between rows, so it is the rising generation that makes latest()
    // below answer with this row's operation and not an earlier one.
    const auto op = begin(++generation);
    // A failed ASSERT inside the lambda leaves just the lambda: the failure is reported, but the
    // row still goes on to the checks below.
    reach(op.operation_id, c.from);
    const auto moved = lifecycle.transition(op.operation_id, c.to);
    if (*c.error == '\0') {
      ASSERT_TRUE(moved) << moved.error();
      EXPECT_EQ(moved->phase, c.to);
    } else {
      ASSERT_FALSE(moved);
      EXPECT_EQ(moved.error(), c.error);
      EXPECT_EQ(lifecycle.latest()->phase, c.from) << "a refusal changes nothing";
    }
  }
  EXPECT_EQ(lifecycle.transition("nope", P::Capturing).error(), "Unknown dictation operation nope");
}

// Asking for the phase an operation is already in counts as a refresh: begun at 10:00:00 and asked
// again five seconds later, it keeps its start and is updated at 10:00:05. Both the choice of the
// latest operation and the pruning go by that update time.
TEST_F(DictationLifecycleTest, SamePhaseMovesOnlyTheTime) {
  const auto op = begin(1);
  clock.advance(5s);
  const auto again = lifecycle.transition(op.operation_id, P::PreparingAudio);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->started_at, op.started_at);
  EXPECT_EQ(again->updated_at, op.started_at + 5s);
}

TEST_F(DictationLifecycleTest, FinishedOperationsLeaveTheGenerationIndexButStayLatest) {
  const auto op = begin(4);
  EXPECT_EQ(lifecycle.operation_for_generation(4)->operation_id, op.operation_id);
  ASSERT_TRUE(lifecycle.transition(op.operation_id, P::Cancelled));
  EXPECT_EQ(lifecycle.operation_for_generation(4), std::nullopt);
  EXPECT_EQ(lifecycle.latest()->operation_id, op.operation_id);

  begin(5, "first");
  const auto second = begin(5, "second");
  EXPECT_EQ(lifecycle.operation_for_generation(5)->operation_id, second.operation_id) << "the newer begin wins";
  // Both operations began at the same instant. Without this step their update times would be equal
  // and could not decide between them.
  clock.advance(1s);
  ASSERT_TRUE(lifecycle.transition("first", P::OpeningTransport));
  EXPECT_EQ(lifecycle.latest()->operation_id, "first") << "among equal generations, the one updated last";
}

TEST_F(DictationLifecycleTest, KeepsThirtyTwoFinishedAndEveryLiveOne) {
  for (std::uint64_t g = 1; g <= 32; ++g) {
    // Operation N is finished at N seconds after the start, which gives the 32 a clear order of
    // age: op1 is the oldest, op32 the newest.
    begin(g);
    clock.advance(1s);
    ASSERT_TRUE(lifecycle.transition("op" + std::to_string(g), P::Cancelled));
  }
  // A thousand live operations, far more than the 32 finished ones that are kept, show that live
  // ones neither count towards that limit nor push finished ones out.
  for (std::uint64_t g = 100; g < 1100; ++g) {
    const auto op = begin(g);
    ASSERT_TRUE(lifecycle.transition(op.operation_id, P::OpeningTransport));
    ASSERT_TRUE(lifecycle.transition(op.operation_id, P::Capturing));
  }
  // The same-phase request serves as a probe, since a forgotten id would be refused as unknown. It
  // also has an effect the rest of the test relies on: op1's update time moves from second 1 to
  // second 32, which leaves op2 as the oldest.
  EXPECT_TRUE(lifecycle.transition("op1", P::Cancelled)) << "32 finished: nothing forgotten";
  for (std::uint64_t g = 100; g < 1100; ++g) ASSERT_TRUE(lifecycle.operation_for_generation(g)) << g;

  clock.advance(1s);
  const auto extra = begin(33);
  // This is the 33rd finished operation, at second 33, so one has to go: op2, last updated at
  // second 2.
  ASSERT_TRUE(lifecycle.transition(extra.operation_id, P::FatalFailure));
  EXPECT_FALSE(lifecycle.transition("op2", P::Cancelled)) << "the oldest finished one is gone";
  EXPECT_TRUE(lifecycle.transition("op3", P::Cancelled));
  EXPECT_TRUE(lifecycle.transition("op1", P::Cancelled)) << "its time was refreshed above";
}

// A provider may be replaced while the operation is live, and binding leaves the phase alone. Once
// the operation is finished, the binding is refused with the name of its final phase.
TEST_F(DictationLifecycleTest, ProviderBindingRefusesFinishedOperations) {
  const auto op = begin(1);
  ASSERT_TRUE(lifecycle.bind_provider(op.operation_id, "cloud-live-relay"));
  const auto rebound = lifecycle.bind_provider(op.operation_id, "local-batch");
  ASSERT_TRUE(rebound);
  EXPECT_EQ(rebound->provider, "local-batch");
  EXPECT_EQ(rebound->phase, P::PreparingAudio);
  ASSERT_TRUE(lifecycle.transition(op.operation_id, P::Cancelled));
  EXPECT_EQ(lifecycle.bind_provider(op.operation_id, "x").error(), "Cannot bind provider after terminal phase Cancelled");
  EXPECT_EQ(lifecycle.bind_provider("nope", "x").error(), "Unknown dictation operation nope");
}

TEST_F(DictationLifecycleTest, SnapshotJson) {
  const struct {
    const char* name;
    std::chrono::nanoseconds fraction;
    const char* stamp;
  } cases[] = {
      {"whole_second", 0ns, "2025-03-31T10:00:00Z"},
      {"milliseconds", 120ms, "2025-03-31T10:00:00.120Z"},
      {"microseconds", 1us, "2025-03-31T10:00:00.000001Z"},
      {"nanoseconds", 5ns, "2025-03-31T10:00:00.000000005Z"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Set, not advanced, so that the fractions of the rows do not add up. A stamp shows no
    // fraction for a whole second, else three, six or nine digits: 120 ms gives .120 and 5 ns
    // gives .000000005.
    clock.set(*time::parse_rfc3339("2025-03-31T10:00:00Z") + c.fraction);
    const auto op = lifecycle.begin("c1", "o1", "auth:secret-owner", 3, 9);
    // Comparing the whole text fixes the key order as well, and shows that the owner given to
    // begin() does not appear in the snapshot. The provider is null until one is bound.
    EXPECT_EQ(DictationLifecycleSnapshot::of(op).to_json(),
              std::string(R"({"captureId":"c1","operationId":"o1","generation":3,"privacyGeneration":9,)") +
                  R"("provider":null,"phase":"preparing_audio","startedAt":")" + c.stamp + R"(","updatedAt":")" +
                  c.stamp + R"("})");
  }
}

class DictationLifecycleBridgeTest : public ::testing::Test {
 protected:
  // The phases of the lifecycle events in the order they were emitted; events of other names are
  // passed over.
  std::vector<std::string> lifecycle_events() const {
    std::vector<std::string> out;
    for (const auto& e : events.events()) {
      if (e.name == "dictation-lifecycle") out.push_back(e.payload["phase"].get<std::string>());
    }
    return out;
  }
  log::testing::LogCapture logs;
  time::testing::ManualClock clock{*time::parse_rfc3339("2025-03-31T10:00:00Z")};
  platform::testing::RecordingEventSink events;
  time::testing::ManualSteadyClock steady;
  // The coordinator is built on the clocks above and so is declared after them. The event sink is
  // not given to it here but passed with each call that may emit.
  CaptureCoordinator capture{std::make_shared<testing::FakeAccountSession>(), clock, steady};
};

TEST_F(DictationLifecycleBridgeTest, AcceptedMovesAreLoggedAndEmittedRefusalsOnlyLogged) {
  const auto generation = capture.advance_dictation_generation();
  const auto op = capture.begin_dictation_operation(generation, "local:default", 2);
  EXPECT_EQ(op.capture_id.size(), 32u);
  EXPECT_EQ(op.operation_id.size(), 32u);
  EXPECT_NE(op.capture_id, op.operation_id);
  EXPECT_EQ(op.operation_id.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_TRUE(lifecycle_events().empty()) << "begin emits nothing";

  ASSERT_TRUE(capture.transition_dictation_lifecycle(events, op.operation_id, P::OpeningTransport));
  clock.advance(1s);
  const auto again = capture.transition_dictation_lifecycle(events, op.operation_id, P::OpeningTransport);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->updated_at, op.started_at + 1s);
  EXPECT_EQ(events.events().back().payload_json, again->to_json()) << "the event keeps the record's key order";
  // An unbound provider reads "pending" in the log, where the JSON has null. The generation is 1
  // because this is the first advance on a new coordinator.
  EXPECT_TRUE(logs.has_starting_with(
      "Dictation lifecycle transitioned (operation_id=" + op.operation_id + ", capture_id=" + op.capture_id +
      ", generation=1, privacy_generation=2, provider=pending, phase=opening_transport)"));
  capture.set_dictation_lifecycle_provider(events, op.operation_id, "cloud-live-relay");
  ASSERT_TRUE(capture.transition_dictation_lifecycle(events, op.operation_id, P::Cancelled));
  EXPECT_FALSE(capture.transition_dictation_lifecycle(events, op.operation_id, P::Capturing));
  capture.set_dictation_lifecycle_provider(events, op.operation_id, "local-batch");
  // Four events come from six requests: the first move, its same-phase repeat, the binding (which
  // reports the unchanged phase) and the cancel. The move and the binding asked for after the
  // cancel add none.
  EXPECT_EQ(lifecycle_events(),
            (std::vector<std::string>{"opening_transport", "opening_transport", "opening_transport", "cancelled"}));
  EXPECT_TRUE(logs.has_starting_with("Dictation lifecycle transition rejected (operation_id=" + op.operation_id +
                                     ", phase=capturing, error=Invalid dictation lifecycle transition Cancelled -> "
                                     "Capturing)"));
  EXPECT_TRUE(logs.has_starting_with("Could not bind dictation provider (operation_id=" + op.operation_id +
                                     ", provider=local-batch, error=Cannot bind provider after terminal phase "
                                     "Cancelled)"));
  // The provider bound first survived the move to Cancelled, and the refused one left no trace in
  // the events.
  EXPECT_EQ(events.events().back().payload["provider"], "cloud-live-relay");
}

TEST_F(DictationLifecycleBridgeTest, TheSessionEndsOnlyForItsOwnDictation) {
  const auto generation = capture.advance_dictation_generation();
  capture.start_recording_session_with_phase(RecordingMode::Dictation, RecordingPhase::Active, std::nullopt);
  // An end request from an earlier dictation may arrive late; its older generation must not close
  // the session that runs now.
  EXPECT_FALSE(capture.end_dictation_session_if_generation(generation - 1));
  EXPECT_TRUE(capture.recording_session());
  EXPECT_TRUE(capture.end_dictation_session_if_generation(generation));
  EXPECT_FALSE(capture.recording_session());

  capture.start_recording_session_with_phase(RecordingMode::Meeting, RecordingPhase::Active, 4);
  // The generation that ended the dictation above is refused now because of the session's mode
  // alone.
  EXPECT_FALSE(capture.end_dictation_session_if_generation(generation));
  EXPECT_TRUE(capture.recording_session()) << "a meeting is never ended here";
}

TEST(GetDictationLifecycle, AnswersTheRunningOperationElseTheLatest) {
  orlix::testing::TestApp app;
  EXPECT_EQ(app.call("get_dictation_lifecycle", "{}"), "ok:null");
  auto& capture = app.handle.state->capture();
  auto& events = app.handle.platform.events;
  const auto first = capture.begin_dictation_operation(capture.advance_dictation_generation(), "local:default", 0);
  ASSERT_TRUE(capture.transition_dictation_lifecycle(events, first.operation_id, P::Cancelled));
  const auto reply = app.call("get_dictation_lifecycle", "{}");
  EXPECT_NE(reply.find(R"("operationId":")" + first.operation_id + R"(")"), std::string::npos) << reply;
  EXPECT_NE(reply.find(R"("phase":"cancelled")"), std::string::npos) << reply;

  capture.start_recording_session_with_phase(RecordingMode::Meeting, RecordingPhase::Active, 1);
  // The reply has to match the earlier one to the letter, so starting a meeting leaves the
  // finished dictation's record and its times untouched.
  EXPECT_EQ(app.call("get_dictation_lifecycle", "{}"), reply) << "a meeting shows the latest dictation";
  capture.end_recording_session();

  const auto second = capture.begin_dictation_operation(capture.advance_dictation_generation(), "local:default", 0);
  capture.start_recording_session_with_phase(RecordingMode::Dictation, RecordingPhase::Active, std::nullopt);
  // The record was taken at begin, before the session started; equality shows that starting the
  // session does not alter it.
  EXPECT_EQ(app.call("get_dictation_lifecycle", "{}"), "ok:" + second.to_json());
}

TEST(DictationLane, ATurnComesOnceEveryEarlierPlaceHasLeftInAnyOrder) {
  const auto lane = std::make_shared<DictationLane>();
  auto first = lane->arrive();
  auto second = lane->arrive();
  auto third = lane->arrive();
  EXPECT_TRUE(first.has_turn());
  EXPECT_FALSE(second.has_turn());
  EXPECT_FALSE(third.has_turn());

  second.leave();  // a later place may leave first: a call dropped before it ran
  EXPECT_FALSE(third.has_turn()) << "the first is still in the lane";
  // This stop is never requested, so a true answer below can come from the turn alone.
  std::stop_source never;
  auto waited = std::async(std::launch::async, [&] { return third.wait_for_turn(never.get_token()); });
  first = DictationLanePlace();  // replacing a place leaves too
  EXPECT_TRUE(waited.get());
  EXPECT_TRUE(third.has_turn());
  // Having the turn does not free the place: the third holds it until it leaves, and so the
  // newcomer has to wait.
  EXPECT_FALSE(lane->arrive().has_turn()) << "a newcomer queues behind the third";
  EXPECT_TRUE(DictationLanePlace().has_turn()) << "no place waits for nothing";
}

TEST(DictationLane, AWaitApartFromItsPlaceEndsAtItsStopAndOutlivesThePlace) {
  const auto lane = std::make_shared<DictationLane>();
  auto first = lane->arrive();
  auto second = lane->arrive();
  // The wait is a callable of its own that takes the stop token later. It stands for the second's
  // position in the lane and not for the place object, which is moved and left below.
  const auto wait = second.turn_wait();
  std::stop_source stop;
  auto given_up = std::async(std::launch::async, [&] { return wait(stop.get_token()); });
  // The stop may come before or after the other thread starts to wait; the answer is false either
  // way, as the first still holds the lane.
  stop.request_stop();
  EXPECT_FALSE(given_up.get());

  auto moved = std::move(second);
  moved.leave();
  // The stop was requested above, so this call returns at once instead of blocking on the first.
  EXPECT_FALSE(wait(stop.get_token())) << "the first is still in the lane";
  first.leave();
  std::stop_source never;
  EXPECT_TRUE(wait(never.get_token())) << "its place gone, nothing before it remains";
}

}  // namespace
}  // namespace orlix::app
