// orlix-cli as a child process with a temporary HOME: the window-less start-up, the real dispatcher and the
// three modes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "orlix/db/bound_query.h"
#include "orlix/db/connection.h"
#include "orlix/json/convert.h"
#include "orlix/json/writer.h"
#include "cli_session.h"
#include "commands/command_table.h"
#include "test_support.h"

namespace orlix::testing {
namespace {

// Runs orlix-cli with `args` and `input` on its standard input, HOME set to `home`, XDG_DATA_HOME unset and
// the variables of `env`.
ProcessResult run_cli(const std::filesystem::path& home, const std::vector<std::string>& args,
                      const std::string& input = "", std::map<std::string, std::optional<std::string>> env = {}) {
  // The input file lies in the test's own home, so it goes away with it and parallel tests do not
  // share it.
  const auto stdin_file = home / "cli.stdin";
  {
    // The inner block closes the stream, so that the text is on disk before the child opens the
    // file.
    std::ofstream out(stdin_file, std::ios::binary);
    out << input;
  }
  // run_process gives the child our own standard input; the session reads from a file instead.
  std::vector<std::string> with_input = {"-c", "exec \"$0\" \"$@\" < \"$ORLIX_TEST_STDIN\"", ORLIX_CLI_PATH};
  // The shell gets the program path as $0 and the arguments as "$@", so JSON with quotes, spaces
  // or dollar signs passes through unparsed. Because of exec the program takes the shell's place,
  // and the exit code is its own.
  with_input.insert(with_input.end(), args.begin(), args.end());
  // A variable without a value is unset in the child. insert does not replace existing keys, so a
  // HOME or XDG_DATA_HOME given by the caller would win.
  env.insert({{"HOME", home.string()}, {"ORLIX_TEST_STDIN", stdin_file.string()}, {"XDG_DATA_HOME", std::nullopt}});
  return run_process("/bin/sh", with_input, env, home);
}

std::filesystem::path log_file_of(const std::filesystem::path& home) {
  return app_data_of(home) / "logs/orlix-desktop.log";
}

TEST(OrlixCli, FreshHomeGetsAMigratedDatabaseAndEmptySettings) {
  TempDir home;
  const auto r = run_cli(home.path(), {"invoke", "get_settings"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // With nothing stored the settings are an empty object, not null. The second run passes "{}"
  // where this one passes nothing, and both give the same reply.
  EXPECT_EQ(r.out, "{}\n");
  EXPECT_TRUE(std::filesystem::exists(database_of(home.path())));
  EXPECT_TRUE(std::filesystem::is_directory(home.path() / ".local/share/com.orlix.desktop/orlix/audio"));
  // A second start finds the schema current and works the same.
  const auto again = run_cli(home.path(), {"invoke", "get_settings", "{}"});
  EXPECT_EQ(again.exit_code, 0) << again.err;
  EXPECT_EQ(again.out, "{}\n");
}

// The model runtimes are loaded by their first use: a start that only answers a command maps neither, nor the
// HTTP and TLS libraries (loaded by the first exchange and the first secure WebSocket), the client libraries of
// the sound server, the notification server, the accessibility bus and the display (loaded by the first device
// question, notification, focused-field read and display connection) and the libraries they bring.
TEST(OrlixCli, AStartMapsNeitherModelRuntime) {
  TempDir home;
  // The process has to be alive while its memory map is read, so this test holds a live session
  // open and does not use run_cli.
  LiveCliSession cli(home.path());
  // Waiting for this answer makes sure that start-up is complete and a command has run before the
  // map is read.
  EXPECT_EQ(cli.call(R"({"cmd":"get_settings"})"), json::Value::parse(R"({"ok":{}})"));
  const std::string maps = read_file("/proc/" + std::to_string(cli.pid()) + "/maps");
  // Guards the checks below: an empty map, or that of another process, would contain none of the
  // libraries and pass them all.
  EXPECT_NE(maps.find("/orlix-cli"), std::string::npos) << "not the session's own map";
  for (const char* library : {"libonnxruntime", "libwhisper", "libggml", "libcurl", "libpulse", "libsndfile",
                              "libnotify", "libgdk_pixbuf", "libatspi", "libdbus-1", "libsystemd", "libssl", "libcrypto", "libX11", "libxcb"}) {
    EXPECT_EQ(maps.find(library), std::string::npos) << library << " is mapped";
  }
  EXPECT_EQ(cli.finish(), 0);
}

// The client libraries of the sound server, the notification server and the display are loaded by their first
// use: with broken copies found first, the session starts and answers, and each first use fails with the
// loader's reason.
TEST(OrlixCli, BrokenDesktopLibrariesFailOnlyTheirFirstUse) {
  TempDir home;
  const auto libraries = home.path() / "broken-libraries";
  std::filesystem::create_directories(libraries);
  // Each case pairs a library file with a request that first needs it and the start of the
  // expected error.
  const struct {
    const char* file;
    const char* request;
    const char* error_start;
  } cases[] = {
      {"libpulse.so.0", R"({"cmd":"list_microphones"})",
       "Audio error: Failed to enumerate devices: device not available: the sound server's client library is "
       "unavailable: "},
      {"libnotify.so.4", R"({"cmd":"send_test_notification"})", "Desktop notifications are unavailable: "},
      {"libX11.so.6", R"({"cmd":"update_recording_hotkey","args":{"newHotkey":"Ctrl+Shift+R"}})",
       "Failed to register hotkey 'Ctrl+Shift+R': cannot open the X display: "},
  };
  // get_settings goes first, so answer 0 shows that the session came up, and the answer to case i
  // is on line i + 1.
  std::string input = std::string(R"({"cmd":"get_settings"})") + "\n";
  for (const auto& c : cases) {
    // All the broken copies are written before the single session starts, so one run covers the
    // three libraries.
    write_file(libraries / c.file, "not a shared object");
    input += std::string(c.request) + "\n";
  }
  // A display is named, so only the library stands in the way of opening it.
  const auto r = run_cli_session(home.path(), input, {{"LD_LIBRARY_PATH", libraries.string()}, {"DISPLAY", ":987"}});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const auto lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 1 + std::size(cases)) << r.out << r.err;
  EXPECT_EQ(lines[0], R"({"ok":{}})");
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].file);
    const auto reply = json::Value::parse(lines[i + 1]);
    ASSERT_TRUE(reply.contains("err")) << lines[i + 1];
    const std::string reason = reply["err"].get<std::string>();
    EXPECT_TRUE(reason.starts_with(cases[i].error_start)) << reason;
    // The full path in the message shows that the broken copy was the one found and not a system
    // library of the same name.
    EXPECT_NE(reason.find("cannot load " + (libraries / cases[i].file).string() + ": "), std::string::npos) << reason;
  }
}

