/*
 * Calls the clipboard, frontmost application, accessibility and context snapshot commands by name
 * and compares their replies, "ok:" with JSON or "err:" with a text. The snapshot tests cover two
 * roads to the selection: the accessibility bus and, where the application exposes nothing, a sent
 * Control+C whose result is taken from the clipboard before the user's contents return. The last
 * test reaches each feature twice on the same application, by its C++ function for the kind of
 * failure and by its command for the text, and requires both texts to agree. Cases have their own
 * application, but the hotkey tables are shared by the process and must be emptied by hand.
 */
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "keyboard/ask_mode_transform.h"
#include "keyboard/clear_hotkey_tables.h"
#include "keyboard/clipboard_text.h"
#include "keyboard/dictation_history_commands.h"
#include "keyboard/hotkey_tables.h"
#include "keyboard/hotkey_updates.h"
#include "keyboard/keyboard_text_format.h"
#include "keyboard/paste_transcription.h"
#include "support/test_app.h"

namespace orlix::keyboard {
namespace {

using orlix::testing::TestApp;
using platform::ClipboardFormat;
using platform::FocusedText;
using platform::SavedClipboard;
using Events = std::vector<std::string>;

// For the cases that ask for both texts; those that ask for fewer spell out their own arguments.
constexpr const char* kBothFlags = R"({"includeClipboard":true,"includeSelection":true})";

// A clipboard with just an image answers the same error as an empty one, since no text can be had
// from either. Without a display the error is another one, even though the fake holds a text. Text
// is returned untrimmed: the final line break is still in the reply, escaped as JSON.
TEST(KeyboardCommands, ClipboardTextAnswersWithTheKnownTexts) {
  const struct {
    const char* name;
    bool display;
    SavedClipboard clipboard;
    const char* expect;
  } cases[] = {
      {"text", true, {{ClipboardFormat::Text, "line \"one\"\n"}}, R"(ok:"line \"one\"\n")"},
      {"image_only",
       true,
       {{ClipboardFormat::Image, "\x89PNG"}},
       "err:Failed to get clipboard: The clipboard contents were not available in the requested format or the "
       "clipboard is empty."},
      {"empty", true, {}, "err:Failed to get clipboard: The clipboard contents were not available in the requested "
                          "format or the clipboard is empty."},
      {"no_display", false, {{ClipboardFormat::Text, "x"}}, "err:Clipboard error: No display"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestApp app;
    app.fakes.desktop_input.copy_from_other_app(c.clipboard);
    app.fakes.desktop_input.set_display(c.display);
    EXPECT_EQ(app.call("get_clipboard_text", "{}"), c.expect);
  }
}

// Texts are trimmed first and turned into null if nothing is left: " Gedit " gives "Gedit", while
// an identifier of two blanks gives null. With no focused window the command still succeeds, with
// both fields null, so callers need not treat that as an error.
TEST(KeyboardCommands, FrontmostAppHasNullsNeverEmptyTexts) {
  const struct {
    const char* name;
    platform::FocusedWindow window;
    const char* expect;
  } cases[] = {
      {"nothing_focused", {}, R"(ok:{"name":null,"bundleId":null})"},
      {"both", {.app_name = " Gedit ", .app_id = "org.gnome.gedit"}, R"(ok:{"name":"Gedit","bundleId":"org.gnome.gedit"})"},
      {"blank_identifier_is_null", {.app_name = "xterm", .app_id = "  "}, R"(ok:{"name":"xterm","bundleId":null})"},
      {"identifier_only", {.app_id = "org.example.App"}, R"(ok:{"name":null,"bundleId":"org.example.App"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestApp app;
    app.fakes.desktop_input.set_focused_window(c.window);
    EXPECT_EQ(app.call("get_frontmost_app", "{}"), c.expect);
  }
}

// Asking for the permission answers the state as it is, just like checking it; a false does not
// become true through the request.
TEST(KeyboardCommands, AccessibilityCommandsAnswerWhetherKeyEventsCanBePosted) {
  for (const bool allowed : {false, true}) {
    SCOPED_TRACE(allowed);
    TestApp app;
    app.permissions.set_input_events(allowed);
    const std::string expect = allowed ? "ok:true" : "ok:false";
    EXPECT_EQ(app.call("check_accessibility_permission", "{}"), expect);
    EXPECT_EQ(app.call("request_accessibility_permission", "{}"), expect);
  }
}

// The snapshot with a fake whose accessibility bus answers (or not) and whose focused application copies
// `copies` when it receives Control+C.
struct SnapshotCase {
  const char* name;
  const char* args;
  std::optional<FocusedText> field;      // none: the application exposes nothing
  std::optional<SavedClipboard> copies;  // what Control+C puts on the clipboard; none: nothing selected
  const char* expect;
  // Key events expected in this order; empty means that the copy road must not be taken.
  Events events;
};

// An exposed field without a selection, such as one with just a caret, is a final answer and gives
// null; only an application that exposes nothing leads to Control+C. If that copies nothing, the
// clipboard still holds the user's own text, which must not be passed off as the selection. The
// clipboard text in the reply is likewise the user's, not the copied one.
TEST(ContextSnapshot, ReadsTheSelectionWithoutTouchingTheClipboardWhenItCan) {
  // Two kinds, because putting back the text alone would lose the HTML, and the comparison at the
  // end would show it.
  const SavedClipboard users = {{ClipboardFormat::Text, "on the clipboard"}, {ClipboardFormat::Html, "<i>x</i>"}};
  const SnapshotCase cases[] = {
      {"flags_false_give_nulls", R"({"includeClipboard":false,"includeSelection":false})",
       FocusedText{.selection = "picked"}, std::nullopt,
       R"(ok:{"frontmostApp":{"name":"Gedit","bundleId":"org.gnome.gedit"},"clipboardText":null,"selectionText":null})",
       {}},
      {"selection_from_the_accessibility_bus", kBothFlags, FocusedText{.selection = "picked"}, std::nullopt,
       R"(ok:{"frontmostApp":{"name":"Gedit","bundleId":"org.gnome.gedit"},"clipboardText":"on the clipboard","selectionText":"picked"})",
       {}},
      {"nothing_selected_is_null", kBothFlags, FocusedText{.caret_offset = 3}, std::nullopt,
       R"(ok:{"frontmostApp":{"name":"Gedit","bundleId":"org.gnome.gedit"},"clipboardText":"on the clipboard","selectionText":null})",
       {}},
      {"blank_selection_is_null", R"({"includeClipboard":false,"includeSelection":true})",
       FocusedText{.selection = " \n"}, std::nullopt,
       R"(ok:{"frontmostApp":{"name":"Gedit","bundleId":"org.gnome.gedit"},"clipboardText":null,"selectionText":null})",
       {}},
      {"copy_road_when_the_application_exposes_nothing", kBothFlags, std::nullopt,
       SavedClipboard{{ClipboardFormat::Text, "copied selection"}},
       R"(ok:{"frontmostApp":{"name":"Gedit","bundleId":"org.gnome.gedit"},"clipboardText":"on the clipboard","selectionText":"copied selection"})",
       {"down Control", "down C", "up C", "up Control"}},
      {"copy_road_with_nothing_selected_is_null_not_the_old_clipboard", kBothFlags, std::nullopt, std::nullopt,
       R"(ok:{"frontmostApp":{"name":"Gedit","bundleId":"org.gnome.gedit"},"clipboardText":"on the clipboard","selectionText":null})",
       {"down Control", "down C", "up C", "up Control"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestApp app;
    app.steady.set_auto_advance(true);
    // The copy road needs this permission; without it the snapshot would end in an error before
    // any key is sent.
    app.permissions.set_input_events(true);
    auto& input = app.fakes.desktop_input;
    input.set_focused_window({.app_name = "Gedit", .app_id = "org.gnome.gedit"});
    input.set_focused_text(c.field);
    input.copy_from_other_app(users);
    // Plays the focused application: the clipboard changes while the chord is still under way, at
    // the release of C. Without a value in `copies` the clipboard stays as it was.
    input.on_key([&input, copies = c.copies](const std::string& event) {
      if (event == "up C" && copies) input.copy_from_other_app(*copies);
    });
    const auto start = app.steady.now();
    EXPECT_EQ(app.call("get_context_snapshot", c.args), c.expect);
    EXPECT_EQ(input.key_events(), c.events);
    EXPECT_EQ(input.clipboard(), users) << "the user's clipboard, every kind, is what stays";
    // The copy road takes the same 80 ms on the manual clock in both of its rows, whether or not
    // anything was copied.
    if (!c.events.empty()) {
      EXPECT_EQ(app.steady.now() - start, std::chrono::milliseconds(80));
    }
  }
}

// Each case takes away one thing the copy road needs and leaves the other. Both must be refused
// before the first key event, so that no Control+C reaches the application.
TEST(ContextSnapshot, CopyRoadFailures) {
  const struct {
    const char* name;
    bool input_events;
    bool display;
    const char* expect;
  } cases[] = {
      {"no_clipboard", true, false, "err:Clipboard error: No display"},
      {"key_events_refused",
       false,
       true,
       "err:Selection capture requires accessibility permission: synthetic key events cannot be posted"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestApp app;
    app.permissions.set_input_events(c.input_events);
    app.fakes.desktop_input.set_display(c.display);
    EXPECT_EQ(app.call("get_context_snapshot", kBothFlags), c.expect);
    EXPECT_TRUE(app.fakes.desktop_input.key_events().empty());
  }
}

// A missing flag is an error naming the key, not a silent false.
TEST(ContextSnapshot, BothFlagsAreRequired) {
  TestApp app;
  EXPECT_EQ(app.call("get_context_snapshot", R"({"includeClipboard":true})"),
            "err:invalid args `includeSelection` for command `get_context_snapshot`: command get_context_snapshot "
            "missing required key includeSelection");
}

// Each refusal of the keyboard features is a kind the caller can act on, and the command answers its text.
TEST(KeyboardFailures, EachRefusalIsAKindTheCallerCanActOn) {
  using Kind = KeyboardFailureKind;
  using Failure = std::optional<KeyboardFailure>;
  // Generic because the features return different success types; all are reduced to their failure,
  // or to none on success.
  const auto failure_of = [](const auto& done) { return done ? Failure() : Failure(done.error()); };
  const auto no_key_events = [](TestApp& app) { app.permissions.set_input_events(false); };
  // The field is captured by value, as the returned function outlives this parameter. Key events
  // are allowed too, so that a missing permission cannot be the reason for the failure.
  const auto focused = [](std::optional<FocusedText> field) {
    return [field](TestApp& app) {
      app.permissions.set_input_events(true);
      app.fakes.desktop_input.set_focused_text(field);
    };
  };
  const auto ask = [&](TestApp& app) { return failure_of(ask_mode_transform(app.handle)); };
  // The returned function keeps a reference to `failure_of`, which lives until the end of the
  // test, and a copy of the pointer to a string literal.
  const auto recording_hotkey = [&](const char* text) {
    return [&failure_of, text](TestApp& app) {
      return failure_of(update_recording_hotkey(app.handle.platform, text));
    };
  };
  // The ask mode rows also fix an order of checks: with nothing selected the answer is
  // NothingSelected although no key is configured, and only with a selection does the missing key
  // come to light. So the user's selection is looked at before the configuration.
  const struct {
    const char* name;
    std::function<void(TestApp&)> setup;
    // The C++ call behind the command, which gives the failure with its kind; the command's reply
    // carries the text alone.
    std::function<Failure(TestApp&)> room;
    const char* command;
    const char* args;
    Kind kind;
    // Just the beginning is fixed here; the full text is compared between the function and the
    // command.
    const char* text_start;
  } cases[] = {
      {"paste_without_key_events", no_key_events,
       [&](TestApp& app) { return failure_of(paste_transcription(app.handle, "x")); }, "paste_transcription",
       R"({"text":"x"})", Kind::PermissionMissing, "Accessibility permission is missing."},
      {"no_display", [](TestApp& app) { app.fakes.desktop_input.set_display(false); },
       [&](TestApp& app) { return failure_of(read_clipboard_text(app.fakes.desktop_input)); }, "get_clipboard_text",
       "{}", Kind::NoClipboard, "Clipboard error: "},
      {"an_empty_clipboard", [](TestApp& app) { app.fakes.desktop_input.copy_from_other_app({}); },
       [&](TestApp& app) { return failure_of(read_clipboard_text(app.fakes.desktop_input)); }, "get_clipboard_text",
       "{}", Kind::Desktop, "Failed to get clipboard: "},
      {"nothing_selected", focused(FocusedText{.caret_offset = 3}), ask, "ask_mode_transform", R"({"instruction":"x"})",
       Kind::NothingSelected, "No text selected."},
      {"copy_road_refused", no_key_events, ask, "ask_mode_transform", R"({"instruction":"x"})",
       Kind::PermissionMissing, "Failed to capture selection: Selection capture requires accessibility permission"},
      {"a_selection", focused(FocusedText{.selection = "picked"}), ask, "ask_mode_transform",
       R"({"instruction":"x"})", Kind::NotConfigured, "GEMINI_API_KEY not configured"},
      {"no_processor", [](TestApp&) {},
       [&](TestApp& app) { return failure_of(format_keyboard_text(app.handle, {.text = "hi"})); },
       "format_keyboard_text", R"({"text":"hi"})", Kind::NotConfigured, "AI processor not available"},
      {"hotkey_of_another_kind", [](TestApp&) { current_ptt_hotkey().set("Alt+D"); }, recording_hotkey("alt+d"),
       "update_recording_hotkey", R"({"newHotkey":"alt+d"})", Kind::HotkeyConflict, "Hotkey 'alt+d' conflicts"},
      {"hotkey_text_unreadable", [](TestApp&) {}, recording_hotkey("Alt+"), "update_recording_hotkey",
       R"({"newHotkey":"Alt+"})", Kind::InvalidHotkey, "Invalid hotkey format 'Alt+': "},
      {"hotkey_held_elsewhere", [](TestApp& app) { app.fakes.global_shortcuts.taken = {"Alt+T"}; },
       recording_hotkey("Alt+T"), "update_recording_hotkey", R"({"newHotkey":"Alt+T"})", Kind::HotkeyRefused,
       "Failed to register hotkey 'Alt+T': "},
      {"cut_off_out_of_range", [](TestApp&) {},
       [&](TestApp& app) {
         // The largest 64-bit number, the same one the command receives as 9223372036854775807: so
         // many days back give no cut-off that can be represented, and this must be reported as
         // bad input rather than wrap around.
         return failure_of(clear_old_dictations(*app.handle.state, std::numeric_limits<std::int64_t>::max()));
       },
       "clear_old_dictations", R"({"days":9223372036854775807})", Kind::InvalidInput,
       "Failed to clear old dictations: the cut-off of"},
      {"history_table_gone",
       [](TestApp& app) {
         auto conn = app.handle.state->db()->acquire();
         ASSERT_TRUE(conn);
         // Removes the table behind the store's back, so that the next statement that needs it
         // fails in the database itself.
         ASSERT_TRUE((*conn)->execute_script("DROP TABLE dictations;"));
       },
       [&](TestApp& app) { return failure_of(list_dictations(*app.handle.state, {})); }, "list_dictations", "{}",
       Kind::Store, "Database error: "},  // the owner-scope claim, which adopts legacy dictations, fails first
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new application does not reset the tables: the Alt+D that one row gives to push-to-talk
    // would still be there for the rows after it.
    testing::clear_hotkey_tables();
    TestApp app;
    c.setup(app);
    // The function runs before the command on the same application, so a refusal must leave the
    // state such that the second attempt fails in the same way.
    const Failure failure = c.room(app);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind(), c.kind);
    EXPECT_TRUE(failure->text().starts_with(c.text_start)) << failure->text();
    EXPECT_EQ(app.call(c.command, c.args), "err:" + failure->text());
  }
  // These tests have no fixture to tidy up after them, so hotkeys left by the rows would otherwise
  // reach later tests in the same process.
  testing::clear_hotkey_tables();
}

}  // namespace
}  // namespace orlix::keyboard
