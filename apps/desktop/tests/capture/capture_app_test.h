// The application of the capture-command tests (capture, append, the pending queue, reprocessing): a TestApp
// started on first use, on the sign-in clock of the test tokens, with the fake audio service, a local model file
// checked by the fake recogniser and a scripted direct live slot; the knobs below, set before the first app(),
// leave parts out, and customize() lets a fixture add its own dependencies.
//   start_capture();
//   const auto reply = ok_value("stop_and_transcribe");
//   EXPECT_EQ(reply["transcription"]["text"], "Hello world.");
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "auth_store/test_jwt.h"
#include "orlix/core/testing/log_capture.h"
#include "orlix/db/testing/first_value_text.h"
#include "orlix/stt/testing/fake_whisper_runtime.h"
#include "support/test_app.h"

namespace orlix::testing {

// Public, so that the table cases of a derived fixture reach the helpers and fakes through the fixture.
class CaptureAppTest : public ::testing::Test {
 public:
  TestApp& app() {
    if (!app_) {
      if (with_model_) {
        std::filesystem::create_directories(models_.path());
        std::ofstream(models_.path() / "ggml-base.bin") << "model";
      }
      app_ = std::make_unique<TestApp>(
          [this](app::AppStateDeps& deps) {
            deps.clock = &clock_;
            if (no_audio_backend_) deps.audio_factory = nullptr;
            if (with_live_transcription_) deps.live_transcription = live_;
            if (with_model_) {
              deps.transcription_engine.whisper_runtime = whisper_;
              if (deps.storage_layout) deps.storage_layout->models_dir = models_.path();
            }
            customize(deps);
          },
          core_options_, agent_toml_);
    }
    return *app_;
  }
  const app::AppState& state() { return *app().handle.state; }
  app::testing::FakeAudioService& audio() {
    if (!app().audio.last()) app().handle.state->audio_input().ensure_initialized();
    return *app().audio.last();
  }

  std::string call(std::string_view command, std::string_view args = "{}") { return app().call(command, args); }
  // The reply's JSON value; a failed call is a test failure, and a failed call or parse gives null.
  json::Value ok_value(std::string_view command, std::string_view args = "{}") {
    const auto r = app().respond(command, args);
    EXPECT_TRUE(r.ok) << command << ": " << r.body;
    auto value = json::parse_value(r.body);
    return value ? std::move(*value) : json::Value(nullptr);
  }
  // Signs in through the page's commands with a test token of user_1 in session sess_1.
  void sign_in() {
    ASSERT_EQ(call("begin_clerk_session_sync", R"({"sessionId":"sess_1"})"), "ok:1");
    ASSERT_EQ(call("set_clerk_token", R"({"token":")" + auth::testing::session_token("user_1", "sess_1") +
                                          R"(","email":null,"expectedGeneration":1})"),
              "ok:null");
  }
  // A started capture whose stop will give `seconds` of audio.
  void start_capture(std::string_view args = "{}", double seconds = 1.0) {
    ASSERT_EQ(call("start_recording", args), R"(ok:"Recording started")");
    audio().set_stop_samples(std::vector<std::int16_t>(static_cast<std::size_t>(16000 * seconds), 700));
  }

  // The first value of the query's first row as text (see first_value_text); "error" without a connection.
  std::string text(std::string_view sql) {
    auto conn = state().db()->acquire();
    return conn ? db::testing::first_value_text(**conn, sql) : "error";
  }
  void exec(std::string_view sql) {
    auto conn = state().db()->acquire();
    ASSERT_TRUE(conn);
    ASSERT_TRUE((*conn)->execute_script(sql).has_value()) << sql;
  }
  // The note's metadata value at `path`, "NULL" when absent.
  std::string meta(std::int64_t note_id, std::string_view path) {
    return text(fmt::format("SELECT COALESCE(json_extract(metadata, '$.{}'), 'NULL') FROM notes WHERE id = {}", path,
                            note_id));
  }
  // The note's tag names, sorted, comma-separated.
  std::string tags_of(std::int64_t note_id) {
    return text(fmt::format("SELECT COALESCE(group_concat(name, ','), '') FROM (SELECT tags.name FROM note_tags JOIN "
                            "tags ON tags.id = note_tags.tag_id WHERE note_tags.note_id = {} ORDER BY tags.name)",
                            note_id));
  }

  // The events of `names`, in order, as "name:payload".
  std::vector<std::string> events_of(std::initializer_list<std::string_view> names) {
    std::vector<std::string> out;
    for (const auto& e : app().events.events()) {
      for (auto n : names) {
        if (e.name == n) out.push_back(e.name + ":" + e.payload.dump());
      }
    }
    return out;
  }
  // Whether / how many log lines were written that start with `start`.
  bool logged(std::string_view start) { return logs_.has_starting_with(start); }
  std::size_t logged_count(std::string_view start) { return logs_.count_starting_with(start); }

  // Adds a fixture's own dependencies after the shared ones are set.
  virtual void customize(app::AppStateDeps& /*deps*/) {}

  // What the app is started with; read by the first app().
  bool with_model_ = true;               // the local model file and the fake recogniser
  bool with_live_transcription_ = true;  // the scripted direct live slot
  bool no_audio_backend_ = false;        // a build without an audio backend: recording stays unavailable
  std::optional<std::string> agent_toml_;  // the agent configuration file the state loads at start
  app::CoreOptions core_options_;          // what the core is built from (the local text models' runner)

  log::testing::LogCapture logs_;
  time::testing::ManualClock clock_ = auth::testing::clock_at_now();  // the test tokens' "now"
  TempDir models_;
  std::shared_ptr<stt::testing::FakeWhisperRuntime> whisper_ = std::make_shared<stt::testing::FakeWhisperRuntime>();
  std::shared_ptr<app::testing::ScriptedDirectLiveTranscription> live_ =
      std::make_shared<app::testing::ScriptedDirectLiveTranscription>();
  std::unique_ptr<TestApp> app_;
};

}  // namespace orlix::testing
