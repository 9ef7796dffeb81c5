// A dictation end to end: one `orlix-cli session`, signed in against the shared fake backend, on the private
// sound server whose microphone speaks the fixture sentence, under a private Xvfb with its session and
// accessibility buses, where the GTK text-window helper has the focus and holds the user's clipboard. The
// dictation is toggled on and off; its text is transcribed by the backend, formatted, pasted into the helper
// and kept in the history and as an enriched keyboard note.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/types.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "auth_store/test_jwt.h"
#include "orlix/audio/testing/private_pulse_server.h"
#include "orlix/db/database.h"
#include "orlix/db/testing/first_value_text.h"
#include "cli_session.h"
#include "interactive_cli_session.h"
#include "platform/text_window_helper_process.h"
#include "shell/x_testing/x_test_server.h"
#include "spoken_sentence.h"
#include "support/fake_backend.h"

namespace orlix::testing {
namespace {

using audio::testing::PrivatePulseServer;

class DictationSession : public ::testing::Test {
 protected:
  // The session bus starts the accessibility bus on demand and puts its socket in XDG_RUNTIME_DIR: a folder of
  // this process's own keeps test processes that run side by side off each other's bus.
  static void SetUpTestSuite() {
    runtime_dir_ = new TempDir;
    runtime_env_ = new ScopedEnv("XDG_RUNTIME_DIR", runtime_dir_->path().string());
    server_ = new shell::testing::XTestServer(800, 600);
  }
  static void TearDownTestSuite() {
    delete server_;
    delete runtime_env_;
    delete runtime_dir_;
  }
  void SetUp() override {
    if (!server_->ok()) GTEST_SKIP() << "no Xvfb or dbus-daemon on this machine";
    if (auto why = PrivatePulseServer::missing_reason()) GTEST_SKIP() << *why;
    auto started = PrivatePulseServer::start();
    ASSERT_TRUE(started) << started.error().to_string();
    sound_ = std::move(*started);
    speech_ = speech_samples();
    ASSERT_GT(speech_.size(), 16000u);
    display_.emplace("DISPLAY", server_->display());
    bus_.emplace("DBUS_SESSION_BUS_ADDRESS", server_->bus_address());
    x_ = std::make_unique<shell::testing::XClient>(server_->display());
    helper_ = std::make_unique<TextWindowHelperProcess>(std::vector<std::string>{"Notes: ", "7"});
    ASSERT_NE(focus_helper_window(*x_), 0u) << "the helper's window never appeared";
    ASSERT_EQ(helper_->read_line(), "focused");
    ASSERT_EQ(helper_->ask("copy kept on the clipboard"), "copied");
  }

  // The helper's answer to `command` once `accept` holds, or its last answer after 10 s.
  std::string answer_once(const std::string& command, const std::function<bool(const std::string&)>& accept) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    auto answer = helper_->ask(command).value_or("");
    while (!accept(answer) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      answer = helper_->ask(command).value_or("");
    }
    return answer;
  }

  std::string text(std::string_view sql) {
    auto pool = db::connect((home_.path() / ".local/share/com.orlix.desktop/orlix.db").string());
    if (!pool) return "error";
    auto conn = (*pool)->acquire();
    return conn ? db::testing::first_value_text(**conn, sql) : "error";
  }

