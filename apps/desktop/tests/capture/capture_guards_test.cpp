// The guards of a capture's background work: the delivery fence and the command reply after an account change,
// the privacy check before a token is resolved, and the renewal of a password session's token through the
// backend.
#include "app/capture_delivery_fence.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "auth_store/auth_store.h"
#include "auth_store/test_jwt.h"
#include "app/transcription_runtime.h"
#include "capture/stopped_capture.h"
#include "orlix/core/testing/log_capture.h"
#include "orlix/net/curl_http_client.h"
#include "orlix/net/testing/refusing_port.h"
#include "support/fake_backend.h"
#include "support/test_app.h"

namespace orlix::capture {
namespace {

using net::testing::RecordedHttpRequest;
using net::testing::TestHttpReply;
using orlix::testing::FakeBackend;

// Tests here take an owner context, change the account through the store, and then deliver with
// the old context. The fence and deliver_to_capture_owner compare that context with the state's
// present one, so the order of owner_now and sign_in decides whether a test sees a delivery or a
// suppression.
class CaptureFenceTest : public ::testing::Test {
 protected:
  // The store judges the session tokens by the app's clock, which stands where the tokens were issued.
  CaptureFenceTest() { app_.clock.set(time::Timestamp{std::chrono::seconds(auth::testing::kNow)}); }
  // Signs `user` in through the hosted session `sid`, as the window does.
  void sign_in(std::string_view user, std::string_view sid) {
    // The store hands out a generation when the sync begins, and set_clerk_session has to present
    // it with the token. The ASSERT macros return from the function on failure, which is why this
    // helper must return void.
    const auto generation = store().begin_clerk_session_sync(sid);
    ASSERT_TRUE(generation);
    ASSERT_TRUE(store().set_clerk_session(auth::testing::session_token(user, sid, 3600), std::nullopt, *generation));
  }
  auth::AuthStore& store() { return *app_.handle.state->auth_store(); }
  const app::AppState& state() { return *app_.handle.state; }
  app::CaptureOwnerContext owner_now() { return state().capture().current_capture_owner_context(); }
  // Takes the owner by value, so a test can reuse one context for several deliveries. The context
  // is the one the test saved, while the state it is checked against is the live one.
  app::CaptureDeliveryFence fence(app::CaptureOwnerContext owner) {
    return app::CaptureDeliveryFence(std::move(owner), app_.handle.state, app_.events);
  }

  orlix::testing::TestApp app_;
  log::testing::LogCapture logs_;
};

TEST_F(CaptureFenceTest, DeliversWhileTheOwnerIsSignedIn) {
  sign_in("user_1", "sess_1");
  const auto owner = owner_now();
  fence(owner).emit_body("note-created", 7);
  fence(owner).emit("processing-cancelled");
  fence(owner).emit("processing-complete", json::Value{{"id", 7}});
  const auto events = app_.events.events();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].name, "note-created");
  EXPECT_EQ(events[0].payload, json::Value(7));
  EXPECT_TRUE(events[1].payload.is_null());
  EXPECT_EQ(events[2].payload, (json::Value{{"id", 7}}));
  const auto reply = deliver_to_capture_owner(state(), owner, CaptureResultResponse{.note_id = 42});
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->note_id, 42);
  EXPECT_EQ(app::ensure_auth_owner_unchanged(state(), owner.owner_key), std::nullopt);
}

