/*
 * Drives paste_transcription against a fake clipboard and keyboard and a clock that holds the long
 * restore wait until a test lets it go. A paste saves the clipboard, writes the text, sends the
 * paste chord and later puts the old contents back unless something was copied in between.
 * PasteApp bundles the app, the clock and the fake input. Tests act before the restore is
 * released, then call finish_restore, and call settle before they look at the log.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/testing/log_capture.h"
#include "support/test_app.h"
#include "keyboard/paste_test_clock.h"

namespace orlix::keyboard {
namespace {

using platform::ClipboardFormat;
using platform::SavedClipboard;
using Events = std::vector<std::string>;

const SavedClipboard kUsersClipboard = {{ClipboardFormat::Text, "user text"},
                                        {ClipboardFormat::Html, "<b>user text</b>"}};
const SavedClipboard kPasted = {{ClipboardFormat::Text, "dictated"}};
const Events kPasteChord = {"down Control", "down V", "up V", "up Control"};
constexpr const char* kMissingPermission =
    "err:Accessibility permission is missing. Allow Orlix in System Settings > Privacy & Security > "
    "Accessibility, then retry.";

// The application with the paste clock; input events allowed unless a test says otherwise.
struct PasteApp {
  // Must stay declared before app: the app is given a pointer to this clock, and members are
  // destroyed in reverse order, so the clock outlives the app.
  orlix::testing::PasteTestClock clock;
  orlix::testing::TestApp app{[this](app::AppStateDeps& deps) { deps.steady_clock = &clock; }};
  platform::testing::FakeDesktopInput& input = app.fakes.desktop_input;

  PasteApp() { app.permissions.set_input_events(true); }
  // The text goes into the JSON unescaped, so it must hold no quote or backslash.
  std::string paste(const std::string& text) { return app.call("paste_transcription", R"({"text":")" + text + R"("})"); }
  // Lets the waiting restore run and waits until it has looked at the clipboard.
  void finish_restore(int restores_so_far) {
    // The restore must be held before the release, because release_held frees the waits present at
    // that moment and one that starts later would stay held. A failed ASSERT returns from this
    // helper but not from the calling test.
    ASSERT_TRUE(clock.wait_for_held(1));
    clock.release_held();
    ASSERT_TRUE(input.wait_for_conditional_restores(restores_so_far + 1));
  }
  // Waits for every task of the application to end, the restore's log line included.
  void settle() { app.core.shutdown(); }
};

TEST(PasteTranscription, FailuresLeaveTheUsersClipboard) {
  enum class Fault { NoPermission, WriteFails, ChordFails };
  const struct {
    const char* name;
    Fault fault;
    const char* expect;
    Events events;
  } cases[] = {
      {"permission_missing_touches_nothing", Fault::NoPermission, kMissingPermission, {}},
      {"write_fails", Fault::WriteFails, "err:Failed to set clipboard text: clipboard owner refused", {}},
      {"chord_fails_restores_at_once", Fault::ChordFails, "err:Key error: XTEST refused",
       {"down Control", "up Control"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PasteApp p;
    p.input.copy_from_other_app(kUsersClipboard);
    if (c.fault == Fault::NoPermission) p.app.permissions.set_input_events(false);
    if (c.fault == Fault::WriteFails) p.input.set_write_failure("clipboard owner refused");
    // Index 1 is the second key event, the press of V. Control is still released, so no modifier
    // stays down. By then the clipboard has been overwritten, so this row needs the old contents
    // put back at once.
    if (c.fault == Fault::ChordFails) p.input.fail_key_event(1, "XTEST refused");

    EXPECT_EQ(p.paste("dictated"), c.expect);
    EXPECT_EQ(p.input.clipboard(), kUsersClipboard);
    EXPECT_EQ(p.input.key_events(), c.events);
    if (c.fault == Fault::NoPermission) {
      EXPECT_EQ(p.input.saves(), 0) << "nothing is read before the check";
    }
    // Returns at once when nothing is held; a restore left waiting would make this fail after the
    // clock's 60 s limit.
    EXPECT_EQ(p.clock.wait_for_held(0), true) << "no restore waits after a failure";
  }
}

TEST(PasteTranscription, PastesThenPutsEveryKindBackAfterTheDelay) {
  log::testing::LogCapture logs("orlix_desktop::commands::keyboard");
  PasteApp p;
  p.input.copy_from_other_app(kUsersClipboard);

  EXPECT_EQ(p.paste("dictated"), "ok:null");
  EXPECT_EQ(p.input.key_events(), kPasteChord);
  EXPECT_EQ(p.clock.short_waits_ms(), (std::vector<std::int64_t>{35, 10})) << "settle, then the key hold";
  EXPECT_EQ(p.input.clipboard(), kPasted) << "the pasted text stays during the delay";

  p.finish_restore(0);
  // finish_restore waits just until the clipboard has been looked at. The log line can come after
  // that, so the tasks must end before it is checked.
  p.settle();
  EXPECT_EQ(p.input.clipboard(), kUsersClipboard);
  EXPECT_EQ(p.input.restores(), 1) << "text and HTML go back in one write";
  EXPECT_TRUE(logs.has("Clipboard restore applied after paste delay"));
}

// The delay still runs, but finish_restore cannot be used here: it would wait for a conditional
// restore that never comes.
TEST(PasteTranscription, EmptyClipboardKeepsThePastedText) {
  PasteApp p;
  EXPECT_EQ(p.paste("dictated"), "ok:null");
  ASSERT_TRUE(p.clock.wait_for_held(1));
  p.clock.release_held();
  p.settle();
  EXPECT_EQ(p.input.clipboard(), kPasted);
  EXPECT_EQ(p.input.conditional_restores(), 0) << "nothing of the user's to put back";
}

TEST(PasteTranscription, ACopyDuringTheDelayIsKept) {
  const struct {
    const char* name;
    SavedClipboard copy;
  } cases[] = {
      {"other_text", {{ClipboardFormat::Text, "copied meanwhile"}}},
      // The same bytes as the pasted text still count as the user's copy: ownership changed.
      {"same_text_as_pasted", kPasted},
      {"differs_only_in_case", {{ClipboardFormat::Text, "DICTATED"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log::testing::LogCapture logs("orlix_desktop::commands::keyboard");
    PasteApp p;
    p.input.copy_from_other_app(kUsersClipboard);
    EXPECT_EQ(p.paste("dictated"), "ok:null");
    // Made before the restore is released, so the restore finds a clipboard that no longer belongs
    // to the paste, whatever its bytes are.
    p.input.copy_from_other_app(c.copy);
    p.finish_restore(0);
    p.settle();
    EXPECT_EQ(p.input.clipboard(), c.copy);
    EXPECT_TRUE(logs.has("Clipboard changed during paste delay — skipping restore to preserve user copy"));
  }
}

// The second paste takes over the contents saved by the first. Were it to save the clipboard
// afresh, it would take "first" for the user's text and bring that back at the end.
TEST(PasteTranscription, TwoQuickPastesEndWithTheUsersClipboard) {
  PasteApp p;
  p.input.copy_from_other_app(kUsersClipboard);
  EXPECT_EQ(p.paste("first"), "ok:null");
  ASSERT_TRUE(p.clock.wait_for_held(1));
  EXPECT_EQ(p.paste("second"), "ok:null");
  EXPECT_EQ(p.input.clipboard(), (SavedClipboard{{ClipboardFormat::Text, "second"}}));

  p.finish_restore(0);  // the first restore was taken over: only the second one is left to wait
  EXPECT_EQ(p.input.clipboard(), kUsersClipboard);
  EXPECT_EQ(p.input.conditional_restores(), 1);
}

// The clipboard no longer holds the first paste when the second starts, so what the first one
// saved is out of date and the newer copy has to be saved instead.
TEST(PasteTranscription, ACopyBetweenTwoPastesIsWhatComesBack) {
  PasteApp p;
  p.input.copy_from_other_app(kUsersClipboard);
  EXPECT_EQ(p.paste("first"), "ok:null");
  ASSERT_TRUE(p.clock.wait_for_held(1));
  const SavedClipboard newer = {{ClipboardFormat::Text, "copied between"}};
  p.input.copy_from_other_app(newer);
  EXPECT_EQ(p.paste("second"), "ok:null");
  p.finish_restore(0);
  EXPECT_EQ(p.input.clipboard(), newer);
}

TEST(PasteTranscription, TextIsRequired) {
  PasteApp p;
  EXPECT_EQ(p.app.call("paste_transcription", "{}"),
            "err:invalid args `text` for command `paste_transcription`: command paste_transcription missing "
            "required key text");
  EXPECT_EQ(p.input.saves(), 0);
}

}  // namespace
}  // namespace orlix::keyboard