  static TempDir* runtime_dir_;
  static ScopedEnv* runtime_env_;
  static shell::testing::XTestServer* server_;
  std::unique_ptr<PrivatePulseServer> sound_;
  std::vector<std::int16_t> speech_;
  std::optional<ScopedEnv> display_;
  std::optional<ScopedEnv> bus_;
  std::unique_ptr<shell::testing::XClient> x_;
  std::unique_ptr<TextWindowHelperProcess> helper_;
  TempDir home_;
  FakeBackend backend_;
};

TempDir* DictationSession::runtime_dir_ = nullptr;
ScopedEnv* DictationSession::runtime_env_ = nullptr;
shell::testing::XTestServer* DictationSession::server_ = nullptr;

TEST_F(DictationSession, AToggledDictationIsTranscribedFormattedPastedAndKept) {
  const net::HttpHeaders json = {{"Content-Type", "application/json"}};
  backend_.script("POST", "/api/cloud/format",
                  {{.status = 200, .headers = json,
                    .body = R"({"formatted":"Hello from the cloud.","detected_mode":"notes","confidence":0.9})"}});
  backend_.script("POST", "/api/cloud/extract",
                  {{.status = 200, .headers = json,
                    .body = R"({"title":"Cloud greeting","summary":"A greeting","content_type":"other",)"
                            R"("prompt_version":"cloud-v7"})"}});
  backend_.script_relay({.after_stop = {}});  // the relay gives no final text: the recording is uploaded
  const auto speaking = std::chrono::milliseconds(
      static_cast<int>((static_cast<double>(speech_.size()) / 16000.0 + 4.5) * 1000));
  const auto token = auth::testing::session_token_for_an_hour("user_1", "sess_1");
  sound_->feed_microphone(spoken_feed(speech_));
  LiveCliSession cli(home_.path(), {{"ORLIX_BACKEND_URL", backend_.base_url()},
                                    {"ORLIX_MODEL_BASE_URL", backend_.base_url() + "/models/"},
                                    {"DISPLAY", server_->display()},
                                    {"DBUS_SESSION_BUS_ADDRESS", server_->bus_address()},
                                    {"XDG_RUNTIME_DIR", runtime_dir_->path().string()}});
  ASSERT_EQ(cli.call(R"({"cmd":"begin_clerk_session_sync","args":{"sessionId":"sess_1"}})"),
            json::Value::parse(R"({"ok":1})"));
  ASSERT_EQ(cli.call(R"({"cmd":"set_clerk_token","args":{"token":")" + token +
                     R"(","email":null,"expectedGeneration":1}})"),
            json::Value::parse(R"({"ok":null})"));
  EXPECT_EQ(cli.call(R"({"cmd":"toggle_dictation"})"), json::Value::parse(R"({"ok":{"action":"started"}})"));
  std::this_thread::sleep_for(speaking);  // the microphone speaks in real time
  const auto stopped = cli.call(R"({"cmd":"toggle_dictation"})");
  ASSERT_TRUE(stopped.contains("ok")) << stopped;
  EXPECT_EQ(stopped["ok"]["action"], "stopped");
  EXPECT_EQ(stopped["ok"]["text"], "Hello from the cloud.");
  EXPECT_EQ(stopped["ok"]["pasted_to"], "TextWindowHelper");

  EXPECT_TRUE(answer_once("text", [](const std::string& t) { return t.ends_with("Hello from the cloud."); })
                  .ends_with("Hello from the cloud."));
  // The user's clipboard comes back a second after the paste, while the session still owns the selection.
  EXPECT_EQ(answer_once("clipboard", [](const std::string& t) { return t == "kept on the clipboard"; }),
            "kept on the clipboard");
  for (int i = 0; i < 200 && text("SELECT processing_status FROM notes") != "completed"; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the enrichment runs in the background
  }
  const auto listed = cli.call(R"({"cmd":"list_dictations","args":{}})");
  EXPECT_EQ(cli.finish(), 0);

  std::vector<std::string> phases, road;
  std::optional<std::string> provider_at_formatting;
  for (const auto& line : cli.events()) {
    const std::string name = line["event"];
    if (name == "dictation-lifecycle") {
      const std::string phase = line["payload"]["phase"];
      if (phases.empty() || phases.back() != phase) phases.push_back(phase);
      if (phase == "formatting" && line["payload"]["provider"].is_string()) {
        provider_at_formatting = line["payload"]["provider"].get<std::string>();
      }
    } else if (name.starts_with("dictation-") || name == "note-created" || name == "note-ai-complete") {
      road.push_back(name);
    }
  }
  EXPECT_EQ(phases, (std::vector<std::string>{"preparing_audio", "opening_transport", "capturing", "finalizing",
                                              "formatting", "delivering", "completed"}));
  EXPECT_EQ(provider_at_formatting, "Cloud-Gladia");
  const std::vector<std::string> head = {"dictation-started", "dictation-processing", "note-created",
                                         "dictation-complete"};
  ASSERT_GE(road.size(), head.size());
  EXPECT_EQ(std::vector<std::string>(road.begin(), road.begin() + 4), head);
  EXPECT_NE(std::find(road.begin(), road.end(), "note-ai-complete"), road.end());

  const auto uploads = backend_.requests("/api/cloud/transcribe");
  ASSERT_EQ(uploads.size(), 1u);
  const auto* audio = uploads[0].form_part("audio");
  ASSERT_NE(audio, nullptr);
  EXPECT_GT(audio->content.size(), speech_.size() * 2) << "the upload holds at least the sentence";

  const auto& entries = listed["ok"];
  ASSERT_EQ(entries.size(), 1u) << listed;
  EXPECT_EQ(entries[0]["formattedText"], "Hello from the cloud.");
  EXPECT_EQ(entries[0]["sourceApp"], "TextWindowHelper");
  EXPECT_EQ(text("SELECT note_type || '|' || processing_status FROM notes"), "keyboard|completed");
  EXPECT_EQ(text("SELECT provider FROM transcriptions"), "Cloud-Gladia");
  EXPECT_EQ(text("SELECT json_extract(metadata, '$.dictation.formattedText') FROM notes"), "Hello from the cloud.");
  EXPECT_EQ(text("SELECT COUNT(*) FROM recordings"), "1");
  for (const auto& entry : std::filesystem::recursive_directory_iterator(home_.path())) {
    const auto name = entry.path().filename().string();
    EXPECT_FALSE(name.find(".recovery") != std::string::npos && name.ends_with(".json")) << entry.path();
  }
}