// The owner is read before any sign-in, so its key is the signed-out one. After sign_in the
// state's key belongs to user_1, and the event, the reply and the key check all have to notice the
// difference.
TEST_F(CaptureFenceTest, ACaptureMadeSignedOutStaysWithItsAccount) {
  const auto owner = owner_now();
  ASSERT_EQ(owner.owner_key, contracts::kSignedOutOwnerKey);
  sign_in("user_1", "sess_1");
  fence(owner).emit_body("note-created", 7);
  EXPECT_TRUE(app_.events.events().empty());
  EXPECT_TRUE(logs_.has_starting_with("Suppressed capture event after account switch"));
  const auto reply = deliver_to_capture_owner(state(), owner, CaptureResultResponse{.note_id = 42});
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().kind(), CaptureFailureKind::Failed);
  EXPECT_EQ(reply.error().text(), "Capture saved to its original account. Sign back in to view it.");
  EXPECT_TRUE(logs_.has_starting_with("Suppressed capture result after account switch"));
  EXPECT_EQ(app::ensure_auth_owner_unchanged(state(), owner.owner_key), std::string(app::kAccountChangedWhileProcessing));
}

// Signing out and back into the same account keeps the key but not the session.
TEST_F(CaptureFenceTest, TheSameKeyInANewSessionIsAnotherDelivery) {
  sign_in("user_1", "sess_1");
  const auto owner = owner_now();
  // clear ends the first session, and the second sign-in brings the same key back under a new
  // generation. The two ASSERT lines below pin that setup, as the test would prove nothing if the
  // generations were equal.
  store().clear();
  sign_in("user_1", "sess_2");
  ASSERT_EQ(owner_now().owner_key, owner.owner_key);
  ASSERT_NE(owner_now().session_generation, owner.session_generation);
  fence(owner).emit("processing-cancelled");
  EXPECT_TRUE(app_.events.events().empty());
  EXPECT_EQ(deliver_to_capture_owner(state(), owner, CaptureResultResponse{.note_id = 1}).error().text(),
            app::kCaptureSavedToOriginalAccount);
  // This check is given the key alone, so it reports no change here, although the fence, whose
  // context also holds the session generation, has just refused the same owner.
  EXPECT_EQ(app::ensure_auth_owner_unchanged(state(), owner.owner_key), std::nullopt);
}

TEST_F(CaptureFenceTest, TheSnapshotSharesTheStatesCounterAndLock) {
  sign_in("user_1", "sess_1");
  const auto runtime = app::TranscriptionRuntime::snapshot_for_capture(state(), owner_now());
  EXPECT_EQ(runtime.owner_key, owner_now().owner_key);
  EXPECT_EQ(runtime.auth_generation, owner_now().session_generation);
  // Equal pointers show that the snapshot holds the state's own lock. With a separate lock object
  // the capture and the state would no longer exclude each other.
  EXPECT_EQ(runtime.privacy_lock, state().capture().privacy_lock());
  EXPECT_EQ(runtime.transcription_service, state().transcription_service());
  EXPECT_FALSE(runtime.privacy_changed());
  // The snapshot shares this counter but remembers the value it had at capture. One increment on
  // the state's side makes the two differ, so privacy_changed flips without a new snapshot.
  state().capture().privacy_generation()->fetch_add(1);
  EXPECT_TRUE(runtime.privacy_changed());
  EXPECT_EQ(runtime.resolve_access_token().error(),
            app::TokenFailure(app::TokenFailureKind::PrivacyChanged, std::string(app::kPrivacyChangedWhileProcessing)));
}

// A password session's token renewed through the shared fake backend.
class TokenRefreshTest : public ::testing::Test {
 protected:
  // value_or(0) is used because the ASSERT macros cannot stand in a constructor. store_ and
  // generation_ have initialisers of their own, so both exist before this body runs.
  TokenRefreshTest() {
    generation_ = store_->begin_password_session(kAccessToken, kRefreshToken, "ada@example.com").value_or(0);
  }

