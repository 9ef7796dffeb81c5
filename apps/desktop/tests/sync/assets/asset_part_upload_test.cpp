/*
 * Uploads single container parts against a fake sync service and a fake object store, and checks
 * which requests go out and which error code comes back. The fixture writes a container file and
 * opens an upload session for it. A part is then authorized by the service, put to the store and
 * reported to the service as complete. Both fakes record what they receive, so the tests tell from
 * the request lists how far an upload got. The session request is already in the service's list
 * when a test body starts.
 */
#include "sync/assets/asset_part_upload.h"

#include <gtest/gtest.h>

#include "orlix/core/base64.h"
#include "orlix/json/convert.h"
#include "orlix/sync/asset_requests.h"
#include "orlix/sync/digest.h"
#include "sync/assets/asset_transfer_fixture.h"

namespace orlix::sync::assets {
namespace {

using orlix::testing::write_file;
using sync::testing::AssetTransferTest;

constexpr std::uint64_t kPartSize = 65'536;
// 65,536 + 34,464 makes 100,000 bytes: part 1 is full and part 2 holds the remaining 34,464.
constexpr std::uint64_t kContainerSize = kPartSize + 34'464;
const std::string kAssetId = "01954a3c-0000-7000-8000-0000000000a1";

// A container of two parts (the last one shorter) with an upload session open for it at the service.
class AssetPartUploadTest : public AssetTransferTest {
 protected:
  void SetUp() override {
    AssetTransferTest::SetUp();
    // A skip in the base SetUp only leaves that function, so this one has to return by itself.
    if (IsSkipped()) return;
    bytes_.resize(kContainerSize);
    // The pattern repeats every 251 bytes, which does not divide 65,536. Part 2 therefore starts
    // with 22 where part 1 starts with 0, and mixed-up parts would differ in content and checksum.
    for (std::size_t i = 0; i < bytes_.size(); ++i) bytes_[i] = static_cast<char>(i * 31 % 251);
    write_file(container_, bytes_);
    // The session request carries the container's size and hash but no part size, so the service
    // is told that separately.
    service_.set_asset_part_size(kPartSize);
    auto session = client().send(net::HttpMethod::Post, client().url("/assets/uploads"),
                                 json::to_text(AssetUploadSessionRequest{1, std::string(sync::testing::kDeviceId),
                                                                         kAssetId, kContainerSize,
                                                                         sha256_hex(bytes_)}));
    ASSERT_TRUE(session) << session.error().to_string();
  }

  Expected<void, AssetTransferError> upload_part(std::uint32_t n, std::map<std::int32_t, CompletedPartState> held = {}) {
    // Parts count from 1, and only 1 and 2 fit this container: part 2 gives offset 65,536 and size
    // min(65,536, 34,464) = 34,464. With 0 or 3 an unsigned subtraction would wrap.
    const std::uint64_t offset = (n - 1) * kPartSize;
    return upload_asset_part(upload_context(), kAssetId, container_, n, offset,
                             std::min(kPartSize, kContainerSize - offset), held);
  }
  std::string part_checksum(std::uint32_t n) const {
    const auto offset = (n - 1) * kPartSize;
    // substr stops at the end of the string, so part 2 is hashed over its 34,464 bytes.
    return base64::encode(sha256_digest(std::string_view(bytes_).substr(offset, kPartSize)));
  }
  std::string error_code(const Expected<void, AssetTransferError>& r) {
    return r ? "ok" : std::string(r.error().code());
  }
  // The body of the service's last part completion request.
  std::optional<AssetPartCompleteRequest> last_completion() const {
    // Stays empty when no completion was requested; a later match overwrites an earlier one.
    std::optional<AssetPartCompleteRequest> last;
    for (const auto& request : service_.requests()) {
      if (request.path.ends_with("/complete")) last = json::from_text<AssetPartCompleteRequest>(request.body).value();
    }
    return last;
  }