// Two of the dictation's control commands sent together, as a user's hands send them (a quick tap of the
// hotkey, a double tap, a push-to-talk press heard twice, a button and the hotkey together, Escape right behind
// the hotkey): each pair in a fresh session and home on the private sound server, whose microphone hums quietly
// all along so that every start hears its first audio at once. Each command acts on what the one before it
// made, every command answers within 10 s, and the microphone is never left on that the pair did not mean to
// leave on. Twenty pairs of each keep the suite within a few minutes under the sanitizers (a fresh session
// costs about 3 s on a loaded machine); --gtest_repeat runs as many more fresh pairs as wanted.
class QuickTapSession : public ::testing::Test {
 protected:
  static constexpr int kPairs = 20;
  static constexpr std::chrono::seconds kAnswerWithin{10};

  void SetUp() override {
    if (auto why = PrivatePulseServer::missing_reason()) GTEST_SKIP() << *why;
    auto started = PrivatePulseServer::start();
    ASSERT_TRUE(started) << started.error().to_string();
    sound_ = std::move(*started);
    sound_->feed_microphone(std::vector<std::int16_t>(16000 * 600, 200));
  }

  std::unique_ptr<InteractiveCliSession> fresh_session(const TempDir& home) {
    return std::make_unique<InteractiveCliSession>(
        home.path(), std::map<std::string, std::optional<std::string>>{
                         {"ORLIX_BACKEND_URL", backend_.base_url()},
                         {"ORLIX_MODEL_BASE_URL", backend_.base_url() + "/models/"}});
  }
  // Runs `body` for kPairs pairs, each with a fresh home and a fresh session in it, until a check fails.
  template <class Body>
  void for_each_fresh_pair(Body body) {
    for (int pair = 0; pair < kPairs && !HasFailure(); ++pair) {
      SCOPED_TRACE(pair);
      TempDir home;
      auto cli = fresh_session(home);
      body(home, *cli);
    }
  }
  // Sends both calls at once; their answers, each "(no answer)" when it did not come within kAnswerWithin.
  static std::pair<std::string, std::string> send_pair(InteractiveCliSession& cli, const std::string& first,
                                                       const std::string& second,
                                                       const std::string& first_args = "{}",
                                                       const std::string& second_args = "{}") {
    EXPECT_TRUE(cli.send("first", first, first_args));
    EXPECT_TRUE(cli.send("second", second, second_args));
    auto first_answer = cli.answer_within("first", kAnswerWithin);
    return {std::move(first_answer), cli.answer_within("second", kAnswerWithin)};
  }
  // The sound server holds no recording stream.
  bool no_recording_stream() {
    return sound_->run({"sh", "-c", "[ -z \"$(pactl list short source-outputs)\" ]"}).value_or(-1) == 0;
  }
  void expect_nothing_records(InteractiveCliSession& cli) {
    EXPECT_EQ(cli.call("get_recording_mode"), "ok:null") << "no session records";
    EXPECT_TRUE(no_recording_stream()) << "the microphone is off";
  }
  // The first value of `sql` in the database of the session under `home`.
  static std::string first_text(const TempDir& home, std::string_view sql) {
    auto pool = db::connect((home.path() / ".local/share/com.orlix.desktop/orlix.db").string());
    if (!pool) return "error";
    auto conn = (*pool)->acquire();
    return conn ? db::testing::first_value_text(**conn, sql) : "error";
  }
  // The private sound server's process: the pulseaudio whose arguments name its folder; -1 when none is found.
  pid_t sound_server_pid() const {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
      const std::string name = entry.path().filename().string();
      if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        continue;
      }
      std::ifstream in(entry.path() / "cmdline", std::ios::binary);
      const std::string arguments((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (arguments.starts_with("pulseaudio") && arguments.find(sound_->folder().string()) != std::string::npos) {
        return static_cast<pid_t>(std::stol(name));
      }
    }
    return -1;
  }
  // The session under `home` ended without a crash, a sanitizer's report, or a task that kept the runtime's end
  // waiting (a debug build reports each on standard error).
  static void expect_clean_end(const TempDir& home) {
    std::ifstream stderr_file(home.path() / "cli.stderr");
    const std::string err{std::istreambuf_iterator<char>(stderr_file), std::istreambuf_iterator<char>()};
    for (const char* ending :
         {"terminate", "AddressSanitizer", "runtime error", "after the runtime began to shut down"}) {
      EXPECT_EQ(err.find(ending), std::string::npos) << err;
    }
  }
  static std::string lifecycle_phase(InteractiveCliSession& cli) {
    const std::string lifecycle = cli.call("get_dictation_lifecycle");
    const auto snapshot = json::parse_value(std::string_view(lifecycle).substr(lifecycle.starts_with("ok:") ? 3 : 0));
    return snapshot && snapshot->is_object() ? (*snapshot)["phase"].get<std::string>() : lifecycle;
  }