  // Binds a runtime to the session opened in the constructor. privacy_generation_at_capture is 0,
  // the value privacy_ starts with, so the runtime counts as unchanged until a test increments
  // privacy_. Without an http argument the shared client http_ is used.
  app::TranscriptionRuntime runtime(std::string base_url, std::shared_ptr<net::HttpClient> http = nullptr) {
    return app::TranscriptionRuntime{.auth_generation = generation_,
                                .owner_key = store_->local_owner_key(),
                                .cloud = cloud::CloudClient(std::move(base_url), std::chrono::seconds(30),
                                                            http ? std::move(http) : http_),
                                .auth_store = store_,
                                .privacy_generation = privacy_,
                                .privacy_lock = std::make_shared<app::RwLock<std::monostate>>(),
                                .privacy_generation_at_capture = 0};
  }
  app::AppResult<std::optional<std::string>> refresh(const std::string& base_url) {
    return app::refresh_runtime_access_token(*store_, runtime(base_url).cloud, generation_);
  }
  void expect_no_token_logged() {
    for (const auto& line : logs_.lines()) {
      EXPECT_EQ(line.message.find(kRefreshToken), std::string::npos) << line.message;
      EXPECT_EQ(line.message.find(kNewToken), std::string::npos) << line.message;
    }
  }

  static constexpr const char* kAccessToken = "old-access-token";
  static constexpr const char* kRefreshToken = "refresh-token-secret";
  static constexpr const char* kNewToken = "renewed-access-token";
  // Declared ahead of the backend, the client and the store, so it is constructed before them and
  // destroyed after them.
  log::testing::LogCapture logs_;
  FakeBackend backend_;
  std::shared_ptr<net::HttpClient> http_ = std::make_shared<net::CurlHttpClient>();
  std::shared_ptr<auth::AuthStore> store_ = std::make_shared<auth::AuthStore>();
  std::shared_ptr<std::atomic<std::uint64_t>> privacy_ = std::make_shared<std::atomic<std::uint64_t>>(0);
  std::uint64_t generation_ = 0;
};

TEST_F(TokenRefreshTest, ARenewedTokenIsStoredAndAnswered) {
  backend_.script("POST", "/api/auth/refresh", {{.body = R"({"access_token":"renewed-access-token","extra":1})"}});
  const auto token = refresh(backend_.base_url());
  ASSERT_TRUE(token) << token.error().text();
  EXPECT_EQ(*token, kNewToken);
  EXPECT_EQ(store_->get_access_token_for_generation(generation_), kNewToken);
  const auto sent = backend_.requests("/api/auth/refresh").at(0);
  EXPECT_EQ(json::parse_value(sent.body).value(), (json::Value{{"refresh_token", kRefreshToken}}));
  EXPECT_FALSE(net::find_header(sent.headers, "Authorization"));
  expect_no_token_logged();
}

TEST_F(TokenRefreshTest, ARefusalIsNoTokenAndNoError) {
  const auto token = refresh(backend_.base_url());  // the route's default answer is 401
  // A 401 counts as a successful call with an empty answer: the outer result holds, the optional
  // inside is empty. The old access token stays in the store under its generation.
  ASSERT_TRUE(token) << token.error().text();
  EXPECT_EQ(*token, std::nullopt);
  EXPECT_EQ(store_->get_access_token_for_generation(generation_), kAccessToken);
  expect_no_token_logged();
}

TEST_F(TokenRefreshTest, AReplyWithoutATokenIsInvalid) {
  // The two scripted replies are used in order: the first is valid JSON without the field, the
  // second does not parse. Both end as InvalidReply, but the second also carries the parser's
  // error as its cause.
  backend_.script("POST", "/api/auth/refresh", {{.body = "{}"}, {.body = "not json"}});
  const auto empty = refresh(backend_.base_url());
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().kind(), app::AppFailureKind::InvalidReply);
  EXPECT_EQ(empty.error().text(), "Invalid refresh response: missing field `access_token`");
  const auto garbled = refresh(backend_.base_url());
  ASSERT_FALSE(garbled);
  EXPECT_EQ(garbled.error().kind(), app::AppFailureKind::InvalidReply);
  ASSERT_NE(garbled.error().cause(), nullptr) << "the parser's error travels on whole";
  EXPECT_EQ(garbled.error().text(), "Invalid refresh response: " + garbled.error().cause()->to_string());
  expect_no_token_logged();
}

