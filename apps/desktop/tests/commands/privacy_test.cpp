/*
 * Checks the privacy commands end to end: the reply, the settings in memory, the config file on
 * disk, the two generation counters, the cloud relay and the interaction logs. An update first
 * takes the privacy lock for writing, moves the privacy generation if needed, and saves; only
 * after a successful save does it move the capture generation and abort cloud work. The later
 * tests cover the logs that interactions leave behind, and how forgetting a note removes its
 * mentions from them.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "app/testing/log_capture.h"
#include "orlix/core/testing/zone_scope.h"
#include "support/test_app.h"

namespace orlix::commands {
namespace {

using orlix::testing::TestApp;

// The full reply of a fresh app. Tests compare against it both for the starting state and to show
// that a refused or failed update changed no setting.
const std::string kDefaults =
    R"(ok:{"redactMode":false,"disableMemory":false,"confirmApiCalls":false,"offlineOnly":false,"logRetentionDays":30})";

// Loads the counter anew at each call, so a value read after a command reflects that command.
std::uint64_t privacy_generation(TestApp& app) { return app.handle.state->capture().privacy_generation()->load(); }
std::uint64_t capture_generation(TestApp& app) { return app.handle.state->capture().capture_generation(); }

// The steps share one app and build on each other, so their order matters: settings, counters and
// the running session carry over from row to row. Turning on offlineOnly or confirmApiCalls moves
// both generations, redactMode moves the privacy one alone, and turning offlineOnly off moves
// neither.
TEST(PrivacyCommands, UpdatesMoveTheGenerationsTheyShould) {
  TestApp app;
  EXPECT_EQ(app.call("get_privacy_config", "{}"), kDefaults);
  const struct {
    const char* name;
    const char* input;
    bool cloud_session_running;
    std::string reply;
    std::uint64_t privacy_generation;  // after the call, from 0 at the start
    std::uint64_t capture_generation;
    // A running total: the second step aborts one session, the next three leave theirs running,
    // and the last brings the total to 2.
    int sessions_aborted;  // in all
    bool revocation_logged;
  } steps[] = {
      {"empty_object_saves_and_moves_nothing", "{}", false, kDefaults, 0, 0, 0, false},
      {"offline_on_aborts_the_cloud_session", R"({"offlineOnly":true})", true,
       R"(ok:{"redactMode":false,"disableMemory":false,"confirmApiCalls":false,"offlineOnly":true,"logRetentionDays":30})",
       1, 1, 1, true},
      {"offline_off_again_moves_nothing", R"({"offlineOnly":false})", true,
       R"(ok:{"redactMode":false,"disableMemory":false,"confirmApiCalls":false,"offlineOnly":false,"logRetentionDays":30})",
       1, 1, 1, false},
      {"redact_on_moves_only_the_privacy_generation", R"({"redactMode":true,"offlineOnly":null})", true,
       R"(ok:{"redactMode":true,"disableMemory":false,"confirmApiCalls":false,"offlineOnly":false,"logRetentionDays":30})",
       2, 1, 1, false},
      {"retention_alone_moves_nothing", R"({"logRetentionDays":0,"unknownKey":5})", true,
       R"(ok:{"redactMode":true,"disableMemory":false,"confirmApiCalls":false,"offlineOnly":false,"logRetentionDays":0})",
       2, 1, 1, false},
      {"confirm_calls_on_is_a_revocation_too", R"({"confirmApiCalls":true,"disableMemory":true})", true,
       R"(ok:{"redactMode":true,"disableMemory":true,"confirmApiCalls":true,"offlineOnly":false,"logRetentionDays":0})",
       3, 2, 2, true},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    if (step.cloud_session_running) app.cloud_live->start_session();
    // Created anew for each step, so the revocation message from the second step can't satisfy or
    // spoil the check in a later one.
    app::testing::LogCapture log("orlix_desktop::commands::privacy");
    EXPECT_EQ(app.call("update_privacy_config", std::string(R"({"input":)") + step.input + "}"), step.reply);
    EXPECT_EQ(privacy_generation(app), step.privacy_generation);
    EXPECT_EQ(capture_generation(app), step.capture_generation);
    EXPECT_EQ(app.cloud_live->sessions_aborted(), step.sessions_aborted);
    EXPECT_EQ(log.has("Active cloud transcription stopped after external processing was revoked"),
              step.revocation_logged);
    EXPECT_EQ(app.call("get_privacy_config", "{}"), step.reply) << "the reply is what is kept";
    // Reads the file back from disk, as the replies alone would not show that memory and the saved
    // config agree.
    auto saved = agent::AgentConfig::load_from(app.layout().agent_config_file);
    ASSERT_TRUE(saved) << "every update saves";
    EXPECT_EQ(*saved, app.handle.state->agent().config_copy());
  }
  // Relies on the state left by the loop: logRetentionDays became 0 in the fifth step and the
  // sixth did not send it.
  EXPECT_EQ(app.call("cleanup_logs", "{}"), R"(ok:{"deletedCount":0,"bytesFreed":0,"errors":[]})")
      << "retention 0 cleans nothing";
}

TEST(PrivacyCommands, ARevocationWithNoSessionStillLogsAndAsksTheRelay) {
  TestApp app;
  app::testing::LogCapture log("orlix_desktop::commands::privacy");
  EXPECT_EQ(app.call("update_privacy_config", R"({"input":{"offlineOnly":true}})").substr(0, 3), "ok:");
  // The relay is called even though no session is running. The abort call and the aborted session
  // are counted apart, hence 1 and 0.
  EXPECT_EQ(app.cloud_live->abort_calls(), 1);
  EXPECT_EQ(app.cloud_live->sessions_aborted(), 0);
  EXPECT_TRUE(log.has("Active cloud transcription stopped after external processing was revoked"));
}

TEST(PrivacyCommands, UpdateWaitsForOutboundWorkHoldingThePrivacyLock) {
  TestApp app;
  auto& lock = *app.handle.state->capture().privacy_lock();
  // Declared outside the block on purpose: a future from std::async waits for its task when
  // destroyed, so if it were destroyed while the read lock was still held, the test would hang.
  std::future<std::string> reply;
  {
    auto outbound = lock.read();  // audio being sent out for transcription
    reply = std::async(std::launch::async,
                       [&app] { return app.call("update_privacy_config", R"({"input":{"offlineOnly":true}})"); });
    while (lock.waiting_writers() == 0) std::this_thread::yield();
    // The loop above has already seen the writer queue up, so this timeout shows an update blocked
    // on the lock and not merely a thread that was slow to start.
    EXPECT_EQ(reply.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    EXPECT_FALSE(std::filesystem::exists(app.layout().agent_config_file)) << "nothing saved while work is out";
  }
  // Leaving the block released the read lock, which lets the update finish; get() then waits for
  // its reply.
  EXPECT_EQ(reply.get().substr(0, 3), "ok:");
  EXPECT_TRUE(std::filesystem::exists(app.layout().agent_config_file));
}

TEST(PrivacyCommands, AFailedSaveLeavesTheSettingsAsTheyWere) {
  TestApp app;
  const auto path = app.layout().agent_config_file;
  // Makes the config path itself a directory, with a child inside, so writing the file there
  // fails.
  std::filesystem::create_directories(path / "in-the-way");
  app.cloud_live->start_session();
  EXPECT_EQ(app.call("update_privacy_config", R"({"input":{"offlineOnly":true,"logRetentionDays":5}})"),
            "err:Failed to save config: Failed to write config to " + path.string() + ": Is a directory (os error 21)");
  EXPECT_EQ(app.call("get_privacy_config", "{}"), kDefaults);
  // The order of steps shows here: the privacy generation moves before the save and is not rolled
  // back, while the capture generation and the abort wait for a save that succeeds.
  EXPECT_EQ(privacy_generation(app), 1u) << "work that saw the generation move still stops";
  EXPECT_EQ(capture_generation(app), 0u);
  EXPECT_EQ(app.cloud_live->abort_calls(), 0) << "nothing is revoked without a saved change";
}

// The numeric rows sit just outside the u32 range on both sides: -1, and 4294967296, which is one
// more than the largest value, 4294967295.
TEST(PrivacyCommands, InvalidInputIsRefusedBeforeAnythingChanges) {
  const struct {
    const char* args;
    const char* reply;
  } cases[] = {
      {R"({"input":{"logRetentionDays":-1}})",
       "err:invalid args `input` for command `update_privacy_config`: invalid value: integer `-1`, expected u32"},
      {R"({"input":{"logRetentionDays":4294967296}})",
       "err:invalid args `input` for command `update_privacy_config`: invalid value: integer `4294967296`, expected "
       "u32"},
      {R"({"input":{"offlineOnly":"yes"}})",
       "err:invalid args `input` for command `update_privacy_config`: invalid type: string \"yes\", expected a "
       "boolean"},
      {R"({})",
       "err:invalid args `input` for command `update_privacy_config`: command update_privacy_config missing "
       "required key input"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    // A new app for each row, so the checks for defaults, generation 0 and no config file can't be
    // affected by an earlier row.
    TestApp app;
    EXPECT_EQ(app.call("update_privacy_config", c.args), c.reply);
    EXPECT_EQ(app.call("get_privacy_config", "{}"), kDefaults);
    EXPECT_EQ(privacy_generation(app), 0u);
    EXPECT_FALSE(std::filesystem::exists(app.layout().agent_config_file));
  }
}

TEST(PrivacyCommands, InteractionsAreLoggedAndReadBack) {
  // Log headings and file names carry a date and time, so the zone is fixed to keep them the same
  // on any machine.
  time::testing::ZoneScope zone("UTC");
  TestApp app;
  EXPECT_EQ(app.call("get_recent_logs", "{}"), "ok:[]");
  EXPECT_EQ(app.call("log_interaction", R"({"agentId":"note_processing","input":"hi","output":"Hello","actions":["a"]})"),
            "ok:null");
  // The raw literals keep \n and \" as two characters each, because the log text comes back as an
  // escaped JSON string inside an array.
  const std::string today = R"(# 2025-03-31\n\n## 10:00:00 - note_processing\n**Input:** hi\n**Output:** Hello\n)"
                            R"(**Actions:** [\"a\"]\n)";
  EXPECT_EQ(app.call("get_recent_logs", "{}"), "ok:[\"" + today + "\"]");
  EXPECT_EQ(app.call("get_recent_logs", R"({"days":null})"), "ok:[\"" + today + "\"]");
  // Zero days is a real value meaning no logs, unlike null or a missing key, which both return
  // today's log.
  EXPECT_EQ(app.call("get_recent_logs", R"({"days":0})"), "ok:[]");
  EXPECT_EQ(app.call("get_recent_logs", R"({"days":-1})"),
            "err:invalid args `days` for command `get_recent_logs`: invalid value: integer `-1`, expected u32");
  EXPECT_EQ(app.call("log_interaction", R"({"agentId":"a","input":"b","output":"c"})"),
            "err:invalid args `actions` for command `log_interaction`: command log_interaction missing required key "
            "actions");
}

TEST(PrivacyCommands, ForgettingANoteDeletesItThenRedactsTheLogs) {
  time::testing::ZoneScope zone("UTC");
  TestApp app;
  {
    auto conn = app.handle.state->db()->acquire();
    ASSERT_TRUE(conn);
    ASSERT_TRUE((*conn)->execute_script(
        "INSERT INTO recordings (id, file_path, duration_ms, file_size_bytes) VALUES (1, '/a/1.wav', 1000, 32000);"
        "INSERT INTO transcriptions (id, recording_id, text, provider) VALUES (1, 1, 't', 'local');"
        "INSERT INTO notes (id, transcription_id, title, owner_key) VALUES (7, 1, 'Seven', 'local:default');"
        "INSERT INTO notes (id, transcription_id, title, owner_key) VALUES (8, 1, 'Eight', 'local:default');"));
  }
  // The input holds both spellings of note 7, and the output holds note_70, which merely starts
  // with the same characters and must survive redaction.
  ASSERT_EQ(app.call("log_interaction",
                     R"({"agentId":"note_processing","input":"see note_id:7 and note_7","output":"note_70","actions":[]})"),
            "ok:null");
  const auto file = app.layout().logs_dir / "2025-03-31.md";
  const std::string before = orlix::testing::read_file(file);

  // The delete comes first, and when it fails the logs are left alone.
  EXPECT_EQ(app.call("forget_note", R"({"noteId":99})"), "err:Failed to delete note: Not found: Note not found");
  EXPECT_EQ(orlix::testing::read_file(file), before) << "no log is rewritten";

  // Note 8 exists but no log mentions it, so the delete succeeds with a count of 0.
  EXPECT_EQ(app.call("forget_note", R"({"noteId":8})"), R"(ok:{"noteDeleted":true,"logsRedacted":0})");
  // The count is 1 although two mentions are replaced, since both sit in the same log.
  EXPECT_EQ(app.call("forget_note", R"({"noteId":7})"), R"(ok:{"noteDeleted":true,"logsRedacted":1})");
  EXPECT_EQ(orlix::testing::read_file(file),
            "\n## 10:00:00 - note_processing\n**Input:** see [REDACTED] and [REDACTED]\n**Output:** note_70\n"
            "**Actions:** []\n");
  EXPECT_EQ(app.call("forget_note", R"({"noteId":7})"), "err:Failed to delete note: Not found: Note not found")
      << "the note is gone";
}

}  // namespace
}  // namespace orlix::commands