  std::unique_ptr<PrivatePulseServer> sound_;
  FakeBackend backend_;
};

TEST_F(QuickTapSession, EveryStopSentWithItsStartEndsTheCaptureItWasSentFor) {
  // What a stop answers when it finds nothing of its dictation to stop.
  const std::set<std::string> refusals = {"err:No canonical lifecycle for active dictation",
                                          "err:No active dictation session", "err:Dictation is already stopping"};
  const std::set<std::string> ended = {"cancelled", "completed", "retryable_failure", "fatal_failure"};
  for_each_fresh_pair([&](const TempDir&, InteractiveCliSession& cli) {
    const auto [started, stopped] = send_pair(cli, "start_dictation", "stop_dictation_and_paste", "{}", R"({"paste":false})");
    EXPECT_EQ(started, "ok:null");
    EXPECT_FALSE(refusals.contains(stopped) || stopped.starts_with("(")) << stopped;
    expect_nothing_records(cli);
    EXPECT_TRUE(ended.contains(lifecycle_phase(cli)));
    EXPECT_EQ(cli.call("start_dictation"), "ok:null") << "the next start is accepted";
    EXPECT_EQ(cli.call("cancel_dictation"), "ok:null");
    EXPECT_EQ(cli.finish(), 0);
  });
}

