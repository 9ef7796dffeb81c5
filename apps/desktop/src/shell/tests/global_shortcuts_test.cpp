/*
 * Checks which global shortcuts are registered, what their handlers emit and log, and when Escape
 * is held. GlobalShortcuts registers handlers with a service, sends events to a sink and puts the
 * recording accelerator in a HotkeySlot; here a fake service records the requests and fires the
 * handlers on demand. register_all takes the permanent shortcuts, while Escape comes and goes
 * through set_cancel_active, which hold_cancel_while_capturing ties to the capture state. Where a
 * LogCapture is created matters, since it sees only the lines written after it.
 */
#include "shell/global_shortcuts.h"

#include <gtest/gtest.h>

#include "app/testing/log_capture.h"
#include "platform/testing/fake_global_shortcut_service.h"
#include "platform/testing/recording_event_sink.h"
#include "platform/accelerator.h"

namespace orlix::shell {
namespace {

using platform::ShortcutState;
using platform::testing::FakeGlobalShortcutService;
using platform::testing::RecordedEvent;
using platform::testing::RecordingEventSink;
using app::testing::LogCapture;

// The payload expected with each shortcut event: JSON null, not an empty object or a missing
// value.
const json::Value kNull(nullptr);

TEST(GlobalShortcutsTest, EveryAcceleratorParses) {
  // Walks the real table, so a row added to it is covered without a change here.
  for (const auto& row : shortcut_rows()) {
    SCOPED_TRACE(std::string(row.accelerator));
    EXPECT_TRUE(platform::parse_accelerator(row.accelerator));
  }
}

TEST(GlobalShortcutsTest, RegistersAllButEscapeInOrder) {
  FakeGlobalShortcutService service;
  RecordingEventSink events;
  keyboard::HotkeySlot slot;
  LogCapture logs;
  GlobalShortcuts(service, events, slot).register_all();

  EXPECT_EQ(service.log(), (std::vector<std::string>{"register CommandOrControl+Shift+E",
                                                     "register CommandOrControl+Shift+P",
                                                     "register CommandOrControl+Shift+S",
                                                     "register CommandOrControl+Shift+A"}));
  EXPECT_EQ(logs.messages(), (std::vector<std::string>{"Registered shortcut: Cmd/Ctrl+Shift+E (toggle recording)",
                                                       "Registered shortcut: Cmd/Ctrl+Shift+P (pause/resume)",
                                                       "Registered shortcut: Cmd/Ctrl+Shift+S (stop and transcribe)",
                                                       "Registered shortcut: Cmd/Ctrl+Shift+A (Ask Mode)"}));
  // The slot holds the accelerator in its registered spelling, not the "Cmd/Ctrl" form used in the
  // log.
  EXPECT_EQ(slot.get(), "CommandOrControl+Shift+E");
  // A global registration takes the key away from other applications, so Escape is left alone
  // until there is something to cancel.
  EXPECT_FALSE(service.is_registered("Escape"));
  EXPECT_TRUE(events.events().empty());
}

TEST(GlobalShortcutsTest, ARefusedShortcutIsLoggedAndTheOthersStillRegister) {
  struct Case {
    const char* taken;
    const char* warning;
    // The slot follows the recording shortcut alone: a refused pause shortcut leaves it filled, a
    // refused recording shortcut leaves it empty.
    bool slot_filled;
  };
  const Case cases[] = {
      {"CommandOrControl+Shift+P", "Failed to register pause shortcut: the key is held by another application", true},
      {"CommandOrControl+Shift+E", "Failed to register recording shortcut: the key is held by another application",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.taken);
    FakeGlobalShortcutService service;
    service.taken = {c.taken};
    RecordingEventSink events;
    keyboard::HotkeySlot slot;
    LogCapture logs;
    GlobalShortcuts(service, events, slot).register_all();

    const auto lines = logs.lines();
    // One line per shortcut, refused or not: one warning and three registrations. A loop that
    // stopped at the first refusal would give fewer.
    ASSERT_EQ(lines.size(), 4u);
    int warnings = 0;
    for (const auto& line : lines) {
      if (line.level == log::Level::Warn) {
        ++warnings;
        EXPECT_EQ(line.message, c.warning);
      }
    }
    EXPECT_EQ(warnings, 1);
    EXPECT_EQ(slot.get().has_value(), c.slot_filled);
    // The fake's trigger returns false when no handler is registered for the accelerator, which
    // shows that the refused one left nothing behind.
    EXPECT_FALSE(service.trigger(c.taken, ShortcutState::Pressed));
  }
}

TEST(GlobalShortcutsTest, HandlersEmitTheirEventsAndLogTheirLines) {
  FakeGlobalShortcutService service;
  RecordingEventSink events;
  keyboard::HotkeySlot slot;
  GlobalShortcuts shortcuts(service, events, slot);
  shortcuts.register_all();
  // register_all leaves Escape out, so without this call the Escape rows below would fail at
  // trigger.
  shortcuts.set_cancel_active(true);

  struct Case {
    const char* accelerator;
    ShortcutState state;
    std::vector<RecordedEvent> events;
    std::vector<std::string> lines;
  };
  // Ask Mode is the one shortcut here that acts on both edges, starting on press and stopping on
  // release. For the others a release still reaches the handler but must emit and log nothing, or
  // one keystroke would act twice.
  const Case cases[] = {
      {"CommandOrControl+Shift+E", ShortcutState::Pressed, {{"global-shortcut-recording", kNull}},
       {"Global shortcut: Toggle recording (CommandOrControl+Shift+E)"}},
      {"CommandOrControl+Shift+E", ShortcutState::Released, {}, {}},
      {"CommandOrControl+Shift+P", ShortcutState::Pressed, {{"global-shortcut-pause", kNull}},
       {"Global shortcut: Pause/Resume (Cmd/Ctrl+Shift+P)"}},
      {"CommandOrControl+Shift+P", ShortcutState::Released, {}, {}},
      {"CommandOrControl+Shift+S", ShortcutState::Pressed, {{"global-shortcut-stop-transcribe", kNull}},
       {"Global shortcut: Stop and transcribe (Cmd/Ctrl+Shift+S)"}},
      {"CommandOrControl+Shift+S", ShortcutState::Released, {}, {}},
      {"Escape", ShortcutState::Pressed, {{"global-shortcut-cancel", kNull}},
       {"Global shortcut: Cancel recording (Escape)"}},
      {"Escape", ShortcutState::Released, {}, {}},
      {"CommandOrControl+Shift+A", ShortcutState::Pressed, {{"global-shortcut-ask-mode-start", kNull}},
       {"Global shortcut: Ask Mode start (Cmd/Ctrl+Shift+A)"}},
      {"CommandOrControl+Shift+A", ShortcutState::Released, {{"global-shortcut-ask-mode-stop", kNull}},
       {"Global shortcut: Ask Mode stop (Cmd/Ctrl+Shift+A released)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.accelerator) + (c.state == ShortcutState::Pressed ? " pressed" : " released"));
    // The sink gathers events over all cases, so each case looks only at those added after this
    // count. In the third case, for example, one event is already there and must be skipped.
    const std::size_t before = events.events().size();
    // A new capture for each case keeps the lines of earlier cases out of the comparison.
    LogCapture logs;
    ASSERT_TRUE(service.trigger(c.accelerator, c.state));
    const auto all = events.events();
    EXPECT_EQ(std::vector<RecordedEvent>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()), c.events);
    EXPECT_EQ(logs.messages(), c.lines);
  }
}

TEST(GlobalShortcutsTest, EscapeIsHeldOnlyWhileACaptureRuns) {
  FakeGlobalShortcutService service;
  RecordingEventSink events;
  keyboard::HotkeySlot slot;
  GlobalShortcuts shortcuts(service, events, slot);
  shortcuts.register_all();
  // Created after register_all, so the four registration lines are not among the messages checked
  // below.
  LogCapture logs;

  shortcuts.set_cancel_active(true);
  shortcuts.set_cancel_active(true);  // already held: nothing more
  EXPECT_TRUE(service.is_registered("Escape"));
  shortcuts.set_cancel_active(false);
  // Releasing twice must be as harmless as holding twice: the log below has one line for each
  // change of state, not one for each call.
  shortcuts.set_cancel_active(false);
  EXPECT_FALSE(service.is_registered("Escape"));
  EXPECT_FALSE(service.trigger("Escape", ShortcutState::Pressed));

  EXPECT_EQ(logs.messages(), (std::vector<std::string>{"Registered shortcut: Escape (cancel recording)",
                                                       "Released shortcut: Escape (cancel recording)"}));
  const auto requests = service.log();
  // The requests made by register_all come first in the service's log, so only the last two are
  // compared.
  EXPECT_EQ(std::vector<std::string>(requests.end() - 2, requests.end()),
            (std::vector<std::string>{"register Escape", "unregister Escape"}));
}

TEST(GlobalShortcutsTest, ARefusedEscapeIsTriedAgainAtTheNextCapture) {
  FakeGlobalShortcutService service;
  service.taken = {"Escape"};
  RecordingEventSink events;
  keyboard::HotkeySlot slot;
  GlobalShortcuts shortcuts(service, events, slot);
  LogCapture logs;

  // The refusal must not be remembered as held. Otherwise the next call would log a release that
  // never happened, and the one after it would skip registering.
  shortcuts.set_cancel_active(true);
  shortcuts.set_cancel_active(false);  // never held: nothing to release
  service.taken.clear();
  shortcuts.set_cancel_active(true);

  EXPECT_TRUE(service.is_registered("Escape"));
  EXPECT_EQ(logs.messages(),
            (std::vector<std::string>{"Failed to register cancel shortcut: the key is held by another application",
                                      "Registered shortcut: Escape (cancel recording)"}));
}

TEST(GlobalShortcutsTest, AnEventThatCannotBeDeliveredIsDropped) {
  FakeGlobalShortcutService service;
  RecordingEventSink events;
  events.set_failing(true);
  keyboard::HotkeySlot slot;
  // The GlobalShortcuts is a temporary and is gone after this statement, yet its registrations
  // stay in the service and one is triggered below. Handlers may therefore rely on the sink, which
  // outlives it, but not on the object itself.
  GlobalShortcuts(service, events, slot).register_all();
  LogCapture logs;
  ASSERT_TRUE(service.trigger("CommandOrControl+Shift+A", ShortcutState::Pressed));
  // One attempt means the handler does not retry. The log then holds just the handler's usual
  // line, so the failed delivery adds no warning.
  EXPECT_EQ(events.attempts(), 1u);
  EXPECT_EQ(logs.messages(), (std::vector<std::string>{"Global shortcut: Ask Mode start (Cmd/Ctrl+Shift+A)"}));
}

TEST(GlobalShortcutsTest, EscapeIsHeldExactlyWhileTheCaptureBookkeepingSaysACaptureRuns) {
  FakeGlobalShortcutService service;
  RecordingEventSink events;
  keyboard::HotkeySlot slot;
  GlobalShortcuts shortcuts(service, events, slot);
  shortcuts.register_all();
  app::CaptureCoordinator capture(std::make_shared<contracts::SignedOutSession>(), time::system_clock(),
                                  time::system_steady_clock());
  // From here on the test never calls set_cancel_active itself; Escape follows the changes made to
  // the coordinator.
  hold_cancel_while_capturing(shortcuts, capture);
  EXPECT_FALSE(service.is_registered("Escape")) << "nothing runs at start";

  // A recording: its owner context is bound at the start and cleared by stop, cancel or failure.
  capture.bind_capture_owner_context(capture.current_capture_owner_context());
  EXPECT_TRUE(service.is_registered("Escape")) << "recording started";
  service.trigger("Escape", ShortcutState::Pressed);
  EXPECT_EQ(events.events(), (std::vector<RecordedEvent>{{"global-shortcut-cancel", kNull}}));
  capture.clear_capture_owner_context();
  EXPECT_FALSE(service.is_registered("Escape")) << "recording stopped or cancelled";

  // A dictation: its recording session lives from start to end.
  capture.start_recording_session_with_phase(app::RecordingMode::Dictation, app::RecordingPhase::Starting,
                                             std::nullopt);
  EXPECT_TRUE(service.is_registered("Escape")) << "dictation started";
  // Now both reasons to hold Escape apply, the recording session and the bound owner. They are
  // then removed one at a time to show that either is enough and that Escape is released only when
  // both are gone.
  capture.bind_capture_owner_context(capture.current_capture_owner_context());
  capture.end_recording_session();
  EXPECT_TRUE(service.is_registered("Escape")) << "the capture's owner is still bound";
  capture.clear_capture_owner_context();
  EXPECT_FALSE(service.is_registered("Escape")) << "both ended";
}

}  // namespace
}  // namespace orlix::shell
