// What the encrypted audio transfer tests share: the fake sync service with this device registered, the fake
// object store on port 443 (the test skips, saying why, when it cannot be bound), a migrated database file
// with recordings attached to notes, a recordings folder, a fixed root key and a clock at a fixed instant.
//   std::int64_t id = seed_recording("a.wav", "RIFF....");     // eligible for upload
//   auto outcome = assets::upload_pending_assets(upload_context());
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "orlix/core/ascii_case.h"
#include "orlix/core/testing/manual_clock.h"
#include "orlix/core/uuid.h"
#include "orlix/core/testing/temp_dir.h"
#include "orlix/db/bound_query.h"
#include "orlix/db/locator.h"
#include "orlix/db/stored_date_time.h"
#include "orlix/db/testing/migrated_database.h"
#include "orlix/net/curl_http_client.h"
#include "support/fake_object_store.h"
#include "support/fake_sync_service.h"
#include "sync/assets/eligible_recording.h"
#include "sync/assets/asset_download.h"
#include "sync/assets/asset_upload_context.h"
#include "sync/sync_api_test_support.h"

namespace orlix::sync::testing {

inline constexpr std::string_view kAssetScope = "auth:https://clerk.example:user_1";
inline const time::Timestamp kAssetNow{std::chrono::seconds(1'767'225'600)};

class AssetTransferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    store_ = orlix::testing::FakeObjectStore::start(&why);
    if (!store_) GTEST_SKIP() << why;
    store_->trust_in_this_process();
    service_.use_object_store(store_.get());
    service_.add_device(std::string(kAccount), {.device_id = std::string(kDeviceId),
                                                .public_key = identity()->signing_key.public_key()});
    service_.set_key_epoch(std::string(kAccount), 1);
    const auto file = dir_.path() / "orlix.db";
    auto written = db::testing::write_migrated_database(file);
    ASSERT_TRUE(written) << written.error().to_string();
    auto pool = db::ConnectionPool::open(*db::parse_locator("sqlite:" + file.string() + "?mode=rwc"), {});
    ASSERT_TRUE(pool) << pool.error().to_string();
    pool_ = std::move(*pool);
    std::filesystem::create_directories(recordings_);
  }

  api::SyncApiClient client() const {
    return api::SyncApiClient(service_.base_url(), token_for(kAccount), http_, std::chrono::seconds(10), identity(),
                              {.clock = &clock_});
  }
  assets::AssetUploadContext upload_context(std::uint32_t key_epoch = 1) const {
    return {.db = pool_, .account_scope = std::string(kAssetScope), .recordings_folder = recordings_,
            .client = client(), .device_id = std::string(kDeviceId), .root_key = &root_key_,
            .key_epoch = key_epoch, .clock = &clock_};
  }
  assets::AssetDownloadContext download_context(std::int64_t recording_id) const {
    return {.db = pool_, .client = client(), .account_scope = std::string(kAssetScope),
            .recording_id = recording_id, .recordings_folder = recordings_, .device_id = std::string(kDeviceId),
            .root_key = &root_key_, .clock = &clock_};
  }

  void exec(std::string_view sql, const std::vector<db::SqlValue>& params = {}) {
    auto conn = pool_->acquire();
    ASSERT_TRUE(conn);
    auto done = db::execute_bound(**conn, sql, params);
    ASSERT_TRUE(done) << sql << ": " << done.error().to_string();
  }
  // The first column of the first row as text; "<null>" for NULL, "<none>" without a row.
  std::string scalar(std::string_view sql, const std::vector<db::SqlValue>& params = {}) {
    auto conn = pool_->acquire();
    if (!conn) return "<no connection>";
    auto row = db::query_first_row(**conn, sql, params);
    if (!row || !*row) return "<none>";
    const db::SqlValue& v = (**row).values().at(0);
    if (v.is_null()) return "<null>";
    return v.storage_class() == db::StorageClass::Integer ? std::to_string(v.as_integer()) : v.as_text();
  }
  std::string recording_column(std::int64_t id, std::string_view column) {
    return scalar("SELECT " + std::string(column) + " FROM recordings WHERE id = ?", {db::SqlValue(id)});
  }

  // A recording of the account whose file `name` in the recordings folder holds `bytes`, attached to a note
  // and linked as a synced object, so that it is eligible for upload. `age` orders the candidates (older first).
  std::int64_t seed_recording(std::string_view name, std::string_view bytes, std::chrono::seconds age = {}) {
    const std::int64_t id = ++last_id_;
    const auto path = recordings_ / name;
    if (!name.empty()) orlix::testing::write_file(path, bytes);
    auto conn = pool_->acquire();
    EXPECT_TRUE(conn);
    if (!conn) return id;
    seed_eligible_recording(**conn, kAssetScope, id, name.empty() ? std::string() : path.string(),
                            kAssetNow - std::chrono::hours(1) + age, static_cast<std::int64_t>(bytes.size()));
    return id;
  }

  // The requests the store received that carried a credential of the sync service.
  std::size_t store_requests_with_credentials() const {
    std::size_t count = 0;
    for (const auto& request : store_->requests()) {
      for (const auto& header : request.headers) {
        const std::string name = text::to_ascii_lowercase(header.name);
        if (name == "authorization" || name.starts_with("x-orlix")) ++count;
      }
    }
    return count;
  }
  // Requests to the sync service whose path ends with `suffix`.
  std::size_t service_requests_ending(std::string_view suffix) const {
    std::size_t count = 0;
    for (const auto& request : service_.requests()) count += request.path.ends_with(suffix) ? 1 : 0;
    return count;
  }

  orlix::testing::TempDir dir_;
  std::filesystem::path recordings_ = dir_.path() / "orlix" / "audio";
  time::testing::ManualClock clock_{kAssetNow};
  orlix::testing::FakeSyncService service_{clock_};
  std::unique_ptr<orlix::testing::FakeObjectStore> store_;
  std::shared_ptr<net::HttpClient> http_ = std::make_shared<net::CurlHttpClient>();
  std::shared_ptr<db::ConnectionPool> pool_;
  RootKey root_key_{std::array<std::uint8_t, 32>{7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,
                                                 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7}};
  std::int64_t last_id_ = 0;
};

}  // namespace orlix::sync::testing