TEST_F(QuickTapSession, OfTwoStartsSentTogetherOneRunsAndItsStopKeepsItsAudio) {
  for_each_fresh_pair([&](const TempDir& home, InteractiveCliSession& cli) {
    const auto [first, second] = send_pair(cli, "start_dictation", "start_dictation");
    EXPECT_EQ(std::set<std::string>({first, second}),
              (std::set<std::string>{"ok:null", "err:Audio capture is already active or finalizing"}));
    EXPECT_EQ(lifecycle_phase(cli), "capturing");
    EXPECT_FALSE(no_recording_stream()) << "the dictation records";
    std::this_thread::sleep_for(std::chrono::milliseconds(600));  // long enough a dictation to be kept
    EXPECT_TRUE(cli.send("stop", "stop_dictation_and_paste", R"({"paste":false})"));
    const std::string stopped = cli.answer_within("stop", kAnswerWithin);
    EXPECT_FALSE(stopped.starts_with("(")) << stopped;
    expect_nothing_records(cli);
    EXPECT_EQ(cli.finish(), 0);
    // With no transcription in this session the dictation waits, audio and all, for a retry.
    EXPECT_EQ(first_text(home, "SELECT COUNT(*) FROM recordings"), "1") << stopped;
    EXPECT_EQ(first_text(home, "SELECT COUNT(*) FROM notes WHERE json_extract(metadata, '$.pendingTranscription') = 1"),
              "1");
  });
}

TEST_F(QuickTapSession, ACancelSentWithItsStartLeavesTheMicrophoneOff) {
  for_each_fresh_pair([&](const TempDir&, InteractiveCliSession& cli) {
    const auto [started, cancelled] = send_pair(cli, "start_dictation", "cancel_dictation");
    EXPECT_EQ(started, "ok:null");
    EXPECT_EQ(cancelled, "ok:null");
    std::this_thread::sleep_for(std::chrono::seconds(1));  // nothing comes back on a second later
    expect_nothing_records(cli);
    EXPECT_EQ(lifecycle_phase(cli), "cancelled");
    EXPECT_EQ(cli.call("start_dictation"), "ok:null") << "the next start is accepted";
    EXPECT_EQ(cli.call("cancel_dictation"), "ok:null");
    EXPECT_EQ(cli.finish(), 0);
  });
}

TEST_F(QuickTapSession, TwoTogglesSentTogetherStartAndEndOneDictation) {
  for_each_fresh_pair([&](const TempDir&, InteractiveCliSession& cli) {
    const auto [first, second] = send_pair(cli, "toggle_dictation", "toggle_dictation");
    EXPECT_EQ(first, R"(ok:{"action":"started"})");
    EXPECT_FALSE(second.starts_with("(") || second == R"(ok:{"action":"started"})") << second;
    expect_nothing_records(cli);
    EXPECT_EQ(cli.call("toggle_dictation"), R"(ok:{"action":"started"})") << "the next toggle starts one";
    EXPECT_EQ(cli.call("cancel_dictation"), "ok:null");
    EXPECT_EQ(cli.finish(), 0);
  });
}

TEST_F(QuickTapSession, AStartSentWithACancelIsAccepted) {
  for_each_fresh_pair([&](const TempDir&, InteractiveCliSession& cli) {
    ASSERT_EQ(cli.call("start_dictation"), "ok:null");
    const auto [cancelled, started] = send_pair(cli, "cancel_dictation", "start_dictation");
    EXPECT_EQ(cancelled, "ok:null");
    EXPECT_EQ(started, "ok:null") << "the cancel let the microphone go before the start looked";
    EXPECT_EQ(lifecycle_phase(cli), "capturing");
    EXPECT_EQ(cli.call("cancel_dictation"), "ok:null");
    expect_nothing_records(cli);
    EXPECT_EQ(cli.finish(), 0);
  });
}

