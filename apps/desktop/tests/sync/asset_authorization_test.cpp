/*
 * Checks which presigned authorizations the client accepts for an asset transfer, and how an
 * accepted one becomes an HTTP request. A table of cases each changes one valid authorization, and
 * a single parameterized test runs `validate_asset_authorization` on the result under a fixed
 * clock and a controlled list of extra hosts. Separate tests cover `presigned_request`, which has
 * to pass the URL and headers on unaltered or refuse them, and the HTTP client that the whole
 * process shares.
 */
#include "sync/api/asset_authorization.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <string>

#include "orlix/core/testing/manual_clock.h"
#include "orlix/sync/asset_host_allow_list.h"
#include "sync/api/object_storage_http.h"
#include "support/fake_object_store.h"
#include "test_support.h"

namespace orlix::sync::api {
namespace {

using namespace std::chrono_literals;
using orlix::testing::ScopedEnv;

// A fixed instant, so that the expiry limits can be tested to the millisecond.
const time::Timestamp kNow{std::chrono::seconds(1'767'225'600)};

// Valid in every respect, so a refused case fails because of its own change. It expires 600 s
// ahead, inside the accepted window, and already carries one header, which the header-count cases
// rely on.
AssetTransferAuthorization base_authorization() {
  return {.protocol_version = 1,
          .method = "PUT",
          .url = "https://bucket.s3.amazonaws.com/assets/a.oxa?X-Amz-Signature=abc",
          .headers = {{"content-type", "application/octet-stream"}},
          .expires_at = kNow + 600s};
}

// `url` with its query padded so that the whole text has exactly `size` bytes.
std::string url_of_size(std::size_t size) {
  // The prefix has 36 bytes, so `size` must be at least 36 or the subtraction wraps around. For
  // 16,384 it appends 16,348 letters.
  std::string url = "https://bucket.s3.amazonaws.com/k?x=";
  url.append(size - url.size(), 'a');
  return url;
}

// One row of the table. `change` edits a fresh copy of the base authorization, so rows do not
// affect each other, and `name` becomes part of the test's name: it must be unique and hold only
// letters, digits and underscores.
struct AuthorizationCase {
  const char* name;
  std::function<void(AssetTransferAuthorization&)> change;
  bool accepted;
  std::optional<std::string> allowed_hosts = std::nullopt;  // ORLIX_SYNC_ASSET_ALLOWED_HOSTS, unset when none
};

void set_url(AssetTransferAuthorization& a, std::string url) { a.url = std::move(url); }

// Limits come in pairs, the last value accepted and the first refused. The expiry must lie more
// than 5 s and at most 900 s ahead. The base header counts too: the loop from 1 to 15 adds 15 to
// it and makes 16. "x-amz-" has 6 bytes, so 122 more letters give a name of 128. A bare "?" counts
// as a query and a bare "#" as a fragment. Entries of the extra host list are trimmed, compared
// without regard to case and match whole hosts only, so "store.example" does not admit
// "sub.store.example".
const AuthorizationCase kCases[] = {
    {"as_handed_out", [](auto&) {}, true},
    {"method_in_lower_case", [](auto& a) { a.method = "put"; }, false},
    {"other_method", [](auto& a) { a.method = "GET"; }, false},
    {"protocol_2", [](auto& a) { a.protocol_version = 2; }, false},
    {"url_of_16384_bytes", [](auto& a) { set_url(a, url_of_size(16'384)); }, true},
    {"url_of_16385_bytes", [](auto& a) { set_url(a, url_of_size(16'385)); }, false},
    {"expiry_exactly_5_s_ahead", [](auto& a) { a.expires_at = kNow + 5s; }, false},
    {"expiry_5001_ms_ahead", [](auto& a) { a.expires_at = kNow + 5001ms; }, true},
    {"expiry_exactly_900_s_ahead", [](auto& a) { a.expires_at = kNow + 900s; }, true},
    {"expiry_900001_ms_ahead", [](auto& a) { a.expires_at = kNow + 900001ms; }, false},
    {"expiry_in_the_past", [](auto& a) { a.expires_at = kNow - 1s; }, false},
    {"16_headers", [](auto& a) { for (int i = 1; i < 16; ++i) a.headers["x-amz-meta-" + std::to_string(i)] = "v"; }, true},
    {"17_headers", [](auto& a) { for (int i = 1; i < 17; ++i) a.headers["x-amz-meta-" + std::to_string(i)] = "v"; }, false},
    {"plain_http", [](auto& a) { set_url(a, "http://bucket.s3.amazonaws.com/k?x=1"); }, false},
    {"user_information", [](auto& a) { set_url(a, "https://u:p@bucket.s3.amazonaws.com/k?x=1"); }, false},
    {"fragment", [](auto& a) { set_url(a, "https://bucket.s3.amazonaws.com/k?x=1#f"); }, false},
    {"empty_fragment", [](auto& a) { set_url(a, "https://bucket.s3.amazonaws.com/k?x=1#"); }, false},
    {"port_8443", [](auto& a) { set_url(a, "https://bucket.s3.amazonaws.com:8443/k?x=1"); }, false},
    {"no_query", [](auto& a) { set_url(a, "https://bucket.s3.amazonaws.com/k"); }, false},
    {"port_443_written_out", [](auto& a) { set_url(a, "https://bucket.s3.amazonaws.com:443/k?x=1"); }, true},
    {"bare_question_mark", [](auto& a) { set_url(a, "https://bucket.s3.amazonaws.com/k?"); }, true},
    {"not_a_url", [](auto& a) { set_url(a, "https://"); }, false},
    {"upper_case_host", [](auto& a) { set_url(a, "https://BUCKET.S3.AmazonAWS.com/k?x=1"); }, true},
    {"google_storage", [](auto& a) { set_url(a, "https://storage.googleapis.com/b/k?x=1"); }, true},
    {"host_merely_ending_like_google", [](auto& a) { set_url(a, "https://evilstorage.googleapis.com/k?x=1"); }, false},
    {"global_s3_endpoint", [](auto& a) { set_url(a, "https://s3.amazonaws.com/b/k?x=1"); }, true},
    {"aws_host_without_s3_label", [](auto& a) { set_url(a, "https://ec2.amazonaws.com/k?x=1"); }, false},
    {"aws_host_without_s3_label_listed", [](auto& a) { set_url(a, "https://ec2.amazonaws.com/k?x=1"); }, true,
     "ec2.amazonaws.com"},
    {"s3_label_outside_aws", [](auto& a) { set_url(a, "https://bucket.s3.example.com/k?x=1"); }, false},
    {"r2_bucket", [](auto& a) { set_url(a, "https://acct.r2.cloudflarestorage.com/b/k?x=1"); }, true},
    {"r2_suffix_alone", [](auto& a) { set_url(a, "https://r2.cloudflarestorage.com/k?x=1"); }, false},
    {"unknown_host", [](auto& a) { set_url(a, "https://store.example/k?x=1"); }, false},
    {"entry_with_spaces_and_capitals", [](auto& a) { set_url(a, "https://store.example/k?x=1"); }, true,
     "other.example,  Store.EXAMPLE  "},
    {"entry_of_spaces_only", [](auto& a) { set_url(a, "https://store.example/k?x=1"); }, false, "   ,"},
    {"host_ending_with_an_entry", [](auto& a) { set_url(a, "https://sub.store.example/k?x=1"); }, false,
     "store.example"},
    {"content_type_in_mixed_case", [](auto& a) { a.headers = {{"Content-Type", "audio/x"}}; }, true},
    {"content_md5_and_length", [](auto& a) { a.headers = {{"Content-MD5", "x"}, {"content-length", "3"}}; }, true},
    {"any_x_amz_name", [](auto& a) { a.headers = {{"X-Amz-Checksum-Sha256", "abc="}}; }, true},
    {"authorization_header", [](auto& a) { a.headers["Authorization"] = "Bearer x"; }, false},
    {"host_header", [](auto& a) { a.headers["Host"] = "elsewhere"; }, false},
    {"custom_header", [](auto& a) { a.headers["x-custom"] = "1"; }, false},
    {"name_of_128_bytes", [](auto& a) { a.headers = {{"x-amz-" + std::string(122, 'a'), "v"}}; }, true},
    {"name_of_129_bytes", [](auto& a) { a.headers = {{"x-amz-" + std::string(123, 'a'), "v"}}; }, false},
    {"name_not_a_token", [](auto& a) { a.headers = {{"x-amz-a b", "v"}}; }, false},
    {"value_of_8192_bytes", [](auto& a) { a.headers = {{"x-amz-meta", std::string(8'192, 'v')}}; }, true},
    {"value_of_8193_bytes", [](auto& a) { a.headers = {{"x-amz-meta", std::string(8'193, 'v')}}; }, false},
    {"value_with_line_feed", [](auto& a) { a.headers = {{"x-amz-meta", "a\nb"}}; }, false},
    {"value_with_del", [](auto& a) { a.headers = {{"x-amz-meta", "a\x7f"}}; }, false},
    {"value_with_tab", [](auto& a) { a.headers = {{"x-amz-meta", "a\tb"}}; }, true},
};

class AssetAuthorizationTest : public ::testing::TestWithParam<AuthorizationCase> {};

TEST_P(AssetAuthorizationTest, AcceptsOnlyWhatMaySafelyBeSent) {
  const auto& c = GetParam();
  // Sets or unsets the variable for this case alone, so that a value in the developer's
  // environment cannot change the outcome.
  ScopedEnv hosts(kAllowedAssetHostsVariable, c.allowed_hosts);
  time::testing::ManualClock clock(kNow);
  AssetTransferAuthorization authorization = base_authorization();
  c.change(authorization);
  // "PUT" is the method the caller is about to use; the authorization has to name exactly that, in
  // capitals.
  const auto checked = validate_asset_authorization(authorization, "PUT", clock);
  EXPECT_EQ(checked.has_value(), c.accepted);
  // Whichever rule is broken, the refusal has the same kind: the reply that carried the
  // authorization counts as invalid.
  if (!checked) {
    EXPECT_EQ(checked.error().kind(), SyncApiError::Kind::InvalidResponse);
  }
}

// Names each test after its row, so a failure reads as the broken rule instead of an index.
INSTANTIATE_TEST_SUITE_P(Rules, AssetAuthorizationTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A presigned URL is signed together with its signed headers, so any change to them would make the
// store reject the request. Redirects stay off because only this URL was checked against the host
// rules, not the place a redirect leads to.
TEST(PresignedRequest, SendsTheUrlAndHeadersUnchangedWithoutRedirects) {
  AssetTransferAuthorization a = base_authorization();
  a.headers = {{"x-amz-checksum-sha256", "abc="}, {"Content-Type", "application/octet-stream"}};
  auto request = presigned_request(a, net::HttpMethod::Put, "bytes");
  ASSERT_TRUE(request);
  EXPECT_EQ(request->url, a.url);
  // The headers are written above in the other order; their names keep their capitals and their
  // values stay as given.
  EXPECT_EQ(request->headers, (net::HttpHeaders{{"Content-Type", "application/octet-stream"},
                                                {"x-amz-checksum-sha256", "abc="}}));
  EXPECT_EQ(request->body, "bytes");
  EXPECT_FALSE(request->follow_redirects);
  EXPECT_EQ(request->timeout, kObjectStorageTimeout);
}

// `validate_asset_authorization` is not called here, so the refusal is `presigned_request`'s own.
// The rows try a line feed, a value with two bytes outside ASCII, a space inside a name and a
// carriage return.
TEST(PresignedRequest, RefusesHeadersThatCannotGoOnTheWireUnchanged) {
  for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
           {"x-amz-meta", "a\nb"}, {"x-amz-meta", "caf\xC3\xA9"}, {"x-amz meta", "v"}, {"x-amz-meta", "a\rb"}}) {
    SCOPED_TRACE(name + "=" + value);
    AssetTransferAuthorization a = base_authorization();
    a.headers = {{name, value}};
    auto request = presigned_request(a, net::HttpMethod::Get);
    ASSERT_FALSE(request);
    EXPECT_EQ(request.error().kind(), SyncApiError::Kind::InvalidResponse);
  }
}

TEST(ObjectStorageHttp, SimultaneousFirstCallsShareOneClient) {
  // The client is the process's for good: built as the store tests that may follow in this process need it.
  orlix::testing::FakeObjectStore::trust_test_authority_in_this_process();
  // `std::launch::async` gives each call its own thread. The default policy may defer both until
  // `get`, and they would then run one after the other on this thread.
  auto first = std::async(std::launch::async, [] { return object_storage_http(); });
  auto second = std::async(std::launch::async, [] { return object_storage_http(); });
  auto a = first.get();
  auto b = second.get();
  ASSERT_TRUE(a);
  ASSERT_TRUE(b);
  // Compares addresses: both racing callers, and the later call below, must hold the very same
  // client.
  EXPECT_EQ(a->get(), b->get());
  EXPECT_EQ(object_storage_http()->get(), a->get());
}

}  // namespace
}  // namespace orlix::sync::api