  std::string bytes_;
  std::filesystem::path container_ = dir_.path() / "c.oxa";
};

TEST_F(AssetPartUploadTest, SendsEachPartThroughAPresignedPutAndReportsItsEtag) {
  ASSERT_EQ(error_code(upload_part(1)), "ok");
  ASSERT_EQ(error_code(upload_part(2)), "ok");
  const std::string first_part = orlix::testing::FakeSyncService::asset_part_path(std::string(sync::testing::kAccount), kAssetId, 1);
  EXPECT_EQ(store_->object(first_part), bytes_.substr(0, kPartSize));
  EXPECT_EQ(store_->object(orlix::testing::FakeSyncService::asset_part_path(std::string(sync::testing::kAccount), kAssetId, 2)), bytes_.substr(kPartSize));
  auto completion = last_completion();
  ASSERT_TRUE(completion);
  EXPECT_EQ(completion->size_bytes, kContainerSize - kPartSize);  // the short last part
  EXPECT_EQ(completion->checksum_sha256_base64, part_checksum(2));
  EXPECT_TRUE(completion->etag.starts_with("\"") && completion->etag.ends_with("\""));  // quotes passed on as is
  EXPECT_EQ(store_requests_with_credentials(), 0u);
}

TEST_F(AssetPartUploadTest, APartTheServiceHoldsIsSkippedUnlessItsChecksumChanged) {
  // The held entry is keyed by part number and agrees with part 1 in size and checksum, so nothing
  // is sent.
  ASSERT_EQ(error_code(upload_part(1, {{1, {kPartSize, part_checksum(1)}}})), "ok");
  EXPECT_EQ(service_.requests().size(), 1u);  // the session opened by the fixture alone
  EXPECT_TRUE(store_->requests().empty());

  // The size still agrees but the checksum is that of part 2, so a matching size alone must not
  // skip the part.
  ASSERT_EQ(error_code(upload_part(1, {{1, {kPartSize, part_checksum(2)}}})), "ok");
  EXPECT_EQ(service_requests_ending("/parts/1/authorize"), 1u);
  EXPECT_EQ(store_->requests().size(), 1u);
}

TEST_F(AssetPartUploadTest, AShortContainerFailsBeforeAnyRequest) {
  // Leaves 65,546 bytes, so part 2 finds only 10 of its 34,464 bytes at offset 65,536.
  write_file(container_, bytes_.substr(0, kPartSize + 10));
  EXPECT_EQ(error_code(upload_part(2)), "audio_io");
  EXPECT_EQ(service_.requests().size(), 1u);
  EXPECT_TRUE(store_->requests().empty());
}

TEST_F(AssetPartUploadTest, EntityTagsAreCheckedBeforeTheyAreReported) {
  struct Case {
    std::string etag;
    std::string expect;
  };
  const Case cases[] = {
      {"", "audio_invalid_response"},  // none at all
      {std::string(257, 'e'), "audio_invalid_response"},
      {std::string(256, 'e'), "ok"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.etag.size());
    // The store accepts the bytes in each case; only the tag it answers with decides the outcome.
    // 256 characters is the longest accepted length.
    store_->set_put_etag(c.etag);
    EXPECT_EQ(error_code(upload_part(1)), c.expect);
  }
  // The accepted tag has no quotes and is reported without any being added.
  EXPECT_EQ(last_completion()->etag, std::string(256, 'e'));
}

TEST_F(AssetPartUploadTest, AStoreRefusalIsStorageUnavailable) {
  for (const int status : {403, 500}) {
    SCOPED_TRACE(status);
    // Both a refusal and a server error of the store end in the same code, and the part is not
    // reported as complete.
    store_->script("PUT", {.status = status});
    EXPECT_EQ(error_code(upload_part(1)), "audio_storage_unavailable");
  }
  EXPECT_EQ(service_requests_ending("/complete"), 0u);
}

TEST_F(AssetPartUploadTest, AnAuthorizationWithALineBreakInAHeaderIsNotSent) {
  // Method, store address and expiry, 600 seconds ahead of the fixed clock, are in order, which
  // leaves the line break as the reason for the refusal. Sent as is, it would start a second
  // header line.
  sync::AssetTransferAuthorization bad{.protocol_version = 1, .method = "PUT", .url = store_->url("/p?x=1"),
                                       .headers = {{"x-amz-meta", "a\nInjected: yes"}},
                                       .expires_at = sync::testing::kAssetNow + std::chrono::seconds(600)};
  service_.script("POST", "/assets/" + kAssetId + "/parts/1/authorize",
                  {.status = 200, .headers = {{"Content-Type", "application/json"}}, .body = json::to_text(bad)});
  EXPECT_EQ(error_code(upload_part(1)), "audio_invalid_response");
  EXPECT_TRUE(store_->requests().empty());
}

TEST_F(AssetPartUploadTest, AServiceFailureKeepsItsCode) {
  // The service's 429 comes back as its own code, unlike the store's failures, which share one.
  service_.script("POST", "/assets/" + kAssetId + "/parts/1/authorize", {.status = 429});
  EXPECT_EQ(error_code(upload_part(1)), "rate_limited");
  EXPECT_TRUE(store_->requests().empty());
}

}  // namespace
}  // namespace orlix::sync::assets
