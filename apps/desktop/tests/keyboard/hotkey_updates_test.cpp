/*
 * Drives the replacement of recording, push-to-talk and language hotkeys against a fake shortcut
 * service. Updates are judged by their reply text, the process-wide tables, the service's
 * registrations and request log, and the captured log lines. Most tests put an old hotkey in
 * place, ask for a new one and, where that is refused, check that the old one still stands.
 * Triggering a shortcut on the fake runs its registered handler, whose events land in the
 * application's recorder. The tables outlive a single application, so tests that build a fresh one
 * per case empty the tables first.
 */
#include "keyboard/hotkey_updates.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/testing/log_capture.h"
#include "keyboard/hotkey_conflict.h"
#include "keyboard/hotkey_handlers.h"
#include "keyboard/hotkey_test.h"

namespace orlix::keyboard {
namespace {

using app::testing::LogCapture;
using platform::ShortcutState;
using Lines = std::vector<std::string>;

using HotkeyUpdates = testing::HotkeyTest;

// Folds success and failure into one string, so that a table row can hold either and a mismatch
// prints the actual error instead of a bare false.
std::string text_of(const Done& done) { return done ? "ok" : done.error().text(); }

// Only the spelling is tidied, no key name is resolved: "Cmd" becomes "cmd", not another name of
// the key. In "+Alt+" the parts around the plus signs are "", "Alt" and "", and only "alt" is
// left. An empty text gives an empty text, not an error.
TEST(HotkeyText, NormalisedFormIsTrimmedLowerCasedAndWithoutEmptyParts) {
  const struct {
    const char* text;
    const char* normalised;
  } cases[] = {
      {" CommandOrControl + Shift +E", "commandorcontrol+shift+e"},
      {"Cmd++E", "cmd+e"},
      {"", ""},
      {"Escape", "escape"},
      {"+Alt+", "alt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(normalize_hotkey(c.text), c.normalised);
  }
}

// The tables are filled directly, as the check takes just a text and the asking kind and needs no
// registration. Owners of the asking kind are passed over: "alt+1" is free for Language although
// fr holds it, but taken for Recording. Letter case does not count, while blanks and other names
// for the same key do.
TEST_F(HotkeyUpdates, ConflictCheckNamesTheFirstOwnerOfAnotherKind) {
  current_hotkey().set("CommandOrControl+Shift+E");
  current_ptt_hotkey().set("CommandOrControl+Shift+D");
  language_hotkeys().set({{"de", "Alt+2"}, {"fr", "Alt+1"}});
  const struct {
    const char* hotkey;
    HotkeyKind caller;
    // No value means the hotkey is free for this caller; otherwise this is the name that the
    // update errors put before the word "hotkey".
    std::optional<std::string> owner;
  } cases[] = {
      {"commandorcontrol+shift+e", HotkeyKind::PushToTalk, "Recording"},
      {"commandorcontrol+shift+e", HotkeyKind::Recording, std::nullopt},
      {"COMMANDORCONTROL+SHIFT+D", HotkeyKind::Recording, "Push-to-Talk"},
      {"CommandOrControl+Shift+D", HotkeyKind::PushToTalk, std::nullopt},
      {"alt+1", HotkeyKind::Recording, "Language (fr)"},
      {"alt+1", HotkeyKind::Language, std::nullopt},
      // Texts, not keys, are compared.
      {"CommandOrControl + Shift + E", HotkeyKind::PushToTalk, std::nullopt},
      {"Ctrl+Shift+E", HotkeyKind::PushToTalk, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hotkey);
    EXPECT_EQ(check_hotkey_conflict(c.hotkey, c.caller), c.owner);
  }
}

TEST_F(HotkeyUpdates, RecordingHotkeyReplacesTheOldOneAndShowsItInTheMenu) {
  // Gives the update an old hotkey to release, known both to the service and to the table.
  register_startup_recording_hotkey();
  {
    // The inner scope ends this capture, so the one below holds just the line written by the
    // trigger.
    LogCapture logs;
    EXPECT_EQ(text_of(update_recording_hotkey(platform(), "Alt+R")), "ok");
    EXPECT_EQ(logs.messages(), (Lines{"Unregistered old hotkey: CommandOrControl+Shift+E",
                                      "Registered new recording hotkey: Alt+R"}));
  }
  EXPECT_EQ(current_hotkey().get(), "Alt+R");
  EXPECT_FALSE(service().is_registered("CommandOrControl+Shift+E"));
  // The menu is told once, with the new text; releasing the old hotkey does not blank it in
  // between.
  EXPECT_EQ(app.fakes.indicators.calls(), Lines{"accelerator:Alt+R"});
  LogCapture logs;
  // Press and release both reach the handler, but one event is expected: recording toggles on the
  // press and the release is silent.
  ASSERT_TRUE(service().trigger("Alt+R", ShortcutState::Pressed));
  ASSERT_TRUE(service().trigger("Alt+R", ShortcutState::Released));
  EXPECT_EQ(take_event_names(), Lines{"global-shortcut-recording"});
  EXPECT_EQ(logs.messages(), Lines{"Global shortcut: Toggle recording (Alt+R)"});
}

// To the service both texts mean the same keys, so registering the new one while the old is still
// held would be answered with "already registered". The texts differ even in lower case, so the
// update does not take the shortcut for an unchanged hotkey either.
TEST_F(HotkeyUpdates, RecordingHotkeyWithTheSameKeysSpeltAnotherWayIsReleasedBeforeItIsTaken) {
  register_startup_recording_hotkey();
  EXPECT_EQ(text_of(update_recording_hotkey(platform(), "Control+Shift+E")), "ok");
  EXPECT_EQ(current_hotkey().get(), "Control+Shift+E");
  EXPECT_TRUE(service().is_registered("Control+Shift+E"));
}

TEST_F(HotkeyUpdates, RecordingHotkeyInOtherLetterCaseIsUnchanged) {
  register_startup_recording_hotkey();
  // Counted after the start-up registration, so any further request can only come from the update.
  const auto requests = service().log().size();
  LogCapture logs;
  EXPECT_EQ(text_of(update_recording_hotkey(platform(), "commandorcontrol+shift+e")), "ok");
  EXPECT_EQ(service().log().size(), requests) << "nothing released or registered";
  // The table keeps the spelling that was registered, while the log line below quotes the spelling
  // that was asked for.
  EXPECT_EQ(current_hotkey().get(), "CommandOrControl+Shift+E");
  EXPECT_EQ(logs.messages(), Lines{"Recording hotkey unchanged (still 'commandorcontrol+shift+e')"});
  EXPECT_EQ(logs.lines().at(0).level, log::Level::Debug);
}

// Every failed update leaves the old recording hotkey registered, its handler working and the table naming it.
TEST_F(HotkeyUpdates, AFailedRecordingUpdateKeepsTheOldHotkey) {
  // The rows fail at different stages: against the tables, in reading the text, and at the
  // service. The last one passes the table check, because "control+shift+d" and
  // "commandorcontrol+shift+d" differ as texts, and is caught by the service, to which they are
  // the same keys.
  const struct {
    const char* name;
    const char* hotkey;
    const char* error;
  } cases[] = {
      {"conflict", "commandorcontrol+shift+d", "Hotkey 'commandorcontrol+shift+d' conflicts with Push-to-Talk hotkey"},
      {"bad_text", "Shift+E+Command",
       "Invalid hotkey format 'Shift+E+Command': Invalid accelerator \"Shift+E+Command\": modifier after the key"},
      {"refused", "Alt+T", "Failed to register hotkey 'Alt+T': the key is held by another application"},
      {"same_keys_as_push_to_talk", "Control+Shift+D",
       "Failed to register hotkey 'Control+Shift+D': already registered: Control+Shift+D"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this the second row would find "Alt+R" still in the table, treat its own set-up as
    // unchanged and never register it with the fresh service.
    testing::clear_hotkey_tables();
    orlix::testing::TestApp fresh;
    auto& service = fresh.fakes.global_shortcuts;
    // Texts listed here are refused by the fake as held by another application.
    service.taken = {"Alt+T"};
    ASSERT_EQ(text_of(update_recording_hotkey(fresh.handle.platform, "Alt+R")), "ok");
    ASSERT_EQ(text_of(update_push_to_talk_hotkey(fresh.handle.platform, "CommandOrControl+Shift+D", true)), "ok");
    // Drops the menu call made by the set-up, so that the emptiness check below speaks of the
    // failed update alone.
    fresh.fakes.indicators.clear();

    EXPECT_EQ(text_of(update_recording_hotkey(fresh.handle.platform, c.hotkey)), c.error);
    EXPECT_EQ(current_hotkey().get(), "Alt+R");
    EXPECT_TRUE(service.trigger("Alt+R", ShortcutState::Pressed));
    EXPECT_TRUE(fresh.fakes.indicators.calls().empty());
  }
}

// The old hotkey is released before the new one is tried, so a refusal leaves the user with no
// recording hotkey until the old one is registered again.
TEST_F(HotkeyUpdates, ARefusedRecordingHotkeyRegistersTheOldOneAgain) {
  register_startup_recording_hotkey();
  service().taken = {"Alt+T"};
  const auto before = service().log().size();
  EXPECT_FALSE(update_recording_hotkey(platform(), "Alt+T"));
  // Copied once, since both iterators of the slice must come from the same vector.
  const auto log = service().log();
  EXPECT_EQ(Lines(log.begin() + static_cast<std::ptrdiff_t>(before), log.end()),
            (Lines{"unregister CommandOrControl+Shift+E", "register Alt+T", "register CommandOrControl+Shift+E"}));
  // The start-up registration had a handler that does nothing, so the event seen here shows that
  // the restored hotkey carries the real recording handler.
  ASSERT_TRUE(service().trigger("CommandOrControl+Shift+E", ShortcutState::Pressed));
  EXPECT_EQ(take_event_names(), Lines{"global-shortcut-recording"});
}

// Each edge of the key emits two events, the dictation one before the ptt one, so one press and
// release give four names.
TEST_F(HotkeyUpdates, PushToTalkHoldGivesStartThenStopPairs) {
  LogCapture logs;
  ASSERT_EQ(text_of(update_push_to_talk_hotkey(platform(), "CommandOrControl+Shift+D", true)), "ok");
  EXPECT_EQ(current_ptt_hotkey().get(), "CommandOrControl+Shift+D");
  ASSERT_TRUE(service().trigger("CommandOrControl+Shift+D", ShortcutState::Pressed));
  ASSERT_TRUE(service().trigger("CommandOrControl+Shift+D", ShortcutState::Released));
  EXPECT_EQ(take_event_names(), (Lines{"global-shortcut-dictation-start", "global-ptt-start",
                                       "global-shortcut-dictation-stop", "global-ptt-stop"}));
  // The name alone carries the meaning here, unlike the language event, whose payload is the
  // language. Taking the names above moved an index and removed nothing, so all four events are
  // still visited.
  for (const auto& event : app.events.events()) EXPECT_TRUE(event.payload.is_null()) << event.name;
  EXPECT_EQ(logs.messages(), (Lines{"Registered dictation push-to-talk hotkey: CommandOrControl+Shift+D",
                                    "Global shortcut: PTT start (CommandOrControl+Shift+D)",
                                    "Global shortcut: PTT stop (CommandOrControl+Shift+D)"}));
}

// With the flag false the text is not even read: neither "not a hotkey" nor "" gives a format
// error. The first half has nothing to release, the second has Alt+D.
TEST_F(HotkeyUpdates, DisablingPushToTalkReleasesItAndIgnoresTheText) {
  {
    LogCapture logs;
    EXPECT_EQ(text_of(update_push_to_talk_hotkey(platform(), "not a hotkey", false)), "ok");
    EXPECT_TRUE(service().log().empty()) << "nothing was registered, nothing to release";
    EXPECT_EQ(logs.messages(), Lines{"Dictation push-to-talk hotkey disabled"});
  }
  ASSERT_TRUE(update_push_to_talk_hotkey(platform(), "Alt+D", true));
  // Started after Alt+D was registered, so that its registration line is not among those compared.
  LogCapture logs;
  EXPECT_EQ(text_of(update_push_to_talk_hotkey(platform(), "", false)), "ok");
  EXPECT_FALSE(service().is_registered("Alt+D"));
  EXPECT_EQ(current_ptt_hotkey().get(), std::nullopt);
  EXPECT_EQ(logs.messages(), (Lines{"Unregistered PTT hotkey: Alt+D", "Dictation push-to-talk hotkey disabled"}));
}

TEST_F(HotkeyUpdates, AFailedPushToTalkUpdateKeepsTheOldHotkey) {
  // The conflict error quotes the text as asked for, 'alt+1', though the language table holds
  // "Alt+1".
  const struct {
    const char* name;
    const char* hotkey;
    const char* error;
  } cases[] = {
      {"language", "alt+1", "Hotkey 'alt+1' conflicts with Language (fr) hotkey"},
      {"bad_text", "Alt+", "Invalid hotkey format 'Alt+': Invalid accelerator \"Alt+\": empty part"},
      {"refused", "Alt+T", "Failed to register PTT hotkey 'Alt+T': the key is held by another application"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::clear_hotkey_tables();
    orlix::testing::TestApp fresh;
    auto& service = fresh.fakes.global_shortcuts;
    service.taken = {"Alt+T"};
    // This entry is what the first row collides with.
    ASSERT_TRUE(update_language_hotkeys(fresh.handle.platform, {{"fr", "Alt+1"}}));
    ASSERT_TRUE(update_push_to_talk_hotkey(fresh.handle.platform, "Alt+D", true));

    EXPECT_EQ(text_of(update_push_to_talk_hotkey(fresh.handle.platform, c.hotkey, true)), c.error);
    EXPECT_EQ(current_ptt_hotkey().get(), "Alt+D");
    EXPECT_TRUE(service.is_registered("Alt+D"));
  }
}

// In each row the entry for de is good by itself and comes first, so an update that registered
// entries while checking them would show up in the request count. Duplicates are found without
// regard to letter case, and the error quotes the later text.
TEST_F(HotkeyUpdates, LanguageHotkeysAreCheckedAsAWholeBeforeAnythingIsReleased) {
  register_startup_recording_hotkey();
  ASSERT_TRUE(update_language_hotkeys(platform(), {{"it", "Alt+9"}}));
  const struct {
    const char* name;
    json::TextMap hotkeys;
    const char* error;
  } cases[] = {
      {"duplicate", {{"de", "Alt+1"}, {"fr", "alt+1"}}, "Language hotkey 'alt+1' is assigned to both de and fr"},
      {"recording", {{"de", "Alt+1"}, {"en", "commandorcontrol+shift+e"}},
       "Language hotkey 'commandorcontrol+shift+e' for en conflicts with Recording hotkey"},
      {"bad_text", {{"de", "Alt+1"}, {"fr", "Alt+Shift"}},
       "Invalid hotkey format 'Alt+Shift': Invalid accelerator \"Alt+Shift\": no key"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows share one application, because a failed check leaves nothing behind; the count is
    // taken anew for each.
    const auto requests = service().log().size();
    EXPECT_EQ(text_of(update_language_hotkeys(platform(), c.hotkeys)), c.error);
    EXPECT_EQ(service().log().size(), requests) << "nothing released or registered";
    EXPECT_EQ(language_hotkeys().get(), (json::TextMap{{"it", "Alt+9"}}));
  }
}

// The refusal comes halfway: Alt+1 is already registered for de when fr is turned down. Going back
// therefore means releasing de as well as registering Alt+9 for it again.
TEST_F(HotkeyUpdates, ARefusedLanguageHotkeyBringsTheOldMapBack) {
  ASSERT_TRUE(update_language_hotkeys(platform(), {{"it", "Alt+9"}}));
  // Different texts for the same keys pass the check; the service refuses the second registration.
  EXPECT_EQ(text_of(update_language_hotkeys(platform(), {{"de", "Alt+1"}, {"fr", "Alt + 1"}})),
            "Failed to register language hotkey 'Alt + 1': already registered: Alt + 1");
  EXPECT_EQ(language_hotkeys().get(), (json::TextMap{{"it", "Alt+9"}}));
  EXPECT_FALSE(service().is_registered("Alt+1"));
  ASSERT_TRUE(service().trigger("Alt+9", ShortcutState::Pressed));
  // The payload shows that the restored handler is bound to its own language.
  EXPECT_EQ(app.events.events().back().payload, json::Value("it"));
}

// Events follow the keys as triggered, fr then de, not the order of the map, and the release
// between them adds none.
TEST_F(HotkeyUpdates, LanguageHotkeysEmitTheirLanguageAndAnEmptyMapReleasesThemAll) {
  ASSERT_EQ(text_of(update_language_hotkeys(platform(), {{"de", "Alt+2"}, {"fr", "Alt+1"}})), "ok");
  ASSERT_TRUE(service().trigger("Alt+1", ShortcutState::Pressed));
  ASSERT_TRUE(service().trigger("Alt+1", ShortcutState::Released));
  ASSERT_TRUE(service().trigger("Alt+2", ShortcutState::Pressed));
  EXPECT_EQ(app.events.events(),
            (std::vector<platform::testing::RecordedEvent>{{"global-shortcut-language", json::Value("fr")},
                                                           {"global-shortcut-language", json::Value("de")}}));

  // An empty map is a valid request and the way to turn language hotkeys off.
  ASSERT_EQ(text_of(update_language_hotkeys(platform(), {})), "ok");
  EXPECT_TRUE(language_hotkeys().get().empty());
  EXPECT_FALSE(service().is_registered("Alt+1"));
  EXPECT_FALSE(service().is_registered("Alt+2"));
}

// The handlers are called directly, without the service. The press for recording makes one
// attempt, the press for push-to-talk two, and the release of a language hotkey none, which gives
// 3.
TEST_F(HotkeyUpdates, HandlersIgnoreEventsThatCannotBeDelivered) {
  app.events.set_failing(true);
  recording_handler("Alt+R", app.events)(ShortcutState::Pressed);
  push_to_talk_handler("Alt+D", app.events)(ShortcutState::Pressed);
  language_handler("de", app.events)(ShortcutState::Released);
  EXPECT_EQ(app.events.attempts(), 3u) << "a refused first event does not stop the second";
}

// The rows run in order on one application and build on each other: the current hotkey reads null
// until Alt+R is set, and Alt+D conflicts for fr because an earlier row gave it to push-to-talk.
// The blank in ' Escape' survives into the error, so the command layer does not trim.
TEST_F(HotkeyUpdates, CommandsPassTheirArgumentsOnUnchanged) {
  const struct {
    const char* command;
    const char* args;
    std::string reply;  // see expect_reply
  } cases[] = {
      {"get_current_hotkey", "{}", "ok:null"},
      {"update_recording_hotkey", R"({"newHotkey":" Escape"})", "err:Invalid hotkey format ' Escape': "},
      {"update_recording_hotkey", R"({"newHotkey":"Alt+R"})", "ok:null"},
      {"get_current_hotkey", "{}", R"(ok:"Alt+R")"},
      {"update_recording_hotkey", "{}", "err:invalid args `newHotkey` for command `update_recording_hotkey`:"},
      {"update_push_to_talk_hotkey", R"({"newHotkey":"Alt+D"})",
       "err:invalid args `enabled` for command `update_push_to_talk_hotkey`:"},
      {"update_push_to_talk_hotkey", R"({"newHotkey":"Alt+D","enabled":true})", "ok:null"},
      {"update_language_hotkeys", R"({"hotkeys":{"fr":1}})",
       "err:invalid args `hotkeys` for command `update_language_hotkeys`:"},
      {"update_language_hotkeys", R"({"hotkeys":{"fr":"Alt+D"}})",
       "err:Language hotkey 'Alt+D' for fr conflicts with Push-to-Talk hotkey"},
      {"update_language_hotkeys", R"({"hotkeys":{"fr":"Alt+1"}})", "ok:null"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.args);
    testing::expect_reply(app.call(c.command, c.args), c.reply);
  }
  // Only the last row gets this far; the number was rejected while reading the arguments and Alt+D
  // by the conflict check.
  EXPECT_EQ(language_hotkeys().get(), (json::TextMap{{"fr", "Alt+1"}}));
}

}  // namespace
}  // namespace orlix::keyboard
