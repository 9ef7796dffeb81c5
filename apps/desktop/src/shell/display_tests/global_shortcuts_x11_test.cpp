/*
 * Exercises the X11 shortcut service on the test session's display, with a second X client that
 * plays the user's keyboard and, in some tests, a rival application holding a key. Keys sent by
 * that client reach the service through the X server, and its handlers write to a log or an event
 * sink that the test thread waits on. Since key events arrive asynchronously, a test first waits
 * for the count it expects and then settles the service, so that surplus events are seen too.
 * Grabs belong to the whole display, so a test that makes a rival grab gives it up at the end.
 */
#include "platform/linux/global_shortcuts_x11.h"

#include <condition_variable>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "platform/testing/recording_event_sink.h"
#include "shell/global_shortcuts.h"
#include "app/testing/log_capture.h"
#include "x_session.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>
#undef Status

namespace orlix::shell {
namespace {

using platform::ShortcutState;
using XClient = testing::SessionClient;
using platform::linux_desktop::GlobalShortcutsX11;

// What a handler saw, waited for from the test thread.
class StateLog {
 public:
  // The returned handler keeps a pointer to this log, so the key presses have to be handled before
  // the log goes out of scope.
  platform::ShortcutHandler handler() {
    return [this](ShortcutState s) {
      std::lock_guard lock(mu_);
      states_.push_back(s);
      cv_.notify_all();
    };
  }
  // Counts all states since the log was made, not new ones, and gives up with false after 20
  // seconds. More than `count` also satisfies it, which is why callers compare the full list
  // afterwards.
  bool wait_for(std::size_t count) {
    std::unique_lock lock(mu_);
    return cv_.wait_for(lock, std::chrono::seconds(20), [&] { return states_.size() >= count; });
  }
  // Returns a copy taken under the lock, as a handler may still be adding to the list.
  std::vector<ShortcutState> states() {
    std::lock_guard lock(mu_);
    return states_;
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<ShortcutState> states_;
};

// Presses the modifiers, then the key (`repeats` extra presses while held, as a held key's auto-repeat
// sends them), then lets everything go in reverse.
void press_chord(XClient& x, std::vector<unsigned long> modifiers, unsigned long key, int repeats = 0) {
  // With Control and Shift, the key a and three repeats, the server sees Control, Shift and a go
  // down, a go down three more times, then a, Shift and Control go up.
  for (auto m : modifiers) x.key(m, true);
  x.key(key, true);
  for (int i = 0; i < repeats; ++i) x.key(key, true);
  x.key(key, false);
  for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) x.key(*it, false);
}

// Between two requests the service drains the events waiting on its connection, so two round trips prove it
// has handled every key event the server had sent before the first.
void settle(GlobalShortcutsX11& service) {
  (void)service.is_registered("F24");
  (void)service.is_registered("F24");
}

// Each test opens its own service, so registrations do not carry over from one test to the next.
class GlobalShortcutsX11Test : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = GlobalShortcutsX11::open(testing::display_name());
    ASSERT_TRUE(opened) << opened.error().to_string();
    service_ = std::move(*opened);
  }
  std::unique_ptr<GlobalShortcutsX11> service_;
  XClient x_;
};

TEST_F(GlobalShortcutsX11Test, AHeldShortcutIsOnePressAndOneRelease) {
  StateLog log;
  ASSERT_TRUE(service_->register_shortcut("CommandOrControl+Shift+A", log.handler()));
  press_chord(x_, {XK_Control_L, XK_Shift_L}, XK_a, /*repeats=*/3);
  ASSERT_TRUE(log.wait_for(2));
  // wait_for(2) returns at the second state. Settling lets a wrong third one, such as a repeat
  // taken for a new press, get into the log before the comparison.
  settle(*service_);
  EXPECT_EQ(log.states(), (std::vector<ShortcutState>{ShortcutState::Pressed, ShortcutState::Released}));
}

