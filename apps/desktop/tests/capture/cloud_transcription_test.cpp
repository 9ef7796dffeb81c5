// The cloud transcription of a saved capture: the deadline, the one renewal of an expired session, the
// account and privacy guards, and the private copy that goes with the call.
#include "capture/cloud_transcription.h"

#include <gtest/gtest.h>

#include <future>
#include <set>

#include "auth_store/auth_store.h"
#include "auth_store/test_jwt.h"
#include "orlix/audio/testing/wav_file_builder.h"
#include "orlix/core/testing/manual_steady_clock.h"
#include "orlix/net/curl_http_client.h"
#include "support/fake_backend.h"
#include "test_support.h"

namespace orlix::capture {
namespace {

using net::testing::RecordedHttpRequest;
using net::testing::TestHttpReply;
using orlix::testing::FakeBackend;

// Drives transcribe_cloud_with_runtime through a real curl client and a real AuthStore against a
// fake HTTP backend, and reads the outcome from the result, the caller's token and the requests
// the backend recorded. A run first trades the session token for a cloud token, then posts the
// audio. Three hand-driven clocks stand in for wall time, the wait for a renewed token and the
// upload deadline, so no test sits out a real timeout. The runtime freezes the account and privacy
// generations, and tests move the live ones afterwards to make it stale.
TEST(CloudTranscriptionDeadline, GrowsWithTheRecording) {
  EXPECT_EQ(capture::cloud_transcription_deadline(125'000).count(), 51);
  EXPECT_EQ(capture::cloud_transcription_deadline(0).count(), 45);
  // Five hours already reaches the ceiling of 900 s, and the largest input must give the same
  // answer instead of overflowing into a short deadline.
  EXPECT_EQ(capture::cloud_transcription_deadline(5ull * 3600 * 1000).count(), 900);
  EXPECT_EQ(capture::cloud_transcription_deadline(UINT64_MAX).count(), 900);
}

class CaptureTranscriptionTest : public ::testing::Test {
 protected:
  CaptureTranscriptionTest() {
    token_waits_.set_auto_advance(true);  // a wait for a fresh token ends at its deadline at once
    // The store hands out a generation for this session and takes the token under it. The same
    // number goes into the runtime and into later renewals, which is what makes a renewal the same
    // session and not a new account.
    const auto generation = store_->begin_clerk_session_sync("sess_1");
    EXPECT_TRUE(store_->set_clerk_session(first_token_, std::nullopt, *generation));
    generation_ = *generation;
    audio_ = dir_.path() / "capture.wav";
    audio::testing::write_wav_file(audio_, {}, audio::testing::pcm16_bytes(std::vector<std::int16_t>(4800, 100)));
  }

  app::TranscriptionRuntime runtime() {
    // Built anew on each call from the store's present owner. A test that wants a stale runtime
    // calls this first and changes the account or the privacy counter afterwards.
    return app::TranscriptionRuntime{.auth_generation = generation_,
                                .owner_key = store_->local_owner_key(),
                                .cloud = cloud::CloudClient(backend_.base_url(), std::chrono::seconds(30), http_,
                                                            &upload_clock_),
                                .auth_store = store_,
                                .privacy_generation = privacy_,
                                .privacy_lock = privacy_lock_,
                                .privacy_generation_at_capture = 0};
  }

  // The token goes in by reference because the call writes back the one it ended up using; tests
  // compare it with renewed_token_.
  Expected<cloud::CloudTranscription, capture::TranscriptionFailure> transcribe(std::string& token,
                                                                        std::uint64_t duration_ms = 100) {
    return capture::transcribe_cloud_with_runtime(runtime(), token, audio_, duration_ms, "en", std::nullopt);
  }

  // Publishes a newer token of the same session, as the window does when the hosted service renews it.
  void publish_renewed_token() {
    EXPECT_TRUE(store_->set_clerk_session(renewed_token_, std::nullopt, generation_));
  }

  orlix::testing::TempDir dir_;
  std::filesystem::path audio_;
  FakeBackend backend_;
  std::shared_ptr<net::HttpClient> http_ = std::make_shared<net::CurlHttpClient>();
  time::testing::ManualClock wall_ = auth::testing::clock_at_now();
  time::testing::ManualSteadyClock token_waits_;
  time::testing::ManualSteadyClock upload_clock_;
  // The options keep the addresses of wall_ and token_waits_, so both clocks are declared before
  // the store.
  std::shared_ptr<auth::AuthStore> store_ =
      std::make_shared<auth::AuthStore>(auth::AuthStoreOptions{.clock = &wall_, .steady_clock = &token_waits_});
  std::shared_ptr<std::atomic<std::uint64_t>> privacy_ = std::make_shared<std::atomic<std::uint64_t>>(0);
  std::shared_ptr<app::RwLock<std::monostate>> privacy_lock_ = std::make_shared<app::RwLock<std::monostate>>();
  std::uint64_t generation_ = 0;
  // Atomic because the backend's handler runs on another thread while the test thread is blocked
  // in the call.
  std::atomic<int> transcribe_requests_{0};  // counted by routes that answer differently the second time
  const std::string first_token_ = auth::testing::session_token("user_1", "sess_1", 3600);
  const std::string renewed_token_ = auth::testing::session_token("user_1", "sess_1", 7200);
};

// The first post publishes a newer token before it answers 401, so the wait that follows finds it
// at once. The call then starts over: a new cloud token is asked for with the renewed session
// token, and the audio is posted again.
TEST_F(CaptureTranscriptionTest, ATokenRenewedAfterA401GetsASecondRunWithANewKey) {
  backend_.server().route("POST", "/api/cloud/transcribe", [this](const RecordedHttpRequest&) {
    if (++transcribe_requests_ == 1) {
      publish_renewed_token();
      return TestHttpReply{.status = 401};
    }
    return TestHttpReply{.body = FakeBackend::transcript_stream("renewed")};
  });
  std::string token = first_token_;
  auto result = transcribe(token);
  ASSERT_TRUE(result) << result.error().text();
  EXPECT_EQ(result->text, "renewed");
  EXPECT_EQ(token, renewed_token_);
  const auto posts = backend_.requests("/api/cloud/transcribe");
  ASSERT_EQ(posts.size(), 2u);
  // With the same key a backend could take the second post for a repeat of the first.
  EXPECT_NE(net::find_header(posts[0].headers, "X-Idempotency-Key"),
            net::find_header(posts[1].headers, "X-Idempotency-Key"));
  const auto mints = backend_.requests("/api/cloud/token");
  ASSERT_EQ(mints.size(), 2u);
  EXPECT_EQ(net::find_header(mints[1].headers, "Authorization"), "Bearer " + renewed_token_);
}

TEST_F(CaptureTranscriptionTest, ASecondExpiryEndsTheCall) {
  backend_.server().route("POST", "/api/cloud/transcribe", [this](const RecordedHttpRequest&) {
    // The renewal succeeds here, but the second run is refused as well. Two posts, not three, show
    // that a call renews once.
    if (++transcribe_requests_ == 1) publish_renewed_token();
    return TestHttpReply{.status = 401};
  });
  std::string token = first_token_;
  EXPECT_EQ(transcribe(token).error().text(), "Cloud transcription session expired after refresh");
  EXPECT_EQ(backend_.requests("/api/cloud/transcribe").size(), 2u);
}

TEST_F(CaptureTranscriptionTest, NoFreshTokenWithinTheWaitEndsTheCall) {
  // Nobody publishes a newer token, so the wait runs out; token_waits_ jumps to its deadline and
  // the test doesn't pause. Without a new token the audio is not posted again.
  backend_.script("POST", "/api/cloud/transcribe", {{.status = 401}});
  std::string token = first_token_;
  EXPECT_EQ(transcribe(token).error().text(), "Cloud transcription session expired and refresh failed");
  EXPECT_EQ(backend_.requests("/api/cloud/transcribe").size(), 1u);
}

// The backend's own "no speech" answer reaches the capture as its reason, with the backend's words as its text.
TEST_F(CaptureTranscriptionTest, TheBackendsNoSpeechAnswerIsItsReason) {
  backend_.script("POST", "/api/cloud/transcribe",
                  {{.body = "event: error\ndata: {\"error\":\"No speech detected in the upload\"}\n\n"}});
  std::string token = first_token_;
  const auto result = transcribe(token);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind(), TranscriptionFailureReason::NoSpeech);
  EXPECT_EQ(result.error().text(), "Server error: No speech detected in the upload");
}

TEST_F(CaptureTranscriptionTest, ANewerTokenInTheStoreIsAdoptedBeforeTheFirstRun) {
  // The store is already ahead of the token the caller holds. Adopting it first saves a run that
  // would start with the older one.
  publish_renewed_token();
  std::string token = first_token_;
  ASSERT_TRUE(transcribe(token));
  EXPECT_EQ(token, renewed_token_);
  EXPECT_EQ(net::find_header(backend_.requests("/api/cloud/token").at(0).headers, "Authorization"),
            "Bearer " + renewed_token_);
}

TEST_F(CaptureTranscriptionTest, AnAccountChangeSendsNothing) {
  // The runtime is taken while the account is signed in and used after clear(), like a capture
  // whose owner signs out during processing. The empty request list covers the token request too,
  // not just the upload.
  auto bound = runtime();
  store_->clear();
  std::string token = first_token_;
  auto result = capture::transcribe_cloud_with_runtime(bound, token, audio_, 100, std::nullopt, std::nullopt);
  EXPECT_EQ(result.error().text(), app::kAccountChangedWhileProcessing);
  EXPECT_EQ(result.error().kind(), TranscriptionFailureReason::AccountChanged);
  EXPECT_TRUE(backend_.requests().empty());
}

TEST_F(CaptureTranscriptionTest, TheDeadlineStopsARequestStillInFlight) {
  // The handler blocks on this gate, so the request stays open until the test lets it go; the 500
  // is never the result the caller sees.
  auto& held = backend_.server().make_gate();
  backend_.server().route("POST", "/api/cloud/transcribe", [&held](const RecordedHttpRequest&) {
    held.wait();
    return TestHttpReply{.status = 500};
  });
  std::string token = first_token_;
  auto running = std::async(std::launch::async, [&] { return transcribe(token, 125'000); });
  // The clock may move only once the watcher sleeps on it. Moved earlier, the 51 s would pass
  // before the watcher had set its deadline, and the call would hang on the closed gate.
  upload_clock_.wait_for_sleepers(1);  // the deadline's watcher
  upload_clock_.advance(std::chrono::seconds(51));
  EXPECT_EQ(running.get().error().text(), "Cloud transcription timed out after 51s");
  // Lets the blocked handler return, so the backend is not left with a waiting request.
  held.open();
}

// A backend on 127.0.0.2 gets the Ogg Opus copy, made in this test's own temporary folder.
class CapturePrivacyTest : public CaptureTranscriptionTest {
 protected:
  CapturePrivacyTest() : tmpdir_("TMPDIR", tmp_.path().string()) {}
  FakeBackend remote_{"127.0.0.2"};
  orlix::testing::TempDir tmp_;
  // Comes after tmp_ because it needs that folder's path.
  orlix::testing::ScopedEnv tmpdir_;
};

TEST_F(CapturePrivacyTest, APrivacyChangeBeforeTheUploadSendsNothingAndRemovesTheCopy) {
  auto bound = runtime();
  bound.cloud = cloud::CloudClient(remote_.base_url(), std::chrono::seconds(30), http_, &upload_clock_);
  std::string token = first_token_;
  // Declared outside the block that holds the lock: destroying a future from std::async waits for
  // its task, and that task needs the lock to finish.
  std::future<Expected<cloud::CloudTranscription, capture::TranscriptionFailure>> running;
  {
    // The privacy command holds the lock alone while it changes the settings.
    auto change = privacy_lock_->write();
    running = std::async(std::launch::async, [&] {
      return capture::transcribe_cloud_with_runtime(bound, token, audio_, 61'000, std::nullopt, std::nullopt);
    });
    // The copy exists once the preparation is done; the upload then waits for the lock.
    while (std::filesystem::is_empty(tmp_.path())) std::this_thread::yield();
    // Moved while the copy exists and the upload waits for the lock. Once the block ends, the call
    // compares the counter, now 1, with the 0 in its runtime and gives up before posting.
    privacy_->fetch_add(1);
  }
  const auto failure = running.get().error();
  EXPECT_EQ(failure.text(), app::kPrivacyChangedWhileProcessing);
  EXPECT_EQ(failure.kind(), TranscriptionFailureReason::PrivacyChanged);
  EXPECT_TRUE(remote_.requests("/api/cloud/transcribe").empty());
  EXPECT_TRUE(std::filesystem::is_empty(tmp_.path()));
}

TEST_F(CapturePrivacyTest, TheCopyIsUploadedAndRemovedAfterwards) {
  auto bound = runtime();
  bound.cloud = cloud::CloudClient(remote_.base_url(), std::chrono::seconds(30), http_, &upload_clock_);
  std::string token = first_token_;
  auto result = capture::transcribe_cloud_with_runtime(bound, token, audio_, 61'000, std::nullopt, std::nullopt);
  ASSERT_TRUE(result) << result.error().text();
  const auto post = remote_.requests("/api/cloud/transcribe").at(0);
  // The source is a WAV, so this type shows that the converted copy was sent.
  EXPECT_EQ(post.form_part("audio")->content_type, "audio/ogg");
  EXPECT_TRUE(std::filesystem::is_empty(tmp_.path()));
}

}  // namespace
}  // namespace orlix::capture
