/*
 * Checks which service replies the sync client accepts. The first four tests call the checking
 * functions directly with tables of replies: the status and device tables change a fresh valid
 * reply, while the list and revocation tables spell out whole replies. The last test sends
 * scripted JSON bodies through the HTTP client and the endpoint functions, so parsing and checking
 * are exercised together.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "orlix/net/curl_http_client.h"
#include "sync/reply_checks.h"
#include "sync/sync_api_test_support.h"
#include "sync/sync_endpoints.h"

namespace orlix::sync::api {
namespace {

using namespace std::chrono_literals;
using sync::testing::kDeviceId;
using sync::testing::kOtherDeviceId;

const time::Timestamp kAt{std::chrono::seconds(1'767'225'600)};

// The values go by member order, and neighbouring flags would swap without a compile error if the
// struct were reordered. The cases below lean on protocol 1, key epoch 2, latest cursor 10 and ack
// cursor 9.
SyncStatusResponse good_status() { return {1, true, true, false, false, true, 2, false, false, 10, 9}; }

TEST(SyncStatusChecks, InconsistentFlagsAreRefused) {
  struct Case {
    const char* name;
    std::function<void(SyncStatusResponse&)> change;
    bool consistent;
  };
  // Without a realm the epoch must be 0 and no rotation may be pending; with one, epoch 0 is
  // refused. The ack cursor may not pass the latest, so 11 against 10 fails. The negative case
  // lowers both cursors to -1, which keeps them in order and leaves the sign as the reason for
  // refusal. A device can own a rotation only while one is pending, and revoked or in need of
  // recovery only while registered.
  const Case cases[] = {
      {"as_sent", [](SyncStatusResponse&) {}, true},
      {"no_realm_epoch_1", [](SyncStatusResponse& s) { s.realm_exists = false; s.key_epoch = 1; }, false},
      {"no_realm_epoch_0", [](SyncStatusResponse& s) { s.realm_exists = false; s.key_epoch = 0; }, true},
      {"no_realm_rotation", [](SyncStatusResponse& s) { s.realm_exists = false; s.key_epoch = 0; s.rotation_pending = true; }, false},
      {"realm_epoch_0", [](SyncStatusResponse& s) { s.key_epoch = 0; }, false},
      {"ack_after_latest", [](SyncStatusResponse& s) { s.ack_cursor = 11; }, false},
      {"negative_latest", [](SyncStatusResponse& s) { s.latest_cursor = -1; s.ack_cursor = -1; }, false},
      {"owned_rotation_not_pending", [](SyncStatusResponse& s) { s.rotation_owned_by_device = true; }, false},
      {"owned_rotation_pending", [](SyncStatusResponse& s) { s.rotation_owned_by_device = s.rotation_pending = true; }, true},
      {"revoked_unregistered", [](SyncStatusResponse& s) { s.device_revoked = true; s.device_registered = false; }, false},
      {"recovery_unregistered", [](SyncStatusResponse& s) { s.device_requires_recovery = true; s.device_registered = false; }, false},
      {"protocol_2", [](SyncStatusResponse& s) { s.protocol_version = 2; }, false},
      {"unavailable_is_not_checked", [](SyncStatusResponse& s) { s.available = false; }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new copy for each case keeps one change from leaking into the next.
    SyncStatusResponse status = good_status();
    c.change(status);
    EXPECT_EQ(status_is_consistent(status), c.consistent);
  }
}

// A valid summary with schema version 1, ack cursor 0 and no revocation time; callers vary just
// the id and the current flag.
DeviceSummary device(std::string id, bool current) {
  return {std::move(id), "Desk", DevicePlatform::Linux, "0.4.1", 1, kAt, kAt, std::nullopt, 0, current};
}

TEST(SyncDeviceChecks, SummaryValidity) {
  struct Case {
    const char* name;
    std::function<void(DeviceSummary&)> change;
    // Upper bound for the ack cursor, when the caller knows one. With 10, an ack of 10 passes and
    // 11 fails; without it, -1 is still refused.
    std::optional<std::int64_t> latest;
    bool valid;
  };
  // The name limit is 80 characters, not bytes: 78 letters plus two accented ones take 82 bytes in
  // UTF-8 and still pass, while 81 plain letters fail. A revoked device may be listed, but not as
  // the current one.
  const Case cases[] = {
      {"as_sent", [](DeviceSummary&) {}, std::nullopt, true},
      {"braced_uuid", [](DeviceSummary& d) { d.device_id = "{" + d.device_id + "}"; }, std::nullopt, true},
      {"id_not_uuid", [](DeviceSummary& d) { d.device_id = "desk"; }, std::nullopt, false},
      {"name_of_80", [](DeviceSummary& d) { d.display_name = std::string(80, 'n'); }, std::nullopt, true},
      {"name_of_80_accented", [](DeviceSummary& d) { d.display_name = std::string(78, 'n') + "éé"; }, std::nullopt, true},
      {"name_of_81", [](DeviceSummary& d) { d.display_name = std::string(81, 'n'); }, std::nullopt, false},
      {"name_of_spaces", [](DeviceSummary& d) { d.display_name = "   "; }, std::nullopt, false},
      {"version_of_33", [](DeviceSummary& d) { d.app_version = std::string(33, '1'); }, std::nullopt, false},
      {"schema_2", [](DeviceSummary& d) { d.schema_version = 2; }, std::nullopt, false},
      {"ack_negative", [](DeviceSummary& d) { d.ack_cursor = -1; }, std::nullopt, false},
      {"ack_beyond_latest", [](DeviceSummary& d) { d.ack_cursor = 11; }, 10, false},
      {"ack_at_latest", [](DeviceSummary& d) { d.ack_cursor = 10; }, 10, true},
      {"current_and_revoked", [](DeviceSummary& d) { d.is_current = true; d.revoked_at = kAt; }, std::nullopt, false},
      {"other_revoked", [](DeviceSummary& d) { d.revoked_at = kAt; }, std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeviceSummary d = device(std::string(kDeviceId), false);
    c.change(d);
    EXPECT_EQ(valid_device_summary(d, c.latest), c.valid);
  }
}

TEST(SyncDeviceChecks, ListConsistency) {
  const std::string me(kDeviceId);
  const std::string other(kOtherDeviceId);
  std::vector<DeviceSummary> many;
  for (int i = 0; i < 101; ++i) {
    // A UUID's 36 characters plus the terminating null. The zero-padded counter fills the last 12
    // digits, so each id has full length and differs from the others.
    char id[37];
    std::snprintf(id, sizeof id, "01953f10-2c4d-7e88-a1b2-%012d", i);
    // One entry is marked current, so neither a repeated id nor a second current device accounts
    // for the refusal of this list.
    many.push_back(device(id, i == 0));
  }
  struct Case {
    const char* name;
    DeviceListResponse list;
    bool consistent;
  };
  // Exactly one entry must be current, and it must be the asking device; an empty list therefore
  // fails. One invalid entry refuses the whole list, even when the device's own entry is fine.
  const Case cases[] = {
      {"mine_and_another", {1, {device(me, true), device(other, false)}}, true},
      {"empty", {1, {}}, false},
      {"protocol_2", {2, {device(me, true)}}, false},
      {"one_hundred_and_one", {1, many}, false},
      {"same_id_twice", {1, {device(me, true), device(me, false)}}, false},
      {"no_current", {1, {device(me, false), device(other, false)}}, false},
      {"two_current", {1, {device(me, true), device(other, true)}}, false},
      {"current_is_another", {1, {device(me, false), device(other, true)}}, false},
      {"an_invalid_device", {1, {device(me, true), device("x", false)}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(device_list_is_consistent(c.list, me), c.consistent);
  }
}

TEST(SyncRevocationChecks, ReplyMustMatchTheRequest) {
  const std::string other(kOtherDeviceId);
  struct Case {
    const char* name;
    DeviceRevocationResponse reply;
    bool consistent;
  };
  // The reply is held against the request, here the other device and epoch 3. A well-formed reply
  // naming epoch 4 or another device is refused, and so is one whose last flag is false.
  const Case cases[] = {
      {"as_asked", {1, other, kAt, 3, true}, true},
      {"other_epoch", {1, other, kAt, 4, true}, false},
      {"other_device", {1, std::string(kDeviceId), kAt, 3, true}, false},
      {"no_rotation", {1, other, kAt, 3, false}, false},
      {"protocol_2", {2, other, kAt, 3, true}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(revocation_is_consistent(c.reply, other, 3), c.consistent);
  }
}

// Replies of the endpoints as the service sends them, scripted, through the real client.
TEST(SyncEndpointReplies, DeletionAndPullReplies) {
  // Service and client share this clock, so both read the same time whatever the machine's clock
  // says.
  time::testing::ManualClock clock(kAt);
  orlix::testing::FakeSyncService service(clock);
  // The public key belongs to the same identity that the client is given below; the two must stay
  // a pair.
  service.add_device("user_1", {.device_id = std::string(kDeviceId),
                                .public_key = sync::testing::identity()->signing_key.public_key()});
  SyncApiClient client(service.base_url(), sync::testing::token_for("user_1"), std::make_shared<net::CurlHttpClient>(),
                       10s, sync::testing::identity(), {.clock = &clock});
  struct Case {
    const char* name;
    const char* path;
    std::string body;
    std::function<bool()> call;
    bool ok;
  };
  const PullRequest pull{1, std::string(kDeviceId), 0, 100};
  // An unknown member such as serverTime is tolerated, but a missing hasMore or text after the
  // closing brace fails the call. A deletion needs deleted to be true as well as protocol 1.
  const Case cases[] = {
      {"deleted", "/data", R"({"protocolVersion":1,"deleted":true})", [&] { return bool(delete_cloud_data(client)); }, true},
      {"not_deleted", "/data", R"({"protocolVersion":1,"deleted":false})", [&] { return bool(delete_cloud_data(client)); }, false},
      {"deleted_protocol_2", "/data", R"({"protocolVersion":2,"deleted":true})", [&] { return bool(delete_cloud_data(client)); }, false},
      {"pull_extra_member", "/pull", R"({"protocolVersion":1,"changes":[],"nextCursor":0,"hasMore":false,"serverTime":1})",
       [&] { return bool(pull_changes(client, pull)); }, true},
      {"pull_without_has_more", "/pull", R"({"protocolVersion":1,"changes":[],"nextCursor":0})",
       [&] { return bool(pull_changes(client, pull)); }, false},
      {"pull_then_text", "/pull", R"({"protocolVersion":1,"changes":[],"nextCursor":0,"hasMore":false} x)",
       [&] { return bool(pull_changes(client, pull)); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The reply has to be scripted before the call that consumes it. Wrapping the literal in
    // std::string compares the text; two plain char pointers would compare addresses.
    service.script(c.path == std::string("/data") ? "DELETE" : "POST", c.path, {.body = c.body});
    EXPECT_EQ(c.call(), c.ok);
  }
}

}  // namespace
}  // namespace orlix::sync::api
