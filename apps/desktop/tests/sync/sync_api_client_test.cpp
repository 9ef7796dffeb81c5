/*
 * Checks how the sync API client builds, signs and sends requests and how it turns replies and
 * failures into error kinds. The first tests use a recording HTTP client, which shows the exact
 * request, or that none was made, and lets a test play the reply's head and body by hand. The
 * later ones send real HTTP through curl to a fake sync service on a manual clock, so signatures
 * are verified by a receiver and timeouts, redirects and dropped connections really happen. A
 * scripted or held reply must be set up before the call that meets it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "orlix/net/cancellation.h"
#include "orlix/net/curl_http_client.h"
#include "orlix/net/testing/refusing_port.h"
#include "orlix/sync/device_auth.h"
#include "orlix/sync/realm_records.h"
#include "sync/sync_api_test_support.h"
#include "orlix/sync/sync_reply_errors.h"
#include "sync/sync_endpoints.h"

namespace orlix::sync::api {
namespace {

using namespace std::chrono_literals;
using sync::testing::identity;
using sync::testing::kAccount;
using sync::testing::kDeviceId;
using sync::testing::RecordingHttpClient;
using sync::testing::token_for;
using Kind = SyncApiError::Kind;

// Whole seconds, because the timestamp header and the signature carry seconds. The first test
// repeats this number as a literal in both places, so a change here must be made there too.
const time::Timestamp kNow{std::chrono::seconds(1'767'225'600)};

// Keeps order and duplicates, so comparing with a full list also fails on an extra, repeated or
// misplaced header.
std::vector<std::string> header_names(const net::HttpRequest& request) {
  std::vector<std::string> names;
  for (const auto& h : request.headers) names.push_back(h.name);
  return names;
}

// Clock and nonce are both fixed here, since the signature covers them and could not be computed
// again by the test otherwise.
TEST(SyncApiClientRequest, HeadersInOrderAndTheBytesSentAreTheBytesSigned) {
  auto http = std::make_shared<RecordingHttpClient>();
  time::testing::ManualClock clock(kNow);
  SyncApiClient client("https://api.example//", "tok", http, 5s, identity(),
                       {.clock = &clock, .nonce = [] { return std::string("01954a3c-0000-7000-8000-000000000009"); }});
  // Both trailing slashes of the base are dropped before the API path is added; otherwise the
  // signed path would not match the one below.
  EXPECT_EQ(client.base_url(), "https://api.example/api/v1/sync");
  auto sent = client.send(net::HttpMethod::Post, client.url("/pull?x=1"), std::string(R"({"a":1})"));
  ASSERT_TRUE(sent) << sent.error().to_string();
  const auto requests = http->requests();
  ASSERT_EQ(requests.size(), 1u);
  const net::HttpRequest& request = requests[0];
  EXPECT_EQ(header_names(request),
            (std::vector<std::string>{"Authorization", "X-Orlix-Sync-Protocol", "x-orlix-device-id",
                                      "x-orlix-device-timestamp", "x-orlix-device-nonce", "x-orlix-device-signature",
                                      "Content-Type"}));
  EXPECT_EQ(request.headers[0].value, "Bearer tok");
  EXPECT_EQ(request.headers[1].value, "1");
  EXPECT_EQ(request.headers[2].value, kDeviceId);
  EXPECT_EQ(request.headers[3].value, "1767225600");
  EXPECT_EQ(request.headers[4].value, "01954a3c-0000-7000-8000-000000000009");
  EXPECT_EQ(request.headers[6].value, "application/json");
  EXPECT_EQ(request.body, R"({"a":1})");
  EXPECT_FALSE(request.follow_redirects);
  EXPECT_EQ(request.timeout, 5s);
  // Signs again on the test's side, over the path with its query but without the host, and over
  // the body as recorded rather than the literal. A client that signed one form of the body and
  // sent another would differ here. The comparison relies on equal input giving an equal
  // signature.
  const auto expected = device_auth::sign_request(
      identity()->signing_key, kDeviceId, "POST", "/api/v1/sync/pull?x=1", 1'767'225'600,
      "01954a3c-0000-7000-8000-000000000009",
      std::span(reinterpret_cast<const std::uint8_t*>(request.body.data()), request.body.size()));
  ASSERT_TRUE(expected);
  EXPECT_EQ(request.headers[5].value, expected->signature);
}

// Two sides of one rule: the unsigned status leaves the device headers out even when its client
// could sign, and a client with no identity cannot pull at all.
TEST(SyncApiClientRequest, UnsignedRequestsReachOnlyTheStatus) {
  auto http = std::make_shared<RecordingHttpClient>();
  SyncApiClient unsigned_client("https://api.example", "tok", http, 5s, nullptr);
  http->answer = [](const net::HttpRequest&, const net::HttpStreamSink& sink, std::stop_token) {
    net::HttpResponse head{.status = 200};
    sink.on_head(head);
    // The body goes through the sink only; the response returned afterwards carries just the head.
    sink.on_chunk(R"({"protocolVersion":1,"available":true,"deviceRegistered":false,"deviceRevoked":false,)"
                  R"("deviceRequiresRecovery":false,"realmExists":false,"keyEpoch":0,"rotationPending":false,)"
                  R"("rotationOwnedByDevice":false,"latestCursor":0,"ackCursor":0})");
    return Result<net::HttpResponse>(head);
  };
  auto status = fetch_sync_status_unsigned(SyncApiClient("https://api.example", "tok", http, 5s, identity()));
  ASSERT_TRUE(status) << status.error().to_string();
  ASSERT_EQ(http->requests().size(), 1u);
  EXPECT_EQ(http->requests()[0].url, "https://api.example/api/v1/sync/status");
  EXPECT_EQ(header_names(http->requests()[0]), (std::vector<std::string>{"Authorization", "X-Orlix-Sync-Protocol"}));

  auto pulled = pull_changes(unsigned_client, PullRequest{1, std::string(kDeviceId), 0, 100});
  ASSERT_FALSE(pulled);
  EXPECT_EQ(pulled.error().to_string(), "invalid sync response");
  // Still the one request of the status call above: the pull was refused before it reached the
  // HTTP client, though its error reads like a bad reply.
  EXPECT_EQ(http->requests().size(), 1u) << "nothing was sent";
}

TEST(SyncApiClientRequest, NothingIsSentWhereItWouldBeUnsafe) {
  struct Case {
    const char* name;
    std::string base;
    // Returns true when the client refused the call.
    std::function<bool(const SyncApiClient&)> call;
  };
  // Shared by both revocation cases, so the device id that would go into the URL path is all that
  // differs between them.
  const DeviceRevocationRequest revocation{1, std::string(kDeviceId), 3, std::string(64, 'a')};
  const Case cases[] = {
      {"revoking_a_path", "https://api.example",
       [&](const SyncApiClient& c) { return !revoke_device(c, "../data", revocation); }},
      {"revoking_a_non_uuid", "https://api.example",
       [&](const SyncApiClient& c) { return !revoke_device(c, "device-2", revocation); }},
      {"token_over_plain_http_elsewhere", "http://sync.example",
       [](const SyncApiClient& c) { return !fetch_sync_status(c, std::nullopt); }},
      {"backend_with_a_path_of_its_own", "https://api.example/base",
       [](const SyncApiClient& c) { return !delete_cloud_data(c); }},
      {"url_that_does_not_parse", "ftp://api.example",
       [](const SyncApiClient& c) { return !delete_cloud_data(c); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new recorder for each case, so a request made by one cannot be counted against another.
    auto http = std::make_shared<RecordingHttpClient>();
    EXPECT_TRUE(c.call(SyncApiClient(c.base, "tok", http, 5s, identity())));
    EXPECT_TRUE(http->requests().empty());
  }
}

// Reply bodies are read under their caps: a declared length over the cap is refused at the head, before any
// body byte is kept, and the transfer is stopped.
TEST(SyncApiClientReply, DeclaredLengthOverTheCapStopsAtTheHead) {
  auto http = std::make_shared<RecordingHttpClient>();
  bool stopped_before_body = false;
  http->answer = [&](const net::HttpRequest&, const net::HttpStreamSink& sink, std::stop_token stop) {
    // One byte more than 32 MiB (33554432 + 1), written out instead of taken from
    // kSyncReplyBodyLimit. If that limit is raised, this number must rise with it.
    net::HttpResponse head{.status = 200, .headers = {{"Content-Length", "33554433"}}};
    sink.on_head(head);
    // Read between head and body: the stop has to be requested inside on_head itself, not when the
    // first chunk arrives.
    stopped_before_body = stop.stop_requested();
    sink.on_chunk("{}");
    // The transfer ends as cancelled because the client stopped it, yet the caller must see
    // InvalidResponse, the reason for the stop, and not a cancellation.
    return Result<net::HttpResponse>(net::cancelled_error());
  };
  auto sent = SyncApiClient("https://api.example", "tok", http, 5s, identity())
                  .send(net::HttpMethod::Get, "https://api.example/api/v1/sync/devices", std::nullopt);
  ASSERT_FALSE(sent);
  EXPECT_EQ(sent.error().kind(), Kind::InvalidResponse);
  EXPECT_TRUE(stopped_before_body);
}

// One account with one registered device at key epoch 2, served over a real local connection.
// Tests that need a second device or another epoch add it themselves.
class SyncApiThroughTheFake : public ::testing::Test {
 protected:
  SyncApiThroughTheFake() : clock_(kNow), service_(clock_) {
    service_.add_device(std::string(kAccount), {.device_id = std::string(kDeviceId),
                                                .public_key = identity()->signing_key.public_key()});
    service_.set_key_epoch(std::string(kAccount), 2);
  }
  // Signs by the same clock the service checks against, so there is no skew unless a test brings
  // its own clock. The nonce source is left at its default, which the nonce comparison below
  // depends on.
  SyncApiClient client(std::shared_ptr<const DeviceAuthIdentity> id = identity()) {
    return SyncApiClient(service_.base_url(), token_for(kAccount), http_, 10s, std::move(id), {.clock = &clock_});
  }

  // Must stay declared above service_, which is constructed from it.
  time::testing::ManualClock clock_;
  orlix::testing::FakeSyncService service_;
  std::shared_ptr<net::HttpClient> http_ = std::make_shared<net::CurlHttpClient>();
};

// The clock stands still between the two status requests, so their timestamps are equal and the
// nonce alone tells them apart.
TEST_F(SyncApiThroughTheFake, SignedRequestsVerifyAndNoncesDiffer) {
  auto first = fetch_sync_status(client(), std::string(kDeviceId));
  auto second = fetch_sync_status(client(), std::string(kDeviceId));
  ASSERT_TRUE(first) << first.error().to_string();
  ASSERT_TRUE(second) << second.error().to_string();
  EXPECT_TRUE(first->device_registered);
  EXPECT_EQ(first->key_epoch, 2u);
  auto devices = list_devices(client(), kDeviceId);
  ASSERT_TRUE(devices) << devices.error().to_string();
  ASSERT_EQ(devices->size(), 1u);
  EXPECT_TRUE((*devices)[0].is_current);

  const auto requests = service_.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].target, "/api/v1/sync/status?deviceId=" + std::string(kDeviceId));
  EXPECT_NE(net::find_header(requests[0].headers, "x-orlix-device-nonce"),
            net::find_header(requests[1].headers, "x-orlix-device-nonce"));
  EXPECT_EQ(net::find_header(requests[0].headers, "x-orlix-device-timestamp"),
            net::find_header(requests[1].headers, "x-orlix-device-timestamp"));
}

// A reply whose head declares more than the cap and then sends nothing is refused at its head, not waited on.
TEST_F(SyncApiThroughTheFake, AReplyDeclaredOverTheCapIsRefusedWithoutWaitingForItsBody) {
  // Never opened by this test. A client that waited for the body would run into its 10 s timeout
  // and report a network error instead of InvalidResponse.
  net::testing::TestGate& never = service_.server().make_gate();
  service_.server().stream_sized("GET", "/api/v1/sync/devices", {}, kSyncReplyBodyLimit + 1,
                                 [&](const net::testing::RecordedHttpRequest&, net::testing::TestChunkWriter&) {
                                   never.wait();
                                 });
  auto devices = list_devices(client(), kDeviceId);
  ASSERT_FALSE(devices);
  EXPECT_EQ(devices.error().kind(), Kind::InvalidResponse) << devices.error().to_string();
}

// Each case changes one thing about a request that would otherwise pass: the key, the device id or
// the clock. A wrong key and a skewed clock give the same kind; an unknown device has its own.
TEST_F(SyncApiThroughTheFake, TheServiceRefusesWhatWasNotSignedByTheDevice) {
  struct Case {
    const char* name;
    std::shared_ptr<const DeviceAuthIdentity> id;
    std::chrono::seconds skew;
    Kind expected;
  };
  const Case cases[] = {
      {"other_key", identity(kDeviceId, 9), 0s, Kind::DeviceForbidden},
      {"unknown_device", identity(sync::testing::kOtherDeviceId), 0s, Kind::DeviceNotRegistered},
      {"clock_six_minutes_ahead", identity(), 360s, Kind::DeviceForbidden},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the device's clock moves; the service stays at kNow. With a skew of 360 s the request
    // is signed six minutes in the service's future.
    time::testing::ManualClock device_clock(kNow + c.skew);
    SyncApiClient signer(service_.base_url(), token_for(kAccount), http_, 10s, c.id, {.clock = &device_clock});
    auto listed = list_devices(signer, c.id->device_id);
    ASSERT_FALSE(listed);
    EXPECT_EQ(listed.error().kind(), c.expected) << listed.error().to_string();
  }
  // The signature is good here and only the token is empty, so the answer concerns the sign-in and
  // not the device.
  auto no_token = list_devices(SyncApiClient(service_.base_url(), "", http_, 10s, identity(), {.clock = &clock_}),
                               kDeviceId);
  ASSERT_FALSE(no_token);
  EXPECT_EQ(no_token.error().kind(), Kind::AuthenticationExpired);
}

TEST_F(SyncApiThroughTheFake, UnsignedStatusCarriesNoDeviceHeader) {
  auto status = fetch_sync_status_unsigned(client());
  ASSERT_TRUE(status) << status.error().to_string();
  const auto request = service_.requests().at(0);
  // The signed status names the device in its query as well; the unsigned one has to leave it out
  // there too, not just in the headers.
  EXPECT_EQ(request.target, "/api/v1/sync/status");
  for (const char* name : {"x-orlix-device-id", "x-orlix-device-timestamp", "x-orlix-device-nonce",
                           "x-orlix-device-signature"}) {
    EXPECT_FALSE(net::find_header(request.headers, name)) << name;
  }
}

TEST_F(SyncApiThroughTheFake, RevocationDataErasureAndPull) {
  const std::string other(sync::testing::kOtherDeviceId);
  service_.add_device(std::string(kAccount), {.device_id = other, .public_key = identity(other, 3)->signing_key.public_key()});
  // Asks for epoch 3, the one after the fixture's 2.
  const DeviceRevocationRequest request{1, std::string(kDeviceId), 3, std::string(64, 'c')};
  auto revoked = revoke_device(client(), other, request);
  ASSERT_TRUE(revoked) << revoked.error().to_string();
  EXPECT_EQ(revoked->key_epoch, 3u);
  // A device whose first reply was lost sends the same request again, so the repeat must succeed
  // although the other device is already revoked.
  auto again = revoke_device(client(), other, request);
  ASSERT_TRUE(again) << "an identical repeat gets the same reply";
  EXPECT_TRUE(service_.device(std::string(kAccount), other)->revoked_at);

  service_.append_change(std::string(kAccount), {{1, "01954a3c-8f2e-7b31-9d4a-2f6c1e0b7a55", SyncObjectKind::Note, 1, 0,
                                                  1, 3, std::string(kDeviceId), kNow, false},
                                                 {"n", "c", std::string(64, 'a')}});
  // Starts at cursor 0 with room for 100 changes, so the single change comes back and the next
  // cursor is 1.
  auto page = pull_changes(client(), PullRequest{1, std::string(kDeviceId), 0, 100});
  ASSERT_TRUE(page) << page.error().to_string();
  ASSERT_EQ(page->changes.size(), 1u);
  EXPECT_EQ(page->next_cursor, 1);

  ASSERT_TRUE(delete_cloud_data(client()));
  // Erasure takes the epoch back to 0, not to the 2 the fixture began with.
  EXPECT_EQ(service_.key_epoch(std::string(kAccount)), 0u);
  EXPECT_TRUE(service_.plaintexts_never_seen({"plaintext note title"}));
}

TEST_F(SyncApiThroughTheFake, BodiesAreReadUpToTheirCap) {
  // The bodies are blanks because send hands back the text without parsing it: exactly the cap
  // passes, one byte more is refused.
  const std::size_t cap = kSyncReplyBodyLimit;
  service_.script("GET", "/devices", {.body = std::string(cap, ' ')});
  service_.script("GET", "/devices", {.body = std::string(cap + 1, ' ')});
  auto at_cap = client().send(net::HttpMethod::Get, client().url("/devices"), std::nullopt);
  ASSERT_TRUE(at_cap) << at_cap.error().to_string();
  EXPECT_EQ(at_cap->size(), cap);
  auto over = client().send(net::HttpMethod::Get, client().url("/devices"), std::nullopt);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().kind(), Kind::InvalidResponse);

  // Error replies have a much smaller cap of 1 KiB. This body is one byte over it, and the status
  // alone still decides the kind.
  service_.script("GET", "/devices", {.status = 401, .body = std::string(1'025, ' ')});
  // Valid JSON of 16 + 1100 + 1 = 1117 bytes, so over 1 KiB. Its message "bad" is dropped with the
  // body, which is why the error below carries the general text.
  service_.script("GET", "/devices", {.status = 400, .body = R"({"message":"bad")" + std::string(1'100, ' ') + "}"});
  auto expired = client().send(net::HttpMethod::Get, client().url("/devices"), std::nullopt);
  ASSERT_FALSE(expired);
  EXPECT_EQ(expired.error().kind(), Kind::AuthenticationExpired) << "an error body over 1 KiB is no body";
  auto rejected = client().send(net::HttpMethod::Get, client().url("/devices"), std::nullopt);
  ASSERT_FALSE(rejected);
  EXPECT_EQ(rejected.error().to_string(), "sync request was rejected: request rejected");
}

TEST_F(SyncApiThroughTheFake, RedirectsAreNotFollowed) {
  // The target is on the same service, so a followed redirect would show up as a second request.
  service_.script("GET", "/devices", {.status = 302, .headers = {{"Location", service_.base_url() + "/elsewhere"}}});
  auto listed = list_devices(client(), kDeviceId);
  ASSERT_FALSE(listed);
  EXPECT_EQ(listed.error().kind(), Kind::TemporarilyUnavailable);
  EXPECT_EQ(service_.requests().size(), 1u) << "the redirect's target was never requested";
}

// Three failures that must stay distinct: a connection broken during the reply, one that was never
// accepted, and a reply that came too late.
TEST_F(SyncApiThroughTheFake, NetworkFailuresByKind) {
  service_.drop_mid_body("POST", "/pull", 4'096);
  auto dropped = pull_changes(client(), PullRequest{1, std::string(kDeviceId), 0, 100});
  ASSERT_FALSE(dropped);
  EXPECT_EQ(dropped.error().to_string(), "sync network error: transport");

  // Has to outlive the request below, which relies on this port refusing connections.
  net::testing::RefusingPort closed;
  SyncApiClient refused("http://127.0.0.1:" + std::to_string(closed.port()), "tok", http_, 10s, identity(),
                        {.clock = &clock_});
  auto offline = fetch_sync_status(refused, std::nullopt);
  ASSERT_FALSE(offline);
  EXPECT_EQ(offline.error().to_string(), "sync network error: offline");

  auto& gate = service_.hold("GET", "/status");
  // A 200 ms limit in place of the usual 10 s, so the held reply runs out of time quickly.
  SyncApiClient impatient(service_.base_url(), token_for(kAccount), http_, 200ms, identity(), {.clock = &clock_});
  auto late = fetch_sync_status(impatient, std::nullopt);
  // Opened only after the client has given up, but before the assertions, since a failed ASSERT
  // returns at once and would leave the handler waiting.
  gate.open();
  ASSERT_FALSE(late);
  EXPECT_EQ(late.error().to_string(), "sync network error: timeout");
}

}  // namespace
}  // namespace orlix::sync::api
