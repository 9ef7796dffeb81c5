/*
 * Sends the keyboard session commands through a test app and compares their replies with a table.
 * Here the commands have nothing to carry out: they answer a fixed refusal, a fixed status object
 * or null. Their arguments are still parsed first, so malformed input gets an argument error
 * instead of the fixed reply. One app serves the whole table, and at the end its event list must
 * be empty.
 */
#include <string>

#include <gtest/gtest.h>

#include "keyboard/hotkey_test.h"
#include "support/test_app.h"

namespace orlix::keyboard {
namespace {

constexpr const char* kHandoff = "err:Keyboard handoff sessions are iOS-only";
constexpr const char* kPictureInPicture = "err:Keyboard Picture in Picture is iOS-only";
// Unlike keyboard_session_status, which is refused, the Picture in Picture status succeeds, with
// its five flags false.
constexpr const char* kStatus =
    R"(ok:{"supported":false,"preferred":false,"possible":false,"active":false,"live":false})";

// Null or absent arguments and unknown names are accepted, while a sequence of -1, "1" or 1.5 is
// refused: it must not be negative, quoted or fractional. The settings input may be an object or
// an array of six values; five or seven are refused.
TEST(KeyboardSessionCommands, AnswerTheirFixedRepliesAfterReadingTheArguments) {
  const struct {
    const char* command;
    const char* args;
    std::string reply;  // see expect_reply
  } cases[] = {
      {"activate_keyboard_session", "{}", kHandoff},
      {"activate_keyboard_session",
       R"({"requestId":"r-1","sequence":3,"startRecording":true,"userInitiated":false})", kHandoff},
      {"activate_keyboard_session", R"({"requestId":null,"sequence":null})", kHandoff},
      {"activate_keyboard_session", R"({"sequence":-1})",
       "err:invalid args `sequence` for command `activate_keyboard_session`:"},
      {"activate_keyboard_session", R"({"sequence":"1"})",
       "err:invalid args `sequence` for command `activate_keyboard_session`:"},
      {"activate_keyboard_session", R"({"sequence":1.5})",
       "err:invalid args `sequence` for command `activate_keyboard_session`:"},
      {"activate_keyboard_session", R"({"requestId":"r","startRecording":1})",
       "err:invalid args `startRecording` for command `activate_keyboard_session`:"},
      {"keyboard_session_status", "{}", kHandoff},
      {"shutdown_keyboard_session", "{}", kHandoff},
      {"start_keyboard_picture_in_picture", "{}", kPictureInPicture},
      {"stop_keyboard_picture_in_picture", R"({"extra":1})", kPictureInPicture},
      {"keyboard_picture_in_picture_status", "{}", kStatus},
      {"keyboard_picture_in_picture_status", "{}", kStatus},
      {"complete_keyboard_foreground_dictation", "{}", "err:Keyboard foreground dictation is iOS-only"},
      {"consume_keyboard_reactivation_intent", "{}", "ok:null"},
      {"consume_keyboard_reactivation_intent", "{}", "ok:null"},
      // The keyboard extension's settings are read and dropped.
      {"sync_keyboard_settings", R"({"input":{}})", "ok:null"},
      {"sync_keyboard_settings", R"({"input":{"language":"fr","dictationFixGrammar":true,"other":[1]}})", "ok:null"},
      {"sync_keyboard_settings", R"({"input":["fr",true,false,null,"hello","id-1"]})", "ok:null"},
      {"sync_keyboard_settings", R"({"input":["fr",true,false,null,"hello"]})",
       "err:invalid args `input` for command `sync_keyboard_settings`:"},
      {"sync_keyboard_settings", R"({"input":["fr",true,false,null,"hello","id-1",7]})",
       "err:invalid args `input` for command `sync_keyboard_settings`:"},
      {"sync_keyboard_settings", R"({"input":{"language":3}})",
       "err:invalid args `input` for command `sync_keyboard_settings`:"},
      {"sync_keyboard_settings", "{}",
       "err:invalid args `input` for command `sync_keyboard_settings`: command sync_keyboard_settings missing "
       "required key input"},
  };
  // The rows share this app, so a command listed twice also shows that its first call left nothing
  // behind that changes the second reply.
  orlix::testing::TestApp app;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.args);
    testing::expect_reply(app.call(c.command, c.args), c.reply);
  }
  // Checked after the loop, so it covers the events of every row.
  EXPECT_TRUE(app.events.events().empty());
}

}  // namespace
}  // namespace orlix::keyboard