TEST_F(TokenRefreshTest, AReplyAfterAnAccountSwitchIsDropped) {
  // The handler runs while the client waits for its reply, so the store is cleared between request
  // and answer. The renewed token then arrives for a generation that is no longer current and must
  // be neither returned nor stored.
  backend_.server().route("POST", "/api/auth/refresh", [this](const RecordedHttpRequest&) {
    store_->clear();
    return TestHttpReply{.body = R"({"access_token":"renewed-access-token"})"};
  });
  const auto token = refresh(backend_.base_url());
  ASSERT_TRUE(token) << token.error().text();
  EXPECT_EQ(*token, std::nullopt);
  EXPECT_EQ(store_->get_access_token(), std::nullopt);
  expect_no_token_logged();
}

TEST_F(TokenRefreshTest, NoListenerIsANetworkError) {
  net::testing::RefusingPort closed;
  const auto token = refresh("http://127.0.0.1:" + std::to_string(closed.port()));
  ASSERT_FALSE(token);
  EXPECT_EQ(token.error().kind(), app::AppFailureKind::Network);
  EXPECT_TRUE(token.error().text().starts_with("Token refresh network error: ")) << token.error().text();
  expect_no_token_logged();
}

// Counts what would have gone out.
class CountingHttpClient : public net::HttpClient {
 public:
  // Counts first and then fails, so an attempted send shows in sent even though the caller gets an
  // error.
  Result<net::HttpResponse> send_streamed(const net::HttpRequest&, const net::HttpStreamSink&, std::stop_token) override {
    ++sent;
    return error::Error::network("unreachable in tests");
  }
  std::atomic<int> sent{0};
};

TEST_F(TokenRefreshTest, PlainHttpToAnotherHostNeverCarriesTheRefreshToken) {
  auto counting = std::make_shared<CountingHttpClient>();
  const auto token = app::refresh_runtime_access_token(*store_, runtime("http://backend.example", counting).cloud, generation_);
  ASSERT_FALSE(token);
  EXPECT_EQ(token.error().kind(), app::AppFailureKind::Network);
  EXPECT_TRUE(token.error().text().starts_with("Token refresh network error: ")) << token.error().text();
  // The error kind and prefix are the same as for an unreachable host, so they cannot tell a
  // refusal from a failed send. The count of 0 is what proves that no request was handed to the
  // client.
  EXPECT_EQ(counting->sent, 0);
}

TEST_F(TokenRefreshTest, NoPasswordSessionAsksNothing) {
  store_->clear();
  const auto token = refresh(backend_.base_url());
  ASSERT_TRUE(token);
  EXPECT_EQ(*token, std::nullopt);
  EXPECT_TRUE(backend_.requests("/api/auth/refresh").empty());
}

TEST_F(TokenRefreshTest, ResolvingFailsOnAPrivacyMoveBeforeAnyToken) {
  auto bound = runtime(backend_.base_url());
  EXPECT_EQ(bound.resolve_access_token().value(), kAccessToken);
  // The first resolve succeeds with both values at 0. This step moves the counter to 1 against the
  // remembered 0, and the next resolve fails instead of handing out the token that is still
  // stored.
  privacy_->fetch_add(1);
  EXPECT_EQ(bound.resolve_access_token().error(),
            app::TokenFailure(app::TokenFailureKind::PrivacyChanged, std::string(app::kPrivacyChangedWhileProcessing)));
  EXPECT_TRUE(backend_.requests().empty());
}

TEST_F(TokenRefreshTest, ResolvingAStaleGenerationRenewsNothing) {
  auto bound = runtime(backend_.base_url());
  // bound keeps the old generation, which the store no longer accepts after clear. That is
  // answered with an empty optional, unlike the privacy case, which is an error.
  store_->clear();
  const auto token = bound.resolve_access_token();
  ASSERT_TRUE(token);
  EXPECT_EQ(*token, std::nullopt);
  EXPECT_TRUE(backend_.requests().empty());
}

}  // namespace
}  // namespace orlix::capture