TEST_F(GlobalShortcutsX11Test, OnlyTheExactModifiersMatchWhateverTheLocks) {
  StateLog log;
  ASSERT_TRUE(service_->register_shortcut("CommandOrControl+Shift+E", log.handler()));
  press_chord(x_, {XK_Control_L}, XK_e);                 // Shift missing
  press_chord(x_, {XK_Control_L, XK_Shift_L, XK_Alt_L}, XK_e);  // Alt extra
  // Caps Lock on: the lock variants of the grab still catch the shortcut.
  press_chord(x_, {}, XK_Caps_Lock);
  // The only one of the three E chords that may match, so it alone accounts for the two states
  // expected below.
  press_chord(x_, {XK_Control_L, XK_Shift_L}, XK_e);
  // A second press turns Caps Lock off again, since the lock state belongs to the display and
  // would outlive this test.
  press_chord(x_, {}, XK_Caps_Lock);
  ASSERT_TRUE(log.wait_for(2));
  settle(*service_);
  EXPECT_EQ(log.states(), (std::vector<ShortcutState>{ShortcutState::Pressed, ShortcutState::Released}));
}

TEST_F(GlobalShortcutsX11Test, AKeyHeldByAnotherClientIsRefusedAndTheServiceGoesOn) {
  // Another client takes Ctrl+Shift+P first.
  Display* other = x_.display();
  const KeyCode p = XKeysymToKeycode(other, XK_p);
  XGrabKey(other, p, ControlMask | ShiftMask, DefaultRootWindow(other), False, GrabModeAsync, GrabModeAsync);
  // Waits until the server has processed the grab. The service asks over another connection, and
  // without this its request could get there first and succeed.
  XSync(other, False);

  auto refused = service_->register_shortcut("CommandOrControl+Shift+P", [](ShortcutState) {});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), error::ErrorKind::ExternalService);
  EXPECT_EQ(refused.error().message(), "Ctrl+Shift+P is grabbed by another application (BadAccess)");
  EXPECT_FALSE(service_->is_registered("CommandOrControl+Shift+P"));

  StateLog log;
  // The refusal must not harm the service's connection: another shortcut still registers and still
  // fires.
  EXPECT_TRUE(service_->register_shortcut("CommandOrControl+Shift+S", log.handler()));
  press_chord(x_, {XK_Control_L, XK_Shift_L}, XK_s);
  EXPECT_TRUE(log.wait_for(2));

  XUngrabKey(other, p, ControlMask | ShiftMask, DefaultRootWindow(other));
  // Makes sure the key is free on the server before a later test tries to register it.
  XSync(other, False);
}

TEST_F(GlobalShortcutsX11Test, StartUpLogsAShortcutHeldElsewhereAndRegistersTheRest) {
  Display* other = x_.display();
  const KeyCode p = XKeysymToKeycode(other, XK_p);
  XGrabKey(other, p, ControlMask | ShiftMask, DefaultRootWindow(other), False, GrabModeAsync, GrabModeAsync);
  XSync(other, False);

  platform::testing::RecordingEventSink events;
  keyboard::HotkeySlot slot;
  app::testing::LogCapture logs;
  // This object is gone at the end of the statement, so the registrations checked below are the
  // ones kept by the service.
  GlobalShortcuts(*service_, events, slot).register_all();

  // The whole log is compared, in order: the second registration fails, and the third and fourth
  // are still attempted.
  EXPECT_EQ(logs.messages(),
            (std::vector<std::string>{
                "Registered shortcut: Cmd/Ctrl+Shift+E (toggle recording)",
                "Failed to register pause shortcut: Ctrl+Shift+P is grabbed by another application (BadAccess)",
                "Registered shortcut: Cmd/Ctrl+Shift+S (stop and transcribe)",
                "Registered shortcut: Cmd/Ctrl+Shift+A (Ask Mode)"}));
  // The slot holds the accelerator of the recording toggle, in the spelling used to register it.
  EXPECT_EQ(slot.get(), "CommandOrControl+Shift+E");
  EXPECT_FALSE(service_->is_registered("CommandOrControl+Shift+P"));
  EXPECT_TRUE(service_->is_registered("CommandOrControl+Shift+S"));

  XUngrabKey(other, p, ControlMask | ShiftMask, DefaultRootWindow(other));
  XSync(other, False);
}

