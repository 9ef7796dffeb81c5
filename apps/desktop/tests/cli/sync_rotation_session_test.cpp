// A key rotation between two `orlix-cli session` devices while a note that was synced once can no longer be
// sent (its title was made over the limit in the database, as older data may hold it): A revokes B, the
// rotation is finalised with the note held back, and B, brought back with the new code, downloads everything
// again and syncs; once A mends the note, B gets it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sync_cli_devices.h"

namespace orlix::testing {
namespace {

class SyncRotationSession : public TwoSyncCliDevices {};

TEST_F(SyncRotationSession, ADeviceBroughtBackAfterARotationPastAHeldBackNoteSyncs) {
  a_.start();
  b_.start();
  ASSERT_FALSE(share_sync_key().empty());
  a_.make_note(1, "Harbour crane review", "The harbour crane budget was approved");
  a_.make_note(2, "Quay lighting plan", "Lighting the north quay before winter");
  a_.sync_now();
  b_.sync_now();
  ASSERT_EQ(b_.rows("SELECT title FROM notes ORDER BY title"),
            (std::vector<std::string>{"Harbour crane review", "Quay lighting plan"}));

  a_.exec("UPDATE notes SET title = ? WHERE id = 2", {db::SqlValue(std::string(10001, 'q'))});
  a_.sync_now();
  const auto b_device = b_.state("device_id");
  const auto revoked =
      a_.ok("revoke_sync_device", R"({"deviceId":")" + b_device + R"(","expectedAuthGeneration":1})");
  ASSERT_TRUE(revoked.is_object() && revoked["recoveryCode"].is_string()) << revoked;
  for (int run = 0; run < 5 && sync_.rotation_pending(std::string(kSyncCliAccount)); ++run) a_.sync_now();
  ASSERT_FALSE(sync_.rotation_pending(std::string(kSyncCliAccount)));

  const std::string code = revoked["recoveryCode"].get<std::string>();
  b_.ok("recover_revoked_sync_device", R"({"recoveryCode":")" + code + R"(","expectedAuthGeneration":1})");
  const auto after = b_.call_when_free("sync_now", R"({"expectedAuthGeneration":1})");
  ASSERT_TRUE(after.starts_with("ok:")) << after;
  EXPECT_EQ(b_.rows("SELECT COUNT(*) FROM sync_conflicts"), std::vector<std::string>{"0"});

  a_.exec("UPDATE notes SET title = 'Quay lighting plan, mended' WHERE id = 2");
  a_.sync_now();
  b_.sync_now();
  EXPECT_EQ(b_.rows("SELECT title FROM notes ORDER BY title"),
            (std::vector<std::string>{"Harbour crane review", "Quay lighting plan, mended"}));
  a_.stop();
  b_.stop();
}

}  // namespace
}  // namespace orlix::testing
