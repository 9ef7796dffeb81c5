// The revocation's one retry: which refusals are sent again, and which failure is reported as definitive.
#include <gtest/gtest.h>

#include "sync/engine/device_revocation.h"
#include "sync_engine_fixture.h"

namespace orlix::sync::testing {
namespace {

using DeviceRevocationRetryTest = SyncEngineTest;

TEST_F(DeviceRevocationRetryTest, TransientRefusalsAreSentOnceMore) {
  auto context = open_context();
  const DeviceRevocationRequest request{1, context.device_id, 3, std::string(64, 'a')};
  const DeviceRevocationResponse revoked{1, kTargetDevice, clock_.now(), 3, true};
  const auto success = json_reply(200, json::to_text(revoked));
  auto refusal = [](int status, std::string_view code) {
    return json_reply(status, R"({"error":")" + std::string(code) + R"(","message":")" + std::string(code) + R"("})");
  };
  struct Case {
    const char* name;
    std::vector<net::testing::TestHttpReply> replies;
    const char* expected;
    std::size_t attempts;
  };
  // A definitive answer to the second request replaces the first failure: 429 and then 409 reports
  // the conflict. A second transient refusal does not: an invalid reply followed by 503 still
  // reports invalid_response and stays retryable. The 404 is final at once, so no second request
  // goes out.
  const Case cases[] = {
      {"accepted at once", {success}, "revoked", 1},
      {"unavailable, then accepted", {refusal(503, "busy"), success}, "revoked", 2},
      {"rate limited, then a conflict", {refusal(429, "slow"), refusal(409, "sync_rotation_pending")},
       "definitive server_conflict", 2},
      {"unavailable twice", {refusal(503, "busy"), refusal(429, "slow")}, "retryable service_unavailable", 2},
      {"an invalid reply, then unavailable", {json_reply(200, "{}"), refusal(503, "busy")},
       "retryable invalid_response", 2},
      {"rejected at once", {refusal(404, "sync_device_not_found")}, "definitive request_rejected", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row scripts as many replies as it expects requests, so a row that goes as expected
    // leaves none over for the next row, which uses the same path.
    for (const auto& reply : c.replies) sync_.script("DELETE", "/devices/" + std::string(kTargetDevice), reply);
    // The rows share one server and one path, so a row's requests are counted as the growth since
    // this point.
    const auto before = requests_to("DELETE", "/devices/" + std::string(kTargetDevice));
    auto outcome = engine::revoke_device_with_retry(context.client, kTargetDevice, request);
    // Folds the outcome into one text, so one comparison covers both the class of failure and its
    // code: a 404 reads "definitive request_rejected".
    EXPECT_EQ(outcome ? std::string("revoked")
                      : (outcome.error().definitive ? "definitive " : "retryable ") +
                            std::string(outcome.error().error.code()),
              c.expected);
    if (outcome) {
      EXPECT_EQ(outcome->revoked_at, revoked.revoked_at);
    }
    EXPECT_EQ(requests_to("DELETE", "/devices/" + std::string(kTargetDevice)) - before, c.attempts);
  }
}

}  // namespace
}  // namespace orlix::sync::testing
