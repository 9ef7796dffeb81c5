/*
 * Runs parse_accelerator over tables of shortcut texts, first ones it must accept and then ones it
 * must refuse. An accepted text is checked in four forms: the modifier bits, the key name, the GTK
 * text and the text shown to the user. A refused one must give a Validation error whose message
 * quotes the input as typed and names the first problem.
 */
#include "platform/accelerator.h"

#include <gtest/gtest.h>

namespace orlix::platform {
namespace {

struct ParseCase {
  const char* text;
  // Modifier flags joined with |, so the order in which they were written is lost; 0 means a bare
  // key.
  std::uint8_t modifiers;
  const char* key;
  const char* gtk;
  const char* display;
};

TEST(AcceleratorTest, ParsesTheShortcutsAndMenuAccelerators) {
  // Spellings are normalised: "Ctrl+Shift+KeyQ" gives key "q", GTK text "<Control><Shift>q" and
  // display "Ctrl+Shift+Q". CommandOrControl means Control here, while plain Command means Super.
  // The comma has a key name for GTK but is displayed as the character itself.
  const ParseCase cases[] = {
      // The global shortcuts.
      {"CommandOrControl+Shift+E", kControl | kShift, "e", "<Control><Shift>e", "Ctrl+Shift+E"},
      {"CommandOrControl+Shift+P", kControl | kShift, "p", "<Control><Shift>p", "Ctrl+Shift+P"},
      {"CommandOrControl+Shift+S", kControl | kShift, "s", "<Control><Shift>s", "Ctrl+Shift+S"},
      {"Escape", 0, "Escape", "Escape", "Escape"},
      {"CommandOrControl+Shift+A", kControl | kShift, "a", "<Control><Shift>a", "Ctrl+Shift+A"},
      // The menu accelerators.
      {"CommandOrControl+K", kControl, "k", "<Control>k", "Ctrl+K"},
      {"CommandOrControl+,", kControl, "comma", "<Control>comma", "Ctrl+,"},
      {"CommandOrControl+N", kControl, "n", "<Control>n", "Ctrl+N"},
      {"CommandOrControl+T", kControl, "t", "<Control>t", "Ctrl+T"},
      // Other spellings a user may save.
      {"cmdorctrl+alt+space", kControl | kAlt, "space", "<Control><Alt>space", "Ctrl+Alt+space"},
      {"Super+F12", kSuper, "F12", "<Super>F12", "Super+F12"},
      {"Command+Digit5", kSuper, "5", "<Super>5", "Super+5"},
      {"Ctrl+Shift+KeyQ", kControl | kShift, "q", "<Control><Shift>q", "Ctrl+Shift+Q"},
      {"Option+ArrowUp", kAlt, "Up", "<Alt>Up", "Alt+Up"},
      {"esc", 0, "Escape", "Escape", "Escape"},
      // White space around the separators, as saved settings may carry.
      {" Ctrl + Shift +E ", kControl | kShift, "e", "<Control><Shift>e", "Ctrl+Shift+E"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto parsed = parse_accelerator(c.text);
    // Stops the test before a failed result is dereferenced.
    ASSERT_TRUE(parsed) << parsed.error().to_string();
    EXPECT_EQ(parsed->modifiers, c.modifiers);
    EXPECT_EQ(parsed->key, c.key);
    EXPECT_EQ(parsed->gtk_text(), c.gtk);
    EXPECT_EQ(parsed->display_text(), c.display);
  }
}

TEST(AcceleratorTest, RefusesMalformedTexts) {
  struct Case {
    const char* text;
    const char* message;
  };
  // Repeats are found by meaning, not spelling: Ctrl and Control set the same modifier, and the
  // message quotes the second. An unknown word such as "Hyper" is reported as a key even where a
  // modifier would stand. F0 and F25 lie just outside the accepted function keys, and a blank
  // between separators counts as an empty part.
  const Case cases[] = {
      {"", "Invalid accelerator \"\": empty part"},
      {"Shift+", "Invalid accelerator \"Shift+\": empty part"},
      {"Ctrl+Shift", "Invalid accelerator \"Ctrl+Shift\": no key"},
      {"Hyper+E", "Invalid accelerator \"Hyper+E\": unknown key \"Hyper\""},
      {"Ctrl+E+F", "Invalid accelerator \"Ctrl+E+F\": more than one key"},
      {"E+Ctrl", "Invalid accelerator \"E+Ctrl\": modifier after the key"},
      {"Ctrl+Control+E", "Invalid accelerator \"Ctrl+Control+E\": repeated modifier \"Control\""},
      {"F0", "Invalid accelerator \"F0\": unknown key \"F0\""},
      {"F25", "Invalid accelerator \"F25\": unknown key \"F25\""},
      {"Ctrl+ +E", "Invalid accelerator \"Ctrl+ +E\": empty part"},
      // A lone key is taken as it is.
      {" Escape", "Invalid accelerator \" Escape\": unknown key \" Escape\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto parsed = parse_accelerator(c.text);
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error().kind(), error::ErrorKind::Validation);
    EXPECT_EQ(parsed.error().message(), c.message);
  }
}

}  // namespace
}  // namespace orlix::platform
