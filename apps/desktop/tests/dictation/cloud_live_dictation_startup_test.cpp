// The relayed live start of a dictation against the shared fake backend (token route and live relay, reached
// through its in-process connector) on the manual clocks: the token at hand, late or missing, a dictation that
// ended while the relay connected, and the single retry after the backend refused the token.
#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "cloud_live/cloud_live_transcription_manager.h"
#include "dictation/cloud_live_dictation_startup.h"
#include "dictation/dictation_app_test.h"

namespace orlix::testing {
namespace {

using namespace std::chrono_literals;
using app::RecordingMode;
using app::RecordingPhase;

class CloudLiveDictationStartupTest : public DictationAppTest {
 public:
  void customize(app::AppStateDeps& deps) override { deps.web_sockets = backend_.relay_connector(); }
  ~CloudLiveDictationStartupTest() override {
    if (app_) state().cloud_live()->abort_active();
  }

  // A running dictation of the account signed in now, as a start leaves it for its relay task.
  dictation::CloudLiveDictationStartup running_dictation() {
    auto& capture = state().capture();
    const auto generation = capture.advance_dictation_generation();
    capture.start_recording_session_with_phase(RecordingMode::Dictation, RecordingPhase::Active, std::nullopt);
    const auto owner = capture.current_capture_owner_context();
    return {.stamp = {.dictation_generation = generation,
                      .capture_generation = capture.advance_capture_generation(),
                      .privacy_generation = capture.privacy_generation()->load(),
                      .owner = owner},
            .access_token = store().get_access_token_for_generation(owner.session_generation),
            .audio = audio().shared_from_this()};
  }
  void run(dictation::CloudLiveDictationStartup startup) {
    dictation::run_cloud_live_dictation_startup(app().handle, std::move(startup));
  }
  bool relay_running() { return state().cloud_live()->take_active().has_value(); }
  std::vector<std::string> relay_texts() {
    std::vector<std::string> out;
    for (const auto& m : backend_.relay_received()) {
      if (m.kind == net::WebSocketMessageKind::Text) out.push_back(m.data);
    }
    return out;
  }
  std::size_t mints() { return backend_.requests("/api/cloud/token").size(); }
  // Every connection of the pool, so that the vocabulary waits out its budget asleep on the clock.
  std::vector<db::ConnectionPool::Lease> hold_every_connection() {
    std::vector<db::ConnectionPool::Lease> leases;
    for (int i = 0; i < 4; ++i) leases.push_back(std::move(*state().db()->acquire()));
    return leases;
  }
};

TEST_F(CloudLiveDictationStartupTest, ATokenAtHandStartsTheRelayAtOnce) {
  sign_in();
  const auto startup = running_dictation();
  ASSERT_TRUE(startup.access_token);
  run(startup);
  EXPECT_FALSE(logged("No backend auth token at dictation start"));
  EXPECT_TRUE(logged("Dictation cloud-live transcription started (source: 16000Hz -> 16kHz via backend relay, "
                     "startup_ms=0, token_wait_ms=0, vocab_terms=0, auth_retry=false)"));
  backend_.wait_for_relay_received(1);
  EXPECT_EQ(relay_texts().front(), R"({"language":null,"type":"start","vocabulary":[]})");
  EXPECT_TRUE(relay_running());
}

TEST_F(CloudLiveDictationStartupTest, ACaptureRateTheAudioThreadCannotTellFallsBackTo44100) {
  sign_in();
  audio().set_sample_rate_error(error::Error::audio("Audio thread not running"));
  run(running_dictation());
  EXPECT_TRUE(logged("Dictation cloud-live transcription started (source: 44100Hz -> 16kHz via backend relay"));
  EXPECT_TRUE(relay_running());
}

TEST_F(CloudLiveDictationStartupTest, ALateTokenIsAwaitedWhileALateVocabularyIsLeftOut) {
  sign_in();
  clock_.advance(3700s);  // past the signed-in token's hour
  auto startup = running_dictation();
  ASSERT_FALSE(startup.access_token) << "the cached token has expired";
  auto leases = hold_every_connection();
  std::thread task([&] { run(startup); });
  app().steady.wait_for_sleepers(2);  // the token wait and the vocabulary's budget
  app().steady.advance(1200ms);
  publish_token(auth::testing::session_token("user_1", "sess_1", 7200));
  task.join();
  leases.clear();
  EXPECT_TRUE(logged("No backend auth token at dictation start; waiting up to 2500ms before cloud-live fallback"));
  EXPECT_TRUE(logged("Backend auth token became available after 1200ms; proceeding with cloud-live dictation"));
  EXPECT_TRUE(logged("Skipping dictation vocabulary for cloud-live after 150ms startup budget"));
  backend_.wait_for_relay_received(1);
  EXPECT_EQ(relay_texts().front(), R"({"language":null,"type":"start","vocabulary":null})");
  EXPECT_TRUE(relay_running());
}

// Quitting while a start on the blocking pool waits for its token and its vocabulary ends the start at once.
TEST_F(CloudLiveDictationStartupTest, AShutdownEndsAStartThatWaitsForItsToken) {
  sign_in();
  clock_.advance(3700s);  // past the signed-in token's hour
  auto startup = running_dictation();
  ASSERT_FALSE(startup.access_token);
  dictation::spawn_cloud_live_dictation_startup(app().handle, startup);
  app().steady.wait_for_sleepers(1);  // the token wait, or the vocabulary's budget before it
  EXPECT_LT(app().timed_shutdown(), TestApp::kPromptShutdown);
  EXPECT_FALSE(logged("Backend auth token became available"));
  EXPECT_FALSE(relay_running());
}

// Quitting while the relay's session is still being opened ends the start at once; the opening goes on alone.
TEST_F(CloudLiveDictationStartupTest, AShutdownEndsAStartWhoseRelayIsStillOpening) {
  sign_in();
  const auto startup = running_dictation();
  ASSERT_TRUE(startup.access_token);
  std::promise<void> minting;
  std::promise<void> release;
  backend_.hold_next("POST", "/api/cloud/token", [&, released = release.get_future().share()] {
    minting.set_value();
    released.wait();
  });
  dictation::spawn_cloud_live_dictation_startup(app().handle, startup);
  minting.get_future().wait();
  app().steady.wait_for_sleepers(1);  // the start's wait for its provider task
  EXPECT_LT(app().timed_shutdown(), TestApp::kPromptShutdown);
  release.set_value();
  EXPECT_FALSE(relay_running());
}

TEST_F(CloudLiveDictationStartupTest, WithoutATokenTheDictationStaysOnBatch) {
  const auto startup = running_dictation();  // signed out: no token ever comes
  // Both waits asleep before the clock moves, so the token's is measured from its own start.
  auto leases = hold_every_connection();
  std::thread task([&] { run(startup); });
  app().steady.wait_for_sleepers(2);  // the token wait and the vocabulary's budget
  app().steady.advance(2500ms);
  task.join();
  leases.clear();
  EXPECT_TRUE(logged("No backend auth token available after 2500ms; using batch transcription fallback for this "
                     "dictation"));
  EXPECT_EQ(mints(), 0u);
  EXPECT_FALSE(relay_running());
}

TEST_F(CloudLiveDictationStartupTest, ARelayThatConnectsAfterTheStopIsRemovedAgain) {
  sign_in();
  const auto startup = running_dictation();
  backend_.hold_next("POST", "/api/cloud/token",
                     [&] { state().capture().set_recording_phase(RecordingPhase::Stopping); });
  run(startup);
  EXPECT_TRUE(logged("Cloud-live startup completed after capture end; removing only its stale relay session "
                     "(generation=" + std::to_string(startup.stamp.dictation_generation) + ", session_generation=1)"));
  EXPECT_FALSE(relay_running());

  state().capture().end_recording_session();
  const auto stale = running_dictation();
  state().capture().set_recording_phase(RecordingPhase::Stopping);
  run(stale);
  EXPECT_TRUE(logged("Skipping cloud-live dictation startup for stale generation=" +
                     std::to_string(stale.stamp.dictation_generation)));
  EXPECT_EQ(mints(), 1u) << "a stale dictation mints nothing";
}

TEST_F(CloudLiveDictationStartupTest, AStopDuringTheConnectCancelsTheStart) {
  sign_in();
  const auto startup = running_dictation();
  backend_.hold_next("POST", "/api/cloud/token", [&] { state().cloud_live()->abort_active(); });
  run(startup);
  EXPECT_TRUE(logged("Failed to start dictation cloud-live transcription: Audio error: Cloud live session startup was "
                     "cancelled. Falling back to batch mode."));
  EXPECT_FALSE(relay_running());
}

// A start whose token the backend refused (the mint's 401, the relay's 401 at its handshake) is tried once more
// when a refreshed token has come meanwhile; every other failure goes straight to batch, a fresh token or not.
TEST_F(CloudLiveDictationStartupTest, OnlyARefusedTokenIsRetriedOnceWithARefreshedToken) {
  const struct {
    const char* name;
    int mint_status;                   // 0: the token is minted
    std::optional<int> relay_refusal;  // the handshake's status; 0: dropped unanswered
    bool refreshed;                    // a new backend token arrives during the first mint
    bool token_refused;
    std::size_t mints;
  } cases[] = {
      {"mint_401", 401, std::nullopt, true, true, 2},
      {"mint_401_same_token", 401, std::nullopt, false, true, 1},
      {"relay_401", 0, 401, true, true, 2},
      {"relay_404", 0, 404, true, false, 1},
      {"relay_unreachable", 0, 0, true, false, 1},
      {"mint_server_error", 500, std::nullopt, true, false, 1},
  };
  std::int64_t refreshed_ttl = 7200;  // each case's refreshed token differs from every token before it
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sign_in();
    const auto startup = running_dictation();
    const auto mints_before = mints();
    const auto refusals_before = logged_count("Cloud-live startup auth error (");
    const auto fallbacks_before = logged_count("Failed to start dictation cloud-live transcription: ");
    const auto retries_before = logged_count("Retrying cloud-live startup with refreshed backend token");
    if (c.mint_status != 0) backend_.script_token({{.status = c.mint_status, .body = "refused"}});
    if (c.relay_refusal) backend_.refuse_next_relay(*c.relay_refusal);
    if (c.refreshed) {
      refreshed_ttl += 60;
      backend_.hold_next("POST", "/api/cloud/token",
                         [&] { publish_token(auth::testing::session_token("user_1", "sess_1", refreshed_ttl)); });
    }
    run(startup);
    EXPECT_EQ(logged_count("Cloud-live startup auth error (") - refusals_before, c.token_refused ? 1u : 0u);
    EXPECT_EQ(mints() - mints_before, c.mints);
    const bool retried = c.mints == 2;
    EXPECT_EQ(logged_count("Retrying cloud-live startup with refreshed backend token") - retries_before,
              retried ? 1u : 0u);
    EXPECT_EQ(logged_count("Failed to start dictation cloud-live transcription: ") - fallbacks_before,
              retried ? 0u : 1u);
    EXPECT_EQ(relay_running(), retried);
    state().capture().end_recording_session();
  }
  EXPECT_TRUE(logged("Retrying cloud-live startup with refreshed backend token after 0ms extra wait"));
  EXPECT_TRUE(logged("Dictation cloud-live transcription started (source: 16000Hz -> 16kHz via backend relay, "
                     "startup_ms=0, token_wait_ms=0, vocab_terms=0, auth_retry=true)"));
}

}  // namespace
}  // namespace orlix::testing
