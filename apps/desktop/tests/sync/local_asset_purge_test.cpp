// The purge of an account's encrypted audio transfers: container files, transfer rows and recordings' remote
// links go for that account alone, and a purge that cannot read its rows changes nothing.
#include "sync/assets/local_asset_purge.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/app_database_test.h"

namespace orlix::testing {
namespace {

constexpr const char* kOwner = "auth:https://clerk.example:user_1";
constexpr const char* kOther = "auth:https://clerk.example:user_2";

class LocalAssetPurge : public AppDatabaseTest {
 protected:
  // Sets up two accounts that share one assets directory. The files a1 and b1 exist, while a2 has
  // a transfer row but no file.
  void SetUp() override {
    std::filesystem::create_directories(assets_);
    std::ofstream(assets_ / "a1.oxa") << "sealed";
    std::ofstream(other_container_) << "sealed";
    const std::string kept = (assets_ / "a1.oxa").string();
    const std::string missing = (assets_ / "a2.oxa").string();  // already gone: passed over
    // Recordings 2 and 3 have no transfer row, so their links can only be reset by way of the
    // owner. Recording 2 has a blank path, which stands for no local audio, and recording 3 is
    // marked as deleted.
    exec(R"(
      INSERT INTO recordings (id, file_path, duration_ms, file_size_bytes, owner_key, sync_asset_state,
                              remote_asset_id, remote_asset_manifest_json, deleted_at) VALUES
        (1, '/r/one.wav', 1000, 10, ')" + std::string(kOwner) + R"(', 'local_and_remote', 'a1', '{}', NULL),
        (2, '   ', 1000, 10, ')" + std::string(kOwner) + R"(', 'on_other_device', 'a3', '{}', NULL),
        (3, '/r/three.wav', 1000, 10, ')" + std::string(kOwner) + R"(', 'uploading', NULL, NULL, '2026-01-01'),
        (4, '/r/four.wav', 1000, 10, ')" + std::string(kOther) + R"(', 'local_and_remote', 'b1', '{}', NULL);)");
    exec(transfer_row(kOwner, "a1", 1, "upload", kept) + transfer_row(kOwner, "a2", 1, "download", missing) +
         transfer_row(kOther, "b1", 4, "upload", other_container_.string()));
  }

  // Returns a complete statement with its semicolon, so that several can be joined and run by one
  // exec().
  static std::string transfer_row(const char* scope, const char* asset, int recording, const char* direction,
                                  const std::string& path) {
    return "INSERT INTO sync_asset_transfers (account_scope, asset_id, recording_id, direction, container_path, "
           "manifest_json, status, created_at, updated_at) VALUES ('" + std::string(scope) + "', '" + asset + "', " +
           std::to_string(recording) + ", '" + direction + "', '" + path + "', '{}', 'uploading', "
           "'2026-01-01T00:00:00Z', '2026-01-01T00:00:00Z');";
  }

  // Joins state, remote asset id, manifest and file path with "|", so that one comparison covers
  // them all. A column without a value appears as NULL.
  std::string recording(int id) {
    const std::string where = " FROM recordings WHERE id = " + std::to_string(id);
    return text("SELECT sync_asset_state" + where) + "|" + text("SELECT remote_asset_id" + where) + "|" +
           text("SELECT remote_asset_manifest_json" + where) + "|" + text("SELECT file_path" + where);
  }

  // Both paths are set during construction, after the base class has made the app and before
  // SetUp() uses them. assets_ must be declared first because other_container_ is built from it.
  std::filesystem::path assets_ = app.handle.state->recordings_dir() / ".sync-assets";
  std::filesystem::path other_container_ = assets_ / "b1.oxa";
};

TEST_F(LocalAssetPurge, ForgetsTheAccountsTransfersAndRemoteLinks) {
  // Read before the purge to show that resetting the links leaves the timestamp alone, so the
  // recording does not look edited.
  const std::string updated_before = text("SELECT updated_at FROM recordings WHERE id = 1");
  ASSERT_TRUE(sync::assets::purge_local_asset_transfers(conn(), kOwner).has_value());

  EXPECT_FALSE(std::filesystem::exists(assets_ / "a1.oxa"));
  EXPECT_EQ(text("SELECT COUNT(*) FROM sync_asset_transfers WHERE account_scope = '" + std::string(kOwner) + "'"),
            "0");
  // The state after the purge depends on the file path. Recording 1 has one and becomes
  // local_only; the path of recording 2 is just spaces, so it counts as having no audio and
  // becomes unavailable.
  EXPECT_EQ(recording(1), "local_only|NULL|NULL|/r/one.wav");
  EXPECT_EQ(recording(2), "unavailable|NULL|NULL|   ");
  EXPECT_EQ(recording(3), "local_only|NULL|NULL|/r/three.wav");  // deleted recordings too
  EXPECT_EQ(text("SELECT updated_at FROM recordings WHERE id = 1"), updated_before);

  EXPECT_TRUE(std::filesystem::exists(other_container_));
  // Counts the rows of both accounts, so the single one left is the other account's b1.
  EXPECT_EQ(text("SELECT COUNT(*) FROM sync_asset_transfers"), "1");
  EXPECT_EQ(recording(4), "local_and_remote|b1|{}|/r/four.wav");
}

TEST_F(LocalAssetPurge, AnUnreadableTransferTableChangesNothing) {
  // Renaming the table makes reading the transfers fail. That the file and the links survive shows
  // that the rows are read before anything is removed.
  exec("ALTER TABLE sync_asset_transfers RENAME TO sync_asset_transfers_moved");
  const auto purged = sync::assets::purge_local_asset_transfers(conn(), kOwner);
  ASSERT_FALSE(purged.has_value());
  EXPECT_EQ(purged.error().code(), "audio_database");
  EXPECT_TRUE(std::filesystem::exists(assets_ / "a1.oxa"));
  EXPECT_EQ(recording(1), "local_and_remote|a1|{}|/r/one.wav");
}

// The first call has real work, the file and links of b1. The second meets no rows and no file and
// must still succeed, so a purge can be repeated.
TEST_F(LocalAssetPurge, ASecondPurgeFindsNothingAndSucceeds) {
  ASSERT_TRUE(sync::assets::purge_local_asset_transfers(conn(), kOther).has_value());
  ASSERT_TRUE(sync::assets::purge_local_asset_transfers(conn(), kOther).has_value());
  EXPECT_EQ(recording(4), "local_only|NULL|NULL|/r/four.wav");
  EXPECT_FALSE(std::filesystem::exists(other_container_));
}

}  // namespace
}  // namespace orlix::testing
