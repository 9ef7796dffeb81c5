// The live start's staleness checks, token wait, vocabulary budget and privacy check,
// on the dictation tests' app (signed in where a test says so) and its manual clocks.
#include <chrono>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "dictation/dictation_app_test.h"
#include "dictation/activate_app.h"
#include "dictation/dictation_start_support.h"

namespace orlix::testing {
namespace {

using namespace std::chrono_literals;
using app::RecordingMode;
using app::RecordingPhase;
using dictation::LiveStartupStamp;

class DictationStartSupportTest : public DictationAppTest {
 protected:
  // A running dictation of the signed-in account and its stamp.
  LiveStartupStamp start_dictation_session() {
    // The session starts and the capture generation advances before the stamp is complete, so the
    // stamp describes the state as it is on return; any later move makes it stale.
    auto& capture = state().capture();
    const auto generation = capture.advance_dictation_generation();
    capture.start_recording_session_with_phase(RecordingMode::Dictation, RecordingPhase::Active, std::nullopt);
    return {.dictation_generation = generation,
            .capture_generation = capture.advance_capture_generation(),
            .privacy_generation = capture.privacy_generation()->load(),
            .owner = {store().local_owner_key(), store().clerk_session_generation()}};
  }
};

// Each case makes one move after the stamp is taken and expects it to be noticed. The first makes
// none, which proves that the stamp is current to begin with.
TEST_F(DictationStartSupportTest, ALiveStartIsStaleOnceAnythingMoved) {
  sign_in();
  const struct {
    const char* name;
    // The moves are lambdas without captures, held as plain function pointers, so each gets the
    // fixture as its argument.
    void (*move)(DictationStartSupportTest&);
    bool current;
  } cases[] = {
      {"nothing_moved", [](DictationStartSupportTest&) {}, true},
      {"stopping", [](DictationStartSupportTest& t) { t.state().capture().set_recording_phase(RecordingPhase::Stopping); },
       false},
      {"newer_dictation", [](DictationStartSupportTest& t) { t.state().capture().advance_dictation_generation(); },
       false},
      {"capture_generation", [](DictationStartSupportTest& t) { t.state().capture().advance_capture_generation(); },
       false},
      {"privacy_generation", [](DictationStartSupportTest& t) { t.state().capture().privacy_generation()->fetch_add(1); },
       false},
      {"offline_only", [](DictationStartSupportTest& t) { t.set_outbound_blocked(true, false); }, false},
      {"confirm_api_calls", [](DictationStartSupportTest& t) { t.set_outbound_blocked(false, true); }, false},
      {"session_ended", [](DictationStartSupportTest& t) { t.state().capture().end_recording_session(); }, false},
      {"signed_out", [](DictationStartSupportTest& t) { t.store().clear(); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The signed_out case clears the account, and a case after it would otherwise begin without
    // one.
    if (store().local_owner_key() == contracts::kSignedOutOwnerKey) sign_in();
    // The switches are reset before the stamp is taken; the other way round, the reset itself
    // could make the stamp stale.
    set_outbound_blocked(false, false);
    const auto stamp = start_dictation_session();
    c.move(*this);
    EXPECT_EQ(dictation::live_startup_still_current(state(), stamp), c.current);
    // Most cases leave their session running, so it is ended here and the next one starts its own.
    state().capture().end_recording_session();
  }
}

TEST_F(DictationStartSupportTest, TheWatchedSessionIsKnownByItsStartToTheNanosecond) {
  state().capture().start_recording_session_with_phase(RecordingMode::Dictation, RecordingPhase::Active, std::nullopt);
  const auto started = state().capture().recording_session()->started_at;
  EXPECT_TRUE(dictation::dictation_session_still_current(state(), started));
  // One nanosecond off is already another session: the start time serves as the session's identity
  // and is compared exactly. The stop below fails the check with the right time, so the phase
  // counts too.
  EXPECT_FALSE(dictation::dictation_session_still_current(state(), started + 1ns));
  state().capture().set_recording_phase(RecordingPhase::Stopping);
  EXPECT_FALSE(dictation::dictation_session_still_current(state(), started));
}

// The clock is not moved in this test, so a call that really waited out its 2500ms would not
// return. All three must answer from what is known at once.
TEST_F(DictationStartSupportTest, TokenWaitAnswersAtOnceForACachedTokenOrAnotherAccount) {
  sign_in();
  const app::CaptureOwnerContext owner{store().local_owner_key(), store().clerk_session_generation()};
  const auto cached = dictation::wait_for_capture_access_token(state(), owner, 2500ms);
  EXPECT_TRUE(cached.token);
  EXPECT_EQ(cached.waited_ms, 0u);
  const auto other = dictation::wait_for_capture_access_token(state(), {"auth:someone-else", owner.session_generation},
                                                              2500ms);
  EXPECT_EQ(other.token, std::nullopt);
  EXPECT_EQ(other.waited_ms, 0u);
  // The owner key is right but the session generation is one too high, so a matching account alone
  // does not get the cached token.
  const auto older_session =
      dictation::wait_for_capture_access_token(state(), {owner.owner_key, owner.session_generation + 1}, 2500ms);
  EXPECT_EQ(older_session.token, std::nullopt);
  EXPECT_EQ(older_session.waited_ms, 0u);
}

TEST_F(DictationStartSupportTest, TheVocabularyIsBuiltWithinItsBudget) {
  const auto terms = dictation::build_dictation_vocabulary_with_budget(app().handle, "cloud-live", "local:default");
  // An empty list is a success: the optional is set and holds no terms, unlike the missing value
  // that a spent budget would give.
  ASSERT_TRUE(terms);
  EXPECT_TRUE(terms->empty());
  EXPECT_TRUE(logged("Built dictation vocabulary for cloud-live in 0ms (terms=0)"));
}

TEST_F(DictationStartSupportTest, APrivacyMoveIsReportedWithTheRetryText) {
  const auto captured = state().capture().privacy_generation()->load();
  // No value means that nothing moved; after the increment the same captured number yields the
  // text to show.
  EXPECT_EQ(dictation::ensure_privacy_generation_current(state(), captured), std::nullopt);
  state().capture().privacy_generation()->fetch_add(1);
  EXPECT_EQ(dictation::ensure_privacy_generation_current(state(), captured),
            "Privacy settings changed while processing. The saved audio remains queued for a safe retry.");
}

TEST(ActivateApp, RaisesTheContextsWindowOrSaysWhyNot) {
  platform::testing::FakeDesktopInput input;
  EXPECT_TRUE(dictation::activate_app(input, {.window_id = 0x2a00007}));
  EXPECT_EQ(input.activated(), (std::vector<platform::WindowId>{0x2a00007}));
  // A default context carries no window id, so the call is refused with a reason instead of being
  // passed on as a success.
  const auto refused = dictation::activate_app(input, {});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "Failed to activate app: No window to activate");
}

}  // namespace
}  // namespace orlix::testing
