// dictation_format_and_paste through the dispatcher, signed out and without a processor (so the formatting
// gives the text unchanged), on the fake desktop input and the paste clock.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "keyboard/paste_test_clock.h"
#include "orlix/core/testing/log_capture.h"
#include "support/test_app.h"

namespace orlix::dictation {
namespace {

using platform::ClipboardFormat;
using platform::SavedClipboard;

// Runs the command against a whole test app and reads back its events, key presses and clipboard.
// The member order matters: app's construction hands the address of clock to the app's
// dependencies, so clock must be built first and destroyed last, and input refers to a fake inside
// app.
struct FormatAndPasteApp {
  testing::PasteTestClock clock;
  testing::TestApp app{[this](app::AppStateDeps& deps) { deps.steady_clock = &clock; }};
  platform::testing::FakeDesktopInput& input = app.fakes.desktop_input;

  // Returns the payloads in emission order as JSON dumps, so a text payload keeps its quotes: said
  // becomes "said" with both quote marks.
  std::vector<std::string> completions() {
    std::vector<std::string> out;
    for (const auto& e : app.events.events()) {
      if (e.name == "dictation-complete") out.push_back(e.payload.dump());
    }
    return out;
  }
};

TEST(DictationFormatAndPaste, ABlankTextIsRefusedBeforeAnyCapture) {
  log::testing::LogCapture logs;
  FormatAndPasteApp f;
  EXPECT_EQ(f.app.call("dictation_format_and_paste", R"({"text":"   "})"), "err:No text to format");
  // No start line in the log shows that the refusal comes before the pipeline starts.
  EXPECT_EQ(logs.count_starting_with("Format-and-paste pipeline started"), 0u);
  EXPECT_TRUE(f.completions().empty());
}

TEST(DictationFormatAndPaste, PastesTheTextAndSaysSo) {
  log::testing::LogCapture logs;
  FormatAndPasteApp f;
  // This case sets the input-event permission and a focused window; the refused paste below sets
  // neither and gets "pasted":false.
  f.app.permissions.set_input_events(true);
  f.input.set_focused_window({.app_name = "Gedit", .app_id = "org.gnome.gedit", .title = "notes.txt"});
  EXPECT_EQ(f.app.call("dictation_format_and_paste", R"({"text":" said it "})"),
            R"(ok:{"text":" said it ","pasted":true})");
  EXPECT_EQ(f.input.key_events(), (std::vector<std::string>{"down Control", "down V", "up V", "up Control"}));
  EXPECT_EQ(f.completions(), (std::vector<std::string>{R"(" said it ")"}));
  EXPECT_EQ(logs.count_starting_with("Format-and-paste pipeline started (run_id="), 1u);
  EXPECT_EQ(logs.count_starting_with("Format-and-paste: pasted successfully (run_id="), 1u);
  const auto lines = logs.messages();
  const auto done = std::find_if(lines.begin(), lines.end(), [](const std::string& m) {
    return m.starts_with("Format-and-paste: formatting done in 0ms (run_id=");
  });
  // Must be fatal, since done is dereferenced below.
  ASSERT_NE(done, lines.end());
  EXPECT_TRUE(done->ends_with(", formatter=raw)")) << *done;
  // 7 is the length of "run_id=", so with the id 32 characters long the comma stands 39 places
  // after the "r". Only the length is checked, not the digits.
  EXPECT_EQ(done->find("run_id=") + 7 + 32, done->find(", formatter")) << "a 32-digit run id";
}

TEST(DictationFormatAndPaste, ARefusedPasteLeavesTheTextOnTheClipboard) {
  FormatAndPasteApp f;
  f.input.copy_from_other_app({{ClipboardFormat::Text, "mine"}});
  EXPECT_EQ(f.app.call("dictation_format_and_paste", R"({"text":"dictated"})"),
            R"(ok:{"text":"dictated","pasted":false})");
  // The comparison covers the whole clipboard: "mine" is replaced and not put back, so the user
  // can still paste by hand.
  EXPECT_EQ(f.input.clipboard(), (SavedClipboard{{ClipboardFormat::Text, "dictated"}}));
  EXPECT_TRUE(f.input.key_events().empty());
  EXPECT_EQ(f.completions(), (std::vector<std::string>{R"("dictated")"}));
}

TEST(DictationFormatAndPaste, WhenTheClipboardFailsTooItsErrorIsTheAnswer) {
  FormatAndPasteApp f;
  f.input.set_write_failure("selection refused");
  EXPECT_EQ(f.app.call("dictation_format_and_paste", R"({"text":"dictated"})"),
            "err:Failed to copy to clipboard: selection refused");
  // The completion event goes out for a refused paste, but not when the clipboard write fails as
  // well.
  EXPECT_TRUE(f.completions().empty());
}

}  // namespace
}  // namespace orlix::dictation