TEST(OrlixCli, StartUpWarnsOnceThatTheDirectAiProcessorIsUnavailable) {
  TempDir home;
  // The runner logs errors only unless asked for more.
  const auto r = run_cli(home.path(), {"invoke", "get_settings"}, "", {{"SPDLOG_LEVEL", "info"}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string warning =
      "warning orlix_desktop: Direct AI processor unavailable (GEMINI_API_KEY not set). Cloud formatter via backend "
      "can still be used when authenticated.";
  std::vector<std::string> matching;
  for (const auto& line : lines_of(read_file(log_file_of(home.path())))) {
    if (line.find("Direct AI processor") != std::string::npos) {
      // The timestamp, as in "2024-05-01T08:30:00.000000Z", has 27 characters and is followed by a
      // space, hence 28. std::min keeps substr from throwing on a shorter line.
      matching.push_back(line.substr(std::min(line.size(), std::size_t{28})));  // without the timestamp
    }
  }
  // Comparing the whole vector checks the wording and also that the warning appears exactly once.
  EXPECT_EQ(matching, std::vector<std::string>{warning});
}

TEST(OrlixCli, DataFolderDatabaseAndLogArePrivateToTheUser) {
  // With the common umask of 022, files would come out as 0644 and folders as 0755. The stricter
  // modes expected below must therefore be set by the program and cannot come from the environment
  // of the test run.
  ScopedUmask usual(022);
  const auto expect_private = [](const std::filesystem::path& home) {
    EXPECT_EQ(mode_of(app_data_of(home)), 0700);
    EXPECT_EQ(mode_of(app_data_of(home) / "logs"), 0700);
    EXPECT_EQ(mode_of(database_of(home)), 0600);
    EXPECT_EQ(mode_of(log_file_of(home)), 0600);
    EXPECT_EQ(mode_of(app_data_of(home) / "orlix"), 0700);
    EXPECT_EQ(mode_of(app_data_of(home) / "orlix/audio"), 0700);
    EXPECT_EQ(mode_of(home / ".orlix/agent.toml"), 0600);
    // SQLite keeps database content in these companion files too. Which of them exist depends on
    // the journal mode and on whether the database was closed, so a missing one is passed over.
    for (const char* companion : {"-wal", "-shm", "-journal"}) {
      const auto file = database_of(home).string() + companion;
      if (std::filesystem::exists(file)) {
        EXPECT_EQ(mode_of(file), 0600) << file;
      }
    }
  };
  TempDir home;
  const auto fresh = run_cli(home.path(), {"invoke", "get_settings"});
  ASSERT_EQ(fresh.exit_code, 0) << fresh.err;
  {
    SCOPED_TRACE("fresh start");
    expect_private(home.path());
  }

  namespace fs = std::filesystem;
  fs::create_directories(home.path() / ".orlix");
  for (const auto& folder : {app_data_of(home.path()), app_data_of(home.path()) / "logs", home.path() / ".orlix",
                             app_data_of(home.path()) / "orlix", app_data_of(home.path()) / "orlix/audio"}) {
    // Opens up what the first start made private, so that the second start has something to
    // tighten: it must correct existing folders and files, not just create new ones with the right
    // mode.
    fs::permissions(folder, fs::perms(0755));
  }
  for (const auto& file : {database_of(home.path()), log_file_of(home.path()), home.path() / ".orlix/agent.toml"}) {
    fs::permissions(file, fs::perms(0644));
  }
  const auto again = run_cli(home.path(), {"invoke", "get_settings"});
  ASSERT_EQ(again.exit_code, 0) << again.err;
  SCOPED_TRACE("existing items tightened");
  expect_private(home.path());
  // Checked here and not in the lambda: the folder was loosened to 0755 above and has to be back
  // at 0700.
  EXPECT_EQ(mode_of(home.path() / ".orlix"), 0700);
}

TEST(OrlixCli, PageTextIsLoggedOnOneLineWithItsControlsEscaped) {
  // The two commands log at different levels, debug and error, which is why the run below asks for
  // debug.
  const struct {
    const char* command;
    const char* line_start;
  } cases[] = {
      {"log_frontend_event", "debug orlix_desktop: Frontend event: "},
      {"log_clerk_bootstrap_error", "error orlix_desktop: Clerk bootstrap error: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    TempDir home;
    // The message tries to end its line, forge a red error line of its own and pass off a backslash sequence.
    const std::string args =
        R"({"message":"boom\n2024-05-01T08:30:00.000000Z \u001b[31merror\u001b[m orlix_desktop: forged \\n"})";
    const auto r = run_cli(home.path(), {"invoke", c.command, args}, "", {{"SPDLOG_LEVEL", "debug"}});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const auto text = read_file(log_file_of(home.path()));
    // A raw escape character would let the message colour the text of a terminal that shows the
    // log.
    EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
    // One occurrence in the whole file: the message was logged once.
    EXPECT_EQ(count_of(text, "forged"), 1u) << text;
    std::vector<std::string> matching;
    for (const auto& line : lines_of(text)) {
      if (line.find("forged") == std::string::npos) continue;
      matching.push_back(line.substr(std::min(line.size(), std::size_t{28})));  // without the timestamp
    }
    EXPECT_EQ(matching, (std::vector<std::string>{
                            std::string(c.line_start) +
                            R"(boom\n2024-05-01T08:30:00.000000Z \u{1b}[31merror\u{1b}[m orlix_desktop: forged \\n)"}))
        << text;
  }
}

TEST(OrlixCli, InvokeStoresReadsAndRefuses) {
  TempDir home;
  // The steps share one home and depend on each other: those that read check what earlier ones
  // stored or failed to store. Exit code 1 means that the command refused, 2 that the command line
  // or its JSON was not accepted. The column in the duplicate errors is the closing quote of the
  // repeated key: in {"settings":{"language":"de"},"settings" that quote is character 40, and for
  // the nested "language" it is character 39.
  const struct {
    const char* name;
    std::vector<std::string> args;
    int exit_code;
    std::string out;
    std::string err_line;  // a line that must appear on stderr ("" for none expected)
  } steps[] = {
      {"update", {"invoke", "update_settings", R"({"settings":{"language":"fr"}})"}, 0, "null\n", ""},
      {"read_back", {"invoke", "get_settings"}, 0, "{\"language\":\"fr\"}\n", ""},
      {"number_refused", {"invoke", "update_settings", R"({"settings":{"language":3}})"}, 1, "",
       "invalid args `settings` for command `update_settings`: invalid type: integer `3`, expected a string"},
      {"unchanged", {"invoke", "get_settings"}, 0, "{\"language\":\"fr\"}\n", ""},
      // A repeated key is refused when the arguments are parsed, before any command runs.
      {"repeated_key_refused", {"invoke", "update_settings", R"({"settings":{"language":"de"},"settings":{"language":"it"}})"},
       2, "", "invalid JSON arguments: duplicate field `settings` at line 1 column 40"},
      {"nested_repeated_key_refused", {"invoke", "update_settings", R"({"settings":{"language":"de","language":"it"}})"},
       2, "", "invalid JSON arguments: duplicate field `language` at line 1 column 39"},
      {"still_unchanged", {"invoke", "get_settings"}, 0, "{\"language\":\"fr\"}\n", ""},
      {"unknown_command", {"invoke", "get_settingz"}, 1, "", "Command get_settingz not found"},
      // No display to ask on: the recovery code is never revealed, and nothing else is looked at first.
      {"reveal_without_a_dialog", {"invoke", "export_sync_recovery_code", R"({"expectedAuthGeneration":0})"}, 1, "",
       "recovery_reveal_cancelled"},
      {"unknown_section", {"invoke", "open_system_settings", R"({"section":"camera"})"}, 1, "",
       "Unknown settings section: camera"},
      {"ask_history_refused", {"invoke", "ask_question", R"({"question":"q","history":[{"role":"system","text":"t"}]})"},
       1, "", "invalid args `history` for command `ask_question`: Ask history contains an invalid role"},
      {"ask_signed_out", {"invoke", "ask_question", R"({"question":"q"})"}, 1, "", "Sign in to use Ask."},
      {"arguments_not_json", {"invoke", "get_settings", "{"}, 2, "", ""},
      {"usage", {"invoke"}, 2, "", ""},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    // Each step is a process of its own, so a value that is read back has come from the database
    // and not from memory.
    const auto r = run_cli(home.path(), s.args);
    EXPECT_EQ(r.exit_code, s.exit_code) << r.err;
    EXPECT_EQ(r.out, s.out);
    // The message is looked for as a whole line because standard error may hold other lines. An
    // empty err_line skips this check.
    if (!s.err_line.empty()) {
      const auto lines = lines_of(r.err);
      EXPECT_NE(std::find(lines.begin(), lines.end(), s.err_line), lines.end()) << r.err;
    }
  }
}

TEST(OrlixCli, WithoutADisplayTheDesktopInputAnswersAbsent) {
  TempDir home;
  // Takes both away from the child, even when the tests themselves run on a desktop.
  const std::map<std::string, std::optional<std::string>> no_desktop = {{"DISPLAY", std::nullopt},
                                                                        {"DBUS_SESSION_BUS_ADDRESS", std::nullopt}};
  // The questions have a plain negative answer and succeed with it. Reading the clipboard has no
  // such answer, since an empty text would look like an empty clipboard, so it fails.
  const struct {
    const char* command;
    int exit_code;
    std::string out;
    std::string err_line;
  } cases[] = {
      {"get_frontmost_app", 0, "{\"name\":null,\"bundleId\":null}\n", ""},
      {"check_accessibility_permission", 0, "false\n", ""},
      {"request_accessibility_permission", 0, "false\n", ""},
      {"get_clipboard_text", 1, "", "Clipboard error: cannot open the X display $DISPLAY"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    const auto r = run_cli(home.path(), {"invoke", c.command}, "", no_desktop);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    EXPECT_EQ(r.out, c.out);
    if (!c.err_line.empty()) {
      const auto lines = lines_of(r.err);
      EXPECT_NE(std::find(lines.begin(), lines.end(), c.err_line), lines.end()) << r.err;
    }
  }
}

TEST(OrlixCli, SessionAnswersEveryCommandInOrder) {
  TempDir home;
  // Eight lines for six answers: the sleep_ms line and the blank line give none, while the line
  // that is not JSON is answered with an error and does not end the session.
  const std::string input =
      R"({"cmd":"update_settings","args":{"settings":{"microphone":"default","theme":"dark"}}})"
      "\n"
      R"({"sleep_ms":5})"
      "\n\n"
      R"({"cmd":"get_settings"})"
      "\n"
      R"({"cmd":"nope_nope"})"
      "\n"
      R"({"cmd":"update_settings","args":{}})"
      "\n"
      "not json\n"
      R"({"cmd":"hide_recording_overlay","args":{}})"
      "\n";
  // The exit code is 0 although some requests fail: in this mode an error belongs to its answer,
  // whereas invoke turns it into exit code 1.
  const auto r = run_cli(home.path(), {"session"}, input);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const auto lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 6u) << r.out;
  EXPECT_EQ(lines[0], R"({"ok":null})");
  EXPECT_EQ(lines[1], R"({"ok":{"microphone":"default","theme":"dark"}})");
  EXPECT_EQ(lines[2], R"({"err":"Command nope_nope not found"})");
  EXPECT_EQ(lines[3],
            R"({"err":"invalid args `settings` for command `update_settings`: command update_settings missing required key settings"})");
  // rfind from position 0 tests for a prefix. What follows is the parser's own message, so it is
  // not compared.
  EXPECT_EQ(lines[4].rfind(R"({"err":"invalid request: )", 0), 0u) << lines[4];
  EXPECT_EQ(lines[5], R"({"ok":null})");
}

TEST(OrlixCli, SessionSavesANotesWorkoutOnceAndAnnouncesIt) {
  TempDir home;
  // This start creates the tables; the rows below cannot be inserted without them.
  ASSERT_EQ(run_cli(home.path(), {"invoke", "get_settings"}).exit_code, 0);
  {
    auto conn = db::Connection::open(database_of(home.path()).string());
    ASSERT_TRUE(conn.has_value());
    // Parents first, as each row refers to the one before it: recording, transcription, note. The
    // owner key is the one used while signed out, so the command can find the note.
    ASSERT_TRUE(conn->execute_script(R"sql(
      INSERT INTO recordings (id, file_path, duration_ms, file_size_bytes) VALUES (1, '/a.wav', 1000, 32000);
      INSERT INTO transcriptions (id, recording_id, text, provider, confidence) VALUES (1, 1, 'hi', 'local', 1);
      INSERT INTO notes (id, transcription_id, title, owner_key) VALUES (1, 1, 'Leg day', 'local:default');
    )sql"));
  }
  const std::string save =
      R"({"cmd":"save_note_workout","args":{"input":{"note_id":1,"workout_date":"2025-03-07","exercises":[{"name":"Back Squat","sets":2,"reps":5,"weight_kg":100}],"blocks":[]}}})";
  // The same request twice in one session. The second must replace the first workout, not add
  // another.
  const auto r = run_cli(home.path(), {"session"}, save + "\n" + save + "\n");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const auto lines = lines_of(r.out);
  // Two answers and two events. Each save announces itself, including the repeated one.
  ASSERT_EQ(lines.size(), 4u) << r.out;
  EXPECT_EQ(std::count(lines.begin(), lines.end(), R"({"event":"workouts-updated","payload":null})"), 2) << r.out;
  for (const auto& line : lines) {
    if (line.starts_with(R"({"event")")) continue;
    // The reply is checked in pieces, because it also holds values that change between runs, such
    // as the session's id.
    EXPECT_TRUE(line.starts_with(R"({"ok":{"session":{"id":)")) << line;
    EXPECT_NE(line.find(R"("name":"Leg day","sport_type":"strength","note_id":1,"workout_date":"2025-03-07")"),
              std::string::npos)
        << line;
    // Two equal sets of 5 at 100 kg give one record set, since the second does not beat the first.
    // The repeated save reports the same counts, so the sets it replaces do not take the record
    // from it.
    EXPECT_TRUE(line.ends_with(R"("is_active":false},"sets_created":2,"record_sets":1}})")) << line;
  }
  auto conn = db::Connection::open(database_of(home.path()).string());
  ASSERT_TRUE(conn.has_value());
  auto counted = db::query_first_row(*conn, "SELECT COUNT(*) FROM workout_sessions WHERE note_id = 1", {});
  // Two levels: the outer value says that the query ran, the inner one that it returned a row.
  ASSERT_TRUE(counted.has_value() && counted->has_value());
  // Still one workout for the note after two saves.
  EXPECT_EQ((**counted).values().at(0).as_integer(), 1);
}

TEST(OrlixCli, SavedWorkoutIsListedRebuiltExportedAndClosedToNewSets) {
  TempDir home;
  ASSERT_EQ(run_cli(home.path(), {"invoke", "get_settings"}).exit_code, 0);
  {
    auto conn = db::Connection::open(database_of(home.path()).string());
    ASSERT_TRUE(conn.has_value());
    ASSERT_TRUE(conn->execute_script(R"sql(
      INSERT INTO recordings (id, file_path, duration_ms, file_size_bytes) VALUES (1, '/a.wav', 1000, 32000);
      INSERT INTO transcriptions (id, recording_id, text, provider, confidence) VALUES (1, 1, 'hi', 'local', 1);
      INSERT INTO notes (id, transcription_id, title, owner_key) VALUES (1, 1, 'Leg day', 'local:default');
    )sql"));
  }
  // Three sets of one exercise and one of another, four in all. That number comes back in the CSV
  // export below.
  const std::string input =
      R"({"cmd":"save_note_workout","args":{"input":{"note_id":1,"workout_date":"2025-03-07","exercises":[{"name":"Back Squat","sets":3,"reps":5,"weight_kg":100},{"name":"Bench Press","sets":1,"reps":8,"weight_kg":60}],"blocks":[]}}})"
      "\n"
      R"({"cmd":"list_workouts","args":{}})"
      "\n"
      R"({"cmd":"backfill_prs","args":{}})"
      "\n"
      R"({"cmd":"export_workouts_csv","args":{}})"
      "\n";
  const auto r = run_cli(home.path(), {"session"}, input);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::vector<json::Value> answers;
  for (const auto& line : lines_of(r.out)) {
    // Events are left out so that the index of an answer matches its request.
    if (line.starts_with(R"({"event")")) continue;
    auto answer = json::parse_value(line);
    ASSERT_TRUE(answer.has_value() && answer->contains("ok")) << line;
    // Keeps just the content of "ok"; the assertion above has already stopped the test on an error
    // reply.
    answers.push_back((*answer)["ok"]);
  }
  ASSERT_EQ(answers.size(), 4u) << r.out;
  const auto& saved = answers[0];
  const std::int64_t session_id = saved["session"]["id"].get<std::int64_t>();
  ASSERT_EQ(answers[1].size(), 1u);
  EXPECT_EQ(answers[1][0]["id"], session_id);
  EXPECT_EQ(answers[1][0]["name"], "Leg day");
  // The rebuild returns the number of record sets it marked. It must agree with the number
  // reported when the workout was saved.
  EXPECT_EQ(answers[2], saved["record_sets"]) << "a rebuild of unchanged sets marks the same sets";
  EXPECT_GT(answers[2].get<int>(), 0);

  const std::string csv = answers[3]["csv"].get<std::string>();
  const auto rows = lines_of(csv);
  // One header line and one row per set, so 5 lines, while row_count leaves the header out and is
  // 4.
  ASSERT_EQ(rows.size(), 5u) << csv;
  EXPECT_EQ(answers[3]["row_count"], 4);
  EXPECT_TRUE(answers[3]["filename"].get<std::string>().starts_with("workouts_export_"));
  // Session id, name, sport, note id and date: these columns repeat on every row because they
  // belong to the workout and not to the set.
  const std::string prefix = std::to_string(session_id) + ",Leg day,strength,1,2025-03-07,";
  for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_TRUE(rows[i].starts_with(prefix)) << rows[i];
  // The exercise id of the first set: column 10.
  std::istringstream fields(rows[1]);
  std::string exercise_id;
  // Each getline overwrites the last field, so after ten rounds column 10 remains. Splitting at
  // plain commas works as long as the first ten fields contain none, as with "Leg day".
  for (int column = 1; column <= 10; ++column) std::getline(fields, exercise_id, ',');

  // Takes the session and exercise ids from the earlier output, so the refusal is due to the
  // closed workout and not to an unknown id. Set 4 would be the next one for that exercise.
  const auto closed = run_cli(home.path(),
                              {"invoke", "add_sets",
                               R"({"inputs":[{"session_id":)" + std::to_string(session_id) + R"(,"exercise_id":)" +
                                   exercise_id + R"(,"set_number":4,"reps":5,"is_warmup":false}]})"});
  EXPECT_EQ(closed.exit_code, 1) << closed.out;
  EXPECT_EQ(closed.err, "Session already ended\n");
}

TEST(OrlixCli, SessionAnswersAFastCallWhileSlowOnesWaitAndCancelsThem) {
  TempDir home;
  // Three waits of a minute on a pool of two workers: if waiting held a worker, get_settings could not run
  // before a minute had passed. The cancellations end the waits at once.
  const std::string input =
      R"({"id":1,"cmd":"cli_wait","args":{"ms":60000}})"
      "\n"
      R"({"id":"two","cmd":"cli_wait","args":{"ms":60000}})"
      "\n"
      R"({"id":3,"cmd":"cli_wait","args":{"ms":60000}})"
      "\n"
      R"({"cmd":"get_settings"})"
      "\n"
      R"({"id":4,"cmd":"cli_wait","args":{"ms":1}})"
      "\n"
      R"({"cancel":"two"})"
      "\n"
      R"({"cancel":1})"
      "\n"
      R"({"cancel":3})"
      "\n"
      R"({"cancel":99})"
      "\n";
  // With two workers, three waits outnumber them, so the fast call is answered first only if a
  // waiting call occupies no worker.
  const auto r = run_cli(home.path(), {"--workers", "2", "session"}, input);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  auto lines = lines_of(r.out);
  // One line for get_settings, one for each of the four waits and one for the refused cancellation
  // of 99. A cancellation that works has no line of its own; it shows as the error of the call it
  // ended.
  ASSERT_EQ(lines.size(), 6u) << r.out;
  EXPECT_EQ(lines[0], R"({"ok":{}})") << "the fast call is answered while three waits are running";
  // The other answers may finish in any order, so they are sorted before comparing. In byte order
  // "err" comes before "id", and a quoted id comes before a number, which gives the sequence
  // expected below.
  std::sort(lines.begin() + 1, lines.end());
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()),
            (std::vector<std::string>{R"({"err":"invalid request: no call 99 is running"})",
                                      R"({"id":"two","err":"Command cancelled"})",
                                      R"({"id":1,"err":"Command cancelled"})",
                                      R"({"id":3,"err":"Command cancelled"})",
                                      R"({"id":4,"ok":{"waited":1}})"}));
}

// A client waits for the answer to its id: a line refused for its arguments, its window or an id still in use is
// answered with that id.
TEST(OrlixCli, SessionRefusalsOfALineWithAnIdCarryTheId) {
  TempDir home;
  // The first call waits for a minute and so keeps id 1 in use until the last line cancels it. The
  // fourth line, which reuses the id, therefore meets a running call.
  const std::string input =
      R"({"id":1,"cmd":"cli_wait","args":{"ms":60000}})"
      "\n"
      R"({"id":2,"cmd":"get_settings","args":[1]})"
      "\n"
      R"({"id":"w","cmd":"get_settings","window":7})"
      "\n"
      R"({"id":1,"cmd":"get_settings"})"
      "\n"
      R"({"id":{"no":"id"},"cmd":"get_settings","args":[1]})"
      "\n"
      R"({"cancel":1})"
      "\n";
  const auto r = run_cli(home.path(), {"session"}, input);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const auto lines = lines_of(r.out);
  // Five answers: four refusals and the end of the wait. The cancellation itself adds none.
  ASSERT_EQ(lines.size(), 5u) << r.out;
  EXPECT_EQ(lines[0], R"({"id":2,"err":"invalid request: \"args\" must be a JSON object"})");
  EXPECT_EQ(lines[1], R"({"id":"w","err":"invalid request: \"window\" must be a text"})");
  // The refusal carries the id that is still in use, and the running call goes on: its own answer
  // comes last.
  EXPECT_EQ(lines[2], R"({"id":1,"err":"invalid request: a call 1 is still running"})");
  EXPECT_EQ(lines[3], R"({"err":"invalid request: \"args\" must be a JSON object"})") << "no readable id";
  EXPECT_TRUE(lines[4].starts_with(R"({"id":1,"err":)")) << lines[4] << ": the cancelled call answers once, with its id";
}

// Lines a fuzzer sent that the strict reader refuses, or that are heavy to answer: every line is answered, and a
// line whose top-level "id" can still be read (a text or a number, given once) is answered with it.
TEST(OrlixCli, SessionAnswersEveryFuzzedLineWithTheIdItCarries) {
  // 200 nested arrays, more than the reader accepts, placed once after the id and once before it.
  const std::string deep_open(200, '['), deep_close(200, ']');
  // The table pairs a line with the id its answer must carry, written as compact JSON: a text id
  // keeps its quotes, so "8" as a text and 8 as a number would differ. An absent id means that the
  // answer must have none.
  const struct {
    const char* name;
    std::string line;
    std::optional<std::string> id;  // the compact id the answer carries
  } cases[] = {
      {"a repeated top-level key", R"({"id":1,"cmd":"get_settings","cmd":"get_settings"})", "1"},
      {"a repeated key inside the arguments", R"({"id":"dup","cmd":"get_settings","args":{"a":1,"a":2}})", "\"dup\""},
      {"nesting past the reader's limit",
       R"({"id":"deep","cmd":"get_settings","args":{"a":)" + deep_open + deep_close + "}}", "\"deep\""},
      {"nesting before the id", R"({"args":)" + deep_open + deep_close + R"(,"id":12,"cmd":"get_settings"})", "12"},
      {"a 1 MiB text argument",
       R"({"id":3,"cmd":"search_notes","args":{"query":")" + std::string(1 << 20, 'a') + R"("}})", "3"},
      {"a byte that is not UTF-8 after the id", "{\"id\":4,\"cmd\":\"get_settings\",\"args\":{\"x\":\"\xff\"}}", "4"},
      {"a negative and a fractional id", R"({"id":-5.5,"cmd":"get_settings","cmd":1})", "-5.5"},
      {"a line cut short", R"({"id":8,"cmd":"get_sett)", "8"},
      {"an id that is not UTF-8", "{\"id\":\"\xff\",\"cmd\":\"get_settings\"}", std::nullopt},
      {"an id that is an array", R"({"id":[1],"cmd":"get_settings"})", std::nullopt},
      {"an id that is a boolean, on a refused line", R"({"id":true,"cmd":"get_settings","cmd":1})", std::nullopt},
      {"an id cut short", R"({"id":"nin)", std::nullopt},
      {"an id given twice", R"({"id":10,"id":11,"cmd":"get_settings"})", std::nullopt},
      {"an id inside the arguments only", R"({"cmd":"get_settings","cmd":1,"args":{"id":13}})", std::nullopt},
      {"an array nested a hundred thousand deep", std::string(100000, '['), std::nullopt},
  };
  std::string input;
  // A multiset because several lines expect "none" and each of them needs an answer of its own: of
  // the 15 lines, 8 carry an id and 7 do not. It also makes the order of the answers irrelevant.
  std::multiset<std::string> expected;
  for (const auto& c : cases) {
    input += c.line + "\n";
    expected.insert(c.id.value_or("none"));
  }
  TempDir home;
  const auto r = run_cli(home.path(), {"session"}, input);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::multiset<std::string> answered;
  for (const auto& line : lines_of(r.out)) {
    // With exceptions turned off, a line that does not parse gives a discarded value, which the
    // next assertion reports. The shortened messages here and below keep a failure readable when a
    // line is huge.
    auto parsed = nlohmann::json::parse(line, nullptr, false);
    ASSERT_FALSE(parsed.is_discarded()) << line.substr(0, 200);
    if (parsed.contains("event")) continue;
    answered.insert(parsed.contains("id") ? parsed["id"].dump() : "none");
  }
  // Equal multisets mean that no line was left without an answer, none was answered twice, and the
  // ids that came back are the ones that were sent.
  EXPECT_EQ(answered, expected) << r.out.substr(0, 2000);
}

TEST(OrlixCli, WorkersOptionIsChecked) {
  TempDir home;
  // Zero workers, a value that is no number, and an option without its value. All are errors of
  // usage, so the exit code is 2 and not the 1 of a failed command.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"--workers", "0", "session"}, {"--workers", "x", "session"}, {"--workers"}}) {
    EXPECT_EQ(run_cli(home.path(), args).exit_code, 2);
  }
}

TEST(OrlixCli, MicrophoneSettingIsLoggedByItsName) {
  TempDir home;
  // The line that is looked for is at info level, which the runner does not show by default.
  // PULSE_SERVER names a socket that does not exist, so the result does not depend on the sound
  // set-up of the machine.
  const auto r = run_cli(home.path(), {"invoke", "update_settings", R"({"settings":{"microphone":"Default Mic"}})"}, "",
                         {{"SPDLOG_LEVEL", "info"}, {"PULSE_SERVER", "unix:/nonexistent"}});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const auto log = read_file(home.path() / ".local/share/com.orlix.desktop/logs/orlix-desktop.log");
  // Without a sound server the input cannot be opened; the line names it either way.
  const bool named = log.find("Audio input configured: Default Mic") != std::string::npos ||
                     log.find("Failed to apply audio input Default Mic: ") != std::string::npos;
  EXPECT_TRUE(named) << log;
}

TEST(OrlixCli, CommandsListsTheWiredCommands) {
  TempDir home;
  const auto r = run_cli(home.path(), {"commands"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const auto lines = lines_of(r.out);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "get_settings"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "open_system_settings"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "get_notes"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "delete_sync_cloud_data"), lines.end());
  // The number of printed lines must equal the size of the command table, so a command that is
  // added there but not listed, or listed twice, shows up here.
  EXPECT_EQ(lines.size(), orlix::commands::kCommandCount);
  // The database file is a mark of a full start. Its absence shows that this mode returns before
  // the data folder is set up.
  EXPECT_FALSE(std::filesystem::exists(database_of(home.path()))) << "listing needs no start-up";
}

TEST(OrlixCli, AnUnusableDataFolderStopsStartUp) {
  TempDir home;
  std::filesystem::create_directories(home.path() / ".local/share");
  // A file where the application-data folder should be.
  std::ofstream(home.path() / ".local/share/com.orlix.desktop") << "in the way";
  // The folder cannot be created where a file already has its name. Start-up has to end with exit
  // code 1 and a message, and must print no reply that a caller could take for a result.
  const auto r = run_cli(home.path(), {"invoke", "get_settings"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("Failed to create app data directory"), std::string::npos) << r.err;
}

TEST(OrlixCli, FirstStartWritesTheDefaultAgentConfig) {
  TempDir home;
  const auto config = home.path() / ".orlix/agent.toml";
  // Any start with a command would do; this one also prints the values of the configuration, so
  // the defaults in memory can be compared with those in the file.
  const auto r = run_cli(home.path(), {"invoke", "get_budget_status"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out,
            R"({"dailyLimit":100,"dailyUsage":0,"usagePercent":0.0,"isExceeded":false,"rpmLimit":60,"rpmAvailable":60})"
            "\n");
  const auto text = read_file(config);
  // The file must begin with this section: rfind from position 0 finds the text there or not at
  // all.
  EXPECT_EQ(text.rfind("[personality]\nname = \"Orlix\"\n", 0), 0u) << text;
  EXPECT_NE(text.find("[budget]\ndaily_limit = 100\nrequests_per_minute = 60\nwarn_threshold_percent = 80\n"),
            std::string::npos);
  // No temporary file may be left beside the finished one.
  EXPECT_FALSE(std::filesystem::exists(home.path() / ".orlix/agent.toml.tmp"));
}

TEST(OrlixCli, HandEditedAgentConfigIsReadAndAnInvalidOneIsLeftAlone) {
  TempDir home;
  std::filesystem::create_directories(home.path() / ".orlix");
  const auto config = home.path() / ".orlix/agent.toml";
  // The unnamed stream is destroyed at the end of the statement, which closes the file before the
  // program starts.
  std::ofstream(config) << "[budget]\ndaily_limit = 7\n";
  auto r = run_cli(home.path(), {"invoke", "get_budget_status"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find(R"("dailyLimit":7,)"), std::string::npos) << r.out;
  // The file sets just the daily limit, so the request limit takes its default of 60: a partial
  // file is completed key by key.
  EXPECT_NE(r.out.find(R"("rpmLimit":60,)"), std::string::npos) << r.out;
  EXPECT_EQ(read_file(config), "[budget]\ndaily_limit = 7\n") << "an existing file is not rewritten at start";

  // A negative limit makes the file unreadable as a whole. The comment in it is there to show that
  // the user's text is kept when the file is left alone.
  const std::string invalid = "[budget]\ndaily_limit = -1 # oops\n";
  std::ofstream(config) << invalid;
  // Info level, so that the log line about the unreadable file is written and can be checked
  // below.
  r = run_cli(home.path(), {"invoke", "get_budget_status"}, "", {{"SPDLOG_LEVEL", "info"}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find(R"("dailyLimit":100,)"), std::string::npos) << "the whole file falls back to defaults";
  EXPECT_EQ(read_file(config), invalid) << "byte for byte";
  EXPECT_NE(read_file(log_file_of(home.path())).find("Unreadable config at"), std::string::npos);
}

TEST(OrlixCli, PrivacySettingsReachTheNextProcess) {
  TempDir home;
  auto r = run_cli(home.path(), {"invoke", "update_privacy_config", R"({"input":{"redactMode":true,"logRetentionDays":9}})"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // Two fields were sent and five come back: those left out of the input have their defaults. The
  // reply is the full configuration, not an echo of the request.
  const std::string expected =
      R"({"redactMode":true,"disableMemory":false,"confirmApiCalls":false,"offlineOnly":false,"logRetentionDays":9})"
      "\n";
  EXPECT_EQ(r.out, expected);
  // A new process, so the values must have been stored. Its reply has to match the first one
  // exactly.
  r = run_cli(home.path(), {"invoke", "get_privacy_config"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, expected);

  // A repeated key is refused when the arguments are read, before the command runs.
  r = run_cli(home.path(),
              {"invoke", "update_privacy_config", R"({"input":{"offlineOnly":true,"offlineOnly":false}})"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.err.find("duplicate field `offlineOnly`"), std::string::npos) << r.err;
  // The refused update contained offlineOnly first as true and then as false; reading again shows
  // that neither took effect.
  r = run_cli(home.path(), {"invoke", "get_privacy_config"});
  EXPECT_EQ(r.out, expected);
}

TEST(OrlixCli, LoggedInteractionsAreReadBackInOneSession) {
  TempDir home;
  const std::string input =
      R"({"cmd":"log_interaction","args":{"agentId":"cli","input":"in","output":"out","actions":["x"]}})"
      "\n"
      R"({"cmd":"get_recent_logs","args":{"days":1}})"
      "\n";
  // Both requests go through one session, so the entry has to be readable at once and not just
  // after a restart.
  const auto r = run_cli(home.path(), {"session"}, input, {{"TZ", "UTC"}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const auto lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 2u) << r.out;
  EXPECT_EQ(lines[0], R"({"ok":null})");
  EXPECT_EQ(lines[1].rfind(R"({"ok":["# )", 0), 0u) << lines[1];
  // The end of the reply is compared, from the agent's name on. The time before it changes from
  // run to run and is left open.
  EXPECT_NE(lines[1].find(R"( - cli\n**Input:** in\n**Output:** out\n**Actions:** [\"x\"]\n"]})"), std::string::npos)
      << lines[1];
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(home.path() / ".orlix/logs")) {
    // The comparison adds 1 for each Markdown file and 0 for anything else in the folder.
    files += entry.path().extension() == ".md";
  }
  EXPECT_EQ(files, 1u);
}


// A home whose database holds notes 1 and 2 of the signed-out owner (note 2 with a meeting template and
// `metadata`) and note 3 of another account; all at content revision 5.
void seed_meeting_notes(const std::filesystem::path& home, const std::string& metadata = "{}") {
  // An assertion that fails in this helper returns from the helper, not from the test that called
  // it; the test goes on and then fails on the missing rows.
  ASSERT_EQ(run_cli(home, {"invoke", "get_settings"}).exit_code, 0);
  auto conn = db::Connection::open(database_of(home).string());
  ASSERT_TRUE(conn.has_value());
  // Revision 5 is set explicitly so that a test can count writes: 6 means one and 7 means two. The
  // statuses "failed" and "pending" differ from "completed", so a save that completes a note is
  // visible.
  ASSERT_TRUE(conn->execute_script(R"sql(
    INSERT INTO recordings (id, file_path, duration_ms, file_size_bytes) VALUES (1, '/a.wav', 1000, 32000);
    INSERT INTO transcriptions (id, recording_id, text, provider, confidence) VALUES (1, 1, 'hi', 'local', 1);
    INSERT INTO notes (id, transcription_id, title, owner_key, content_revision, processing_status) VALUES
      (1, 1, 'Call', 'local:default', 5, 'failed'),
      (2, 1, 'Sync', 'local:default', 5, 'pending'),
      (3, 1, 'Theirs', 'auth:other', 5, 'pending');
    UPDATE notes SET meeting_template = 'standup' WHERE id = 2;
  )sql"));
  // Bound as a parameter, so JSON with quotes or accented names needs no escaping in the
  // statement.
  ASSERT_TRUE(db::execute_bound(*conn, "UPDATE notes SET metadata = ? WHERE id = 2", {metadata}).has_value());
}

// The first column of the first row of `sql` as text ("NULL" for null).
std::string note_text(const std::filesystem::path& home, const std::string& sql) {
  // Failures are returned as text and not asserted, as this function has a result. The caller's
  // comparison then fails and shows "no database" or "no row" as the actual value.
  auto conn = db::Connection::open(database_of(home).string());
  if (!conn) return "no database";
  auto row = db::query_first_row(*conn, sql, {});
  if (!row || !*row) return "no row";
  const auto& v = (**row).values().at(0);
  if (v.is_null()) return "NULL";
  // Integers are turned into decimal text, so one comparison of strings serves for revisions and
  // for text columns.
  return v.storage_class() == db::StorageClass::Integer ? std::to_string(v.as_integer()) : v.as_text();
}

TEST(OrlixCli, SaveMeetingToDbMakesTheNoteACompletedMeeting) {
  TempDir home;
  seed_meeting_notes(home.path());
  // Six saves on one session: note 1 twice, note 2 three times, the first of which is refused, and
  // once the note of another account. For note 2 the template is once null and once left out, and
  // both must keep the stored one.
  const std::string input =
      R"({"cmd":"save_meeting_to_db","args":{"noteId":1,"title":"Weekly","summary":"Done","metadata":{"explicitCapture":false}}})" "\n"
      R"({"cmd":"save_meeting_to_db","args":{"noteId":2,"title":"T","summary":"S","metadata":{"actionItems":[{"task":"x","priority":"high"}]}}})" "\n"
      R"({"cmd":"save_meeting_to_db","args":{"noteId":2,"title":"Sync 1","summary":"S","metadata":{},"meetingTemplate":null}})" "\n"
      R"({"cmd":"save_meeting_to_db","args":{"noteId":2,"title":"Sync 2","summary":"S","metadata":{}}})" "\n"
      R"({"cmd":"save_meeting_to_db","args":{"noteId":3,"title":"T","summary":"S","metadata":{},"meetingTemplate":"retro"}})" "\n"
      R"({"cmd":"save_meeting_to_db","args":{"noteId":1,"title":"Weekly","summary":"Done","metadata":{},"meetingTemplate":"retro"}})" "\n";
  const auto r = run_cli(home.path(), {"session"}, input);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const auto lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 6u) << r.out;
  EXPECT_EQ(lines[0], R"({"ok":null})");
  EXPECT_TRUE(lines[1].starts_with(R"({"err":"invalid args `metadata` for command `save_meeting_to_db`: )")) << lines[1];
  // The action item in the second request lacks its owner, and the error has to name that field.
  // The rest of the wording is left open.
  EXPECT_NE(lines[1].find("owner"), std::string::npos) << lines[1];
  EXPECT_EQ(lines[2], R"({"ok":null})");
  EXPECT_EQ(lines[3], R"({"ok":null})");
  // The note of another account is reported as not found, so the reply does not reveal that it
  // exists.
  EXPECT_EQ(lines[4], R"({"err":"Failed to save meeting: Not found: Note not found"})");
  EXPECT_EQ(lines[5], R"({"ok":null})");

  // The last save of note 1 sent an empty object, and still every field is stored with its
  // default. explicitCapture is true although neither save asked for it; the first one even sent
  // false.
  EXPECT_EQ(note_text(home.path(), "SELECT metadata FROM notes WHERE id = 1"),
            R"({"explicitCapture":true,"participants":[],"keyPoints":[],"decisions":[],"actionItems":[],)"
            R"("taskProposals":[],"projectHint":null,"nextMeeting":null,"sentiment":"","topics":[],)"
            R"("pipelineVersion":null,"processingStartedAt":null,"processingCompletedAt":null,"processingDurationMs":null})");
  // The columns are joined with bars so that one comparison covers them. Started at revision 5 and
  // saved twice, the note is at 7; its failed status has become completed, and the template is the
  // one sent last.
  EXPECT_EQ(note_text(home.path(), "SELECT title || '|' || summary || '|' || note_type || '|' || processing_status || "
                                   "'|' || COALESCE(processing_error, 'NULL') || '|' || content_revision || '|' || "
                                   "meeting_template FROM notes WHERE id = 1"),
            "Weekly|Done|meeting|completed|NULL|7|retro");
  // Saved twice (the refused call wrote nothing): revision + 2, the stored template kept.
  EXPECT_EQ(note_text(home.path(), "SELECT title || '|' || content_revision || '|' || meeting_template FROM notes "
                                   "WHERE id = 2"),
            "Sync 2|7|standup");
  // The refused save left the other account's note as it was seeded: same title, revision 5, no
  // template.
  EXPECT_EQ(note_text(home.path(), "SELECT title || '|' || content_revision || '|' || note_type || '|' || "
                                   "COALESCE(meeting_template, 'NULL') FROM notes WHERE id = 3"),
            "Theirs|5|voice|NULL");
}

TEST(OrlixCli, RenameNoteSpeakerValidatesAndStoresTheName) {
  std::string eighty;
  // "é" takes two bytes in UTF-8, so this name has 80 characters in 160 bytes. It must be
  // accepted, which a limit counted in bytes would not do.
  for (int i = 0; i < 80; ++i) eighty += "é";
  // The stored text is compared literally, so the order of keys counts: "speakerNames" comes after
  // "a" and before "x". An empty reply stands for an error of which just the beginning is checked.
  const struct {
    const char* name;
    std::string metadata;  // note 2's before
    std::string args;
    std::string reply;
    std::string stored;  // note 2's metadata afterwards
  } cases[] = {
      {"seven digits", "{}", R"({"noteId":"2","speakerId":"1234567","name":"A"})",
       R"({"err":"Speaker id is invalid."})", "{}"},
      {"a letter", "{}", R"({"noteId":"2","speakerId":"12a","name":"A"})", R"({"err":"Speaker id is invalid."})",
       "{}"},
      {"blanks", "{}", R"({"noteId":"2","speakerId":"   ","name":"A"})", R"({"err":"Speaker id is invalid."})", "{}"},
      {"stored trimmed", R"({"x":1})", R"({"noteId":"2","speakerId":" 123456 ","name":"  Ana "})", R"({"ok":null})",
       R"({"speakerNames":{"123456":"Ana"},"x":1})"},
      {"80 characters", "{}", R"({"noteId":2,"speakerId":"1","name":")" + eighty + R"("})", R"({"ok":null})",
       R"({"speakerNames":{"1":")" + eighty + R"("}})"},
      {"81 characters", "{}", R"({"noteId":2,"speakerId":"1","name":")" + eighty + R"(é"})",
       R"({"err":"Speaker name must be 80 characters or fewer."})", "{}"},
      {"a tab", "{}", R"({"noteId":2,"speakerId":"1","name":"Ana\tMaria"})",
       R"({"err":"Speaker name must be 80 characters or fewer."})", "{}"},
      {"a blank name removes the id", R"({"speakerNames":{"1":"A","2":"B"}})",
       R"({"noteId":"2","speakerId":"1","name":"  "})", R"({"ok":null})", R"({"speakerNames":{"2":"B"}})"},
      {"removing an absent id creates an empty map", R"({"a":[]})", R"({"noteId":"2","speakerId":"9","name":""})",
       R"({"ok":null})", R"({"a":[],"speakerNames":{}})"},
      {"another account's note", "{}", R"({"noteId":"3","speakerId":"1","name":"A"})", R"({"err":"Note not found"})",
       "{}"},
      {"a note id that is no number", "{}", R"({"noteId":"2x","speakerId":"1","name":"A"})",
       R"({"err":"invalid args `noteId` for command `rename_note_speaker`: invalid note id `2x`"})", "{}"},
      {"a note id of another type", "{}", R"({"noteId":true,"speakerId":"1","name":"A"})", "", "{}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir home;
    // A home per case, so note 2 starts from exactly this metadata at revision 5.
    seed_meeting_notes(home.path(), c.metadata);
    const auto r = run_cli(home.path(), {"session"}, R"({"cmd":"rename_note_speaker","args":)" + c.args + "}\n");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const auto lines = lines_of(r.out);
    ASSERT_EQ(lines.size(), 1u) << r.out;
    if (c.reply.empty()) {
      EXPECT_TRUE(lines[0].starts_with(R"({"err":"invalid args `noteId` for command `rename_note_speaker`: )"))
          << lines[0];
    } else {
      EXPECT_EQ(lines[0], c.reply);
    }
    // Checked after refusals too: they must leave the metadata as it was.
    EXPECT_EQ(note_text(home.path(), "SELECT metadata FROM notes WHERE id = 2"), c.stored);
    // An accepted request raises the revision from 5 to 6, even one that removes an absent id; a
    // refused one leaves it at 5.
    EXPECT_EQ(note_text(home.path(), "SELECT content_revision FROM notes WHERE id = 2"),
              c.reply == R"({"ok":null})" ? "6" : "5");
  }
}

TEST(OrlixCli, MeetingTemplatesAreListedAndTheModelCommandsNeedTheAiProcessor) {
  TempDir home;
  // The metadata is set so that the last check can show that the refused commands did not replace
  // it.
  seed_meeting_notes(home.path(), R"({"projectHint":"Atlas"})");

  const auto listed = run_cli(home.path(), {"invoke", "list_meeting_templates"});
  ASSERT_EQ(listed.exit_code, 0) << listed.err;
  auto templates = json::parse_value(listed.out);
  ASSERT_TRUE(templates.has_value()) << listed.out;
  ASSERT_TRUE(templates->is_array());
  ASSERT_EQ(templates->size(), 8u);
  // Written back from the parsed value (whose objects write their keys sorted), the output is unchanged.
  EXPECT_EQ(listed.out, json::json_value_to_string(*templates) + "\n");
  EXPECT_TRUE(listed.out.starts_with(
      std::string(R"([{"description":"Objective, decisions, open points, owned actions","icon":")") +
      "\U0001F5D2\uFE0F" + R"(","id":"generic","name":"Meeting Summary"},)"))
      << listed.out;
  EXPECT_EQ(templates->back()["id"], "lecture");
  EXPECT_EQ(templates->back()["name"], "Lecture / Talk");

  // Notes 1 and 2 fail for want of the processor, with the id given as a number or as text. Note 3
  // belongs to another account and gives "Note not found", so for a debrief the owner is checked
  // before the processor.
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string err_line;
  } refused[] = {
      {"summary", {"invoke", "generate_meeting_summary", R"({"transcription":"hi","templateKind":"standup"})"},
       "AI processor not available"},
      {"debrief_of_a_transcribed_note", {"invoke", "generate_debrief", R"({"noteId":"2"})"}, "AI processor not available"},
      {"debrief_by_integer_id", {"invoke", "generate_debrief", R"({"noteId":1})"}, "AI processor not available"},
      {"debrief_of_another_accounts_note", {"invoke", "generate_debrief", R"({"noteId":"3"})"}, "Note not found"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    const auto r = run_cli(home.path(), c.args);
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_EQ(r.out, "");
    const auto lines = lines_of(r.err);
    EXPECT_NE(std::find(lines.begin(), lines.end(), c.err_line), lines.end()) << r.err;
  }
  // generate_debrief was called for note 2 and failed, so what was stored there must be untouched.
  EXPECT_EQ(note_text(home.path(), "SELECT metadata FROM notes WHERE id = 2"), R"({"projectHint":"Atlas"})");
}

TEST(OrlixCli, RenameNoteSpeakerKeepsAtMostSixtyFourIds) {
  std::string full = R"({"speakerNames":{)";
  // Builds "1":"S","2":"S" and so on up to 64, with a comma before each entry but the first.
  for (int i = 1; i <= 64; ++i) full += (i > 1 ? "," : "") + ("\"" + std::to_string(i) + "\":\"S\"");
  full += "}}";
  TempDir home;
  seed_meeting_notes(home.path(), full);
  const auto r = run_cli(home.path(), {"session"},
                         R"({"cmd":"rename_note_speaker","args":{"noteId":"2","speakerId":"65","name":"New"}})" "\n"
                         R"({"cmd":"rename_note_speaker","args":{"noteId":"2","speakerId":"65","name":""}})" "\n"
                         R"({"cmd":"rename_note_speaker","args":{"noteId":"2","speakerId":"64","name":"Renamed"}})" "\n");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string refused = R"({"err":"This note already has the maximum number of speaker names."})";
  // With 64 names stored, an id that is not among them is refused, even when the name is empty and
  // would just remove it. With room left, the same removal succeeds, as the cases of
  // RenameNoteSpeakerValidatesAndStoresTheName show. Id 64 is already there, so renaming it adds
  // nothing and is accepted.
  EXPECT_EQ(lines_of(r.out), (std::vector<std::string>{refused, refused, R"({"ok":null})"}));
  const auto stored = json::parse_value(note_text(home.path(), "SELECT metadata FROM notes WHERE id = 2"));
  ASSERT_TRUE(stored.has_value());
  // The number of names is unchanged: the rename replaced a value and the refused id 65 was not
  // added.
  EXPECT_EQ((*stored)["speakerNames"].size(), 64u);
  EXPECT_EQ((*stored)["speakerNames"]["64"], "Renamed");
}

}  // namespace
}  // namespace orlix::testing
