// The application of the dictation formatting tests: the capture tests' app without a local model or live
// slot, signed in on demand against the shared fake backend, with an optional AI processor over the shared fake
// language model, and the audio end of a stop run with a bound.
//   sign_in();
//   backend_.script("POST", "/api/cloud/format", {format_reply("Hi.", "email")});
//   auto outcome = format({.transcript = "hi", .run_id = "r1"});
#pragma once

#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "auth_store/auth_store.h"
#include "capture/capture_app_test.h"
#include "dictation/dictation_formatter.h"
#include "dictation/recording_stop_task.h"
#include "orlix/ai/processor.h"
#include "orlix/ai/testing/fake_language_model_server.h"
#include "orlix/ai/testing/language_model_test_client.h"
#include "orlix/db/repository/settings.h"
#include "support/fake_backend.h"
#include "support/ready_within.h"

namespace orlix::testing {

inline net::testing::TestHttpReply format_reply(std::string_view formatted, std::string_view mode,
                                                float confidence = 0.9f) {
  return {.status = 200,
          .headers = {{"Content-Type", "application/json"}},
          .body = fmt::format(R"({{"formatted":"{}","detected_mode":"{}","confidence":{}}})", formatted, mode,
                              confidence)};
}

// Public, so that the table cases of a derived fixture reach the helpers.
class DictationAppTest : public CaptureAppTest {
 public:
  DictationAppTest() {
    with_model_ = false;
    with_live_transcription_ = false;
  }
  // The app shuts down while the fake backend still answers.
  ~DictationAppTest() override { app_.reset(); }
  void TearDown() override {
    if (app_) app_->steady.close();
  }

  auth::AuthStore& store() { return *state().auth_store(); }
  void publish_token(const std::string& token) {
    EXPECT_TRUE(store().set_clerk_session(token, std::nullopt, store().clerk_session_generation()));
  }
  void set_setting(std::string_view key, std::string_view value) {
    auto conn = state().db()->acquire();
    ASSERT_TRUE(conn);
    ASSERT_TRUE(db::SettingsRepository().set(**conn, key, value).has_value());
  }
  void set_outbound_blocked(bool offline_only, bool confirm_api_calls) {
    auto config = state().agent().config().write();
    config->privacy.offline_only = offline_only;
    config->privacy.confirm_api_calls = confirm_api_calls;
  }
  // An AI processor over the fake language model, in the state's slot.
  void install_processor() {
    *state().ai_processor()->write() = std::make_shared<const ai::AiProcessor>(
        ai::testing::make_test_client(model_),
        []() -> Result<std::shared_ptr<ai::Embedder>> { return error::Error::ai_processing("unused"); }, clock_,
        app().steady);
  }
  static net::testing::TestHttpReply model_format_reply(std::string_view text, std::string_view type = "email") {
    return ai::testing::FakeLanguageModelServer::text_reply(fmt::format(
        R"({{"content_type":"{}","formatted_text":"{}","confidence":0.8,"metadata":{{"recipient":"Ana"}}}})", type,
        text));
  }

  Expected<dictation::DictationFormatOutcome, std::string> format(const dictation::DictationFormatRequest& request) {
    return dictation::format_dictation_text(app().handle, request);
  }
  std::vector<net::testing::RecordedHttpRequest> format_requests() { return backend_.requests("/api/cloud/format"); }

  // The recording stop of the running capture, run on a thread of its own; nothing when the stop cannot be
  // claimed or still waits after 30 s of real time (see ready_within_30s).
  std::optional<dictation::StopResult<dictation::RecordingStopOutcome>> recording_stop_within_30s() {
    auto claim = audio().begin_recording_operation("stop");
    EXPECT_TRUE(claim) << "no stop claim";
    if (!claim) return std::nullopt;
    auto stopping = std::async(std::launch::async, [this, claim = std::move(*claim)]() mutable {
      return dictation::recording_stop_task(app().handle, audio().shared_from_this(), std::move(claim));
    });
    return ready_within_30s(stopping, app().steady);
  }

  FakeBackend backend_;
  ScopedEnv backend_url_{"ORLIX_BACKEND_URL", backend_.base_url()};
  ai::testing::FakeLanguageModelServer model_;
};

}  // namespace orlix::testing