// The sound server stalls (as it does while a Bluetooth or USB device connects) right as a dictation starts, for
// longer than the stop sent behind it waits: the stop gives up, and once the server goes on the start throws
// away the capture it then gets. Nothing records afterwards, and the next start dictates.
TEST_F(QuickTapSession, AStopWhileTheSoundServerStallsTheStartLeavesTheMicrophoneOff) {
  TempDir home;
  auto cli = fresh_session(home);
  ASSERT_EQ(cli->call("get_recording_mode"), "ok:null");
  const pid_t server = sound_server_pid();
  ASSERT_GT(server, 0) << "the sound server's process was not found";
  const auto paused_at = std::chrono::steady_clock::now();
  ASSERT_EQ(::kill(server, SIGSTOP), 0);
  EXPECT_TRUE(cli->send("start", "start_dictation"));
  EXPECT_TRUE(cli->send("stop", "stop_dictation_and_paste", R"({"paste":false})"));
  // The server goes on only once the stop has given up (about 6 s after it arrived) and at least 8 s have passed,
  // so that a slow machine cannot let the start become active before the stop's wait runs out.
  EXPECT_EQ(cli->answer_within("stop", 2 * kAnswerWithin), "err:Dictation startup timed out");
  std::this_thread::sleep_until(paused_at + std::chrono::seconds(8));
  ASSERT_EQ(::kill(server, SIGCONT), 0);
  EXPECT_EQ(cli->answer_within("start", kAnswerWithin), "err:Dictation session ended while starting");

  std::this_thread::sleep_for(std::chrono::seconds(2));
  expect_nothing_records(*cli);
  EXPECT_EQ(cli->call("start_dictation"), "ok:null") << "the next start is accepted";
  EXPECT_EQ(lifecycle_phase(*cli), "capturing");
  EXPECT_FALSE(no_recording_stream()) << "the next dictation records";
  EXPECT_EQ(cli->call("cancel_dictation"), "ok:null");
  expect_nothing_records(*cli);
  EXPECT_EQ(cli->finish(), 0);
}

// Quitting right after a cancelled dictation, as a user who presses Escape and then quits: each fresh session
// signs in, sends two toggles together, then a start and its cancel, and ends its input while the relay starts of
// those dictations may still be connecting. It exits with code 0, and nothing on its standard error says that an
// exception or a sanitizer ended it.
TEST_F(QuickTapSession, QuittingRightAfterACancelledSignedInDictationEndsTheProcessCleanly) {
  const std::string token = auth::testing::session_token_for_an_hour("user_1", "sess_1");
  for_each_fresh_pair([&](const TempDir& home, InteractiveCliSession& cli) {
    ASSERT_EQ(cli.call("begin_clerk_session_sync", R"({"sessionId":"sess_1"})"), "ok:1");
    ASSERT_EQ(cli.call("set_clerk_token", R"({"token":")" + token + R"(","email":null,"expectedGeneration":1})"),
              "ok:null");
    const auto [first, second] = send_pair(cli, "toggle_dictation", "toggle_dictation");
    EXPECT_EQ(first, R"(ok:{"action":"started"})");
    EXPECT_FALSE(second.starts_with("(")) << second;
    EXPECT_EQ(cli.call("start_dictation"), "ok:null");
    EXPECT_EQ(cli.call("cancel_dictation"), "ok:null");
    EXPECT_EQ(cli.finish(), 0);
    expect_clean_end(home);
  });
}

// Signed out, a dictation's start waits a while for a sign-in token before it settles on batch transcription;
// a quit during that wait ends it with the application.
TEST_F(QuickTapSession, QuittingRightAfterADictationsStartEndsItsTokenWaitAtOnce) {
  for_each_fresh_pair([&](const TempDir& home, InteractiveCliSession& cli) {
    EXPECT_EQ(cli.call("start_dictation"), "ok:null");
    EXPECT_EQ(cli.finish(), 0);
    expect_clean_end(home);
  });
}

}  // namespace
}  // namespace orlix::testing