TEST_F(GlobalShortcutsX11Test, RegistrationRules) {
  // A text the service does not accept is a Validation error, unlike a key held by another client,
  // which is ExternalService.
  EXPECT_EQ(service_->register_shortcut("Hyper+Q", [](ShortcutState) {}).error().kind(),
            error::ErrorKind::Validation);
  ASSERT_TRUE(service_->register_shortcut("Ctrl+Shift+K", [](ShortcutState) {}));
  // The same keys under another spelling are the same shortcut.
  EXPECT_TRUE(service_->is_registered("CommandOrControl+Shift+K"));
  EXPECT_FALSE(service_->register_shortcut("CommandOrControl+Shift+K", [](ShortcutState) {}));
  // Removal goes by the keys as well: this spelling removes what "Ctrl+Shift+K" registered, and a
  // second attempt finds nothing.
  EXPECT_TRUE(service_->unregister_shortcut("CommandOrControl+Shift+K"));
  EXPECT_EQ(service_->unregister_shortcut("CommandOrControl+Shift+K").error().kind(), error::ErrorKind::NotFound);
}

TEST_F(GlobalShortcutsX11Test, EscapeReachesTheFrontEndOnlyWhileACaptureRuns) {
  platform::testing::RecordingEventSink events;
  keyboard::HotkeySlot slot;
  GlobalShortcuts shortcuts(*service_, events, slot);
  shortcuts.register_all();

  press_chord(x_, {}, XK_Escape);  // no capture: Escape stays with the other applications
  shortcuts.set_cancel_active(true);
  press_chord(x_, {}, XK_Escape);
  // The cancel event has to be in before the capture ends, or the service might let go of Escape
  // with the key press still unhandled.
  ASSERT_TRUE(events.wait_for_attempts(1));
  shortcuts.set_cancel_active(false);
  press_chord(x_, {}, XK_Escape);
  press_chord(x_, {XK_Control_L, XK_Shift_L}, XK_a);
  // The count is a total: one cancel, then the start and stop of Ctrl+Shift+A. The Escape before
  // the capture and the one after it add nothing.
  ASSERT_TRUE(events.wait_for_attempts(3));
  // Gives a stray event from the last chord the chance to show up in the comparison.
  settle(*service_);

  const json::Value null(nullptr);
  EXPECT_EQ(events.events(), (std::vector<platform::testing::RecordedEvent>{
                                 {"global-shortcut-cancel", null},
                                 {"global-shortcut-ask-mode-start", null},
                                 {"global-shortcut-ask-mode-stop", null}}));
}

TEST_F(GlobalShortcutsX11Test, UnregisteredKeysAreLetGo) {
  StateLog log;
  ASSERT_TRUE(service_->register_shortcut("Super+F5", log.handler()));
  ASSERT_TRUE(service_->unregister_shortcut("Super+F5"));
  press_chord(x_, {XK_Super_L}, XK_F5);
  // No state is expected, so there is nothing to wait for. Only settling shows that the chord was
  // handled and the log stayed empty.
  settle(*service_);
  EXPECT_TRUE(log.states().empty());
  // Let go: the key can now be grabbed by another client.
  Display* other = x_.display();
  const KeyCode f5 = XKeysymToKeycode(other, XK_F5);
  XGrabKey(other, f5, Mod4Mask, DefaultRootWindow(other), False, GrabModeAsync, GrabModeAsync);
  XSync(other, False);
  // The refusal proves that the other client's grab took hold, which the server would have denied
  // had the service still held the key.
  EXPECT_FALSE(service_->register_shortcut("Super+F5", log.handler()));
  XUngrabKey(other, f5, Mod4Mask, DefaultRootWindow(other));
  XSync(other, False);
}

}  // namespace
}  // namespace orlix::shell
