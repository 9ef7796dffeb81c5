// A key rotation over four devices of one account, while one document that was synced once can no longer be
// sent: its title was made longer than any receiver takes outside the commands, as older data may hold it. The
// service keeps that document's last sent version sealed under the old key. A revokes B; C (which held the
// old key) and a new device D take the new code, download everything and sync again; the held-back note stays
// on A, named by the runtime status, and reaches D once A mends it.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "orlix/sync/sync_status_records.h"
#include "support/synced_note_fixture.h"
#include "sync/two_sync_devices.h"

namespace orlix::sync::testing {
namespace {

class RotationPastHeldBackTest : public TwoSyncDevicesTest {
 protected:
  RotationPastHeldBackTest() : c_(make_device()), d_(make_device()) {}

  static void make_note(TestApp& device, std::int64_t id, const std::string& title) {
    for (const auto& statement : orlix::testing::meeting_note_statements(
             {.id = id, .owner = kOwner, .title = title, .transcript = "Said about " + title,
              .audio_path = device.dir.path() / "audio" / (title + ".wav")})) {
      exec(device, statement.sql, statement.params);
    }
  }
  static std::vector<std::string> titles(TestApp& device) {
    return rows(device, "SELECT title FROM notes WHERE length(title) <= 100 ORDER BY title");
  }
  static std::string call(TestApp& device, std::string_view command, std::string_view args) {
    return orlix::testing::describe(device.respond(command, args, "main"));
  }
  // The reply once the activation sync an import starts in the background has let go of the account's lock,
  // as the front end retries a "sync_busy".
  static std::string call_when_free(TestApp& device, std::string_view command, std::string_view args) {
    std::string reply = call(device, command, args);
    for (int tries = 0; reply == "err:sync_busy" && tries < 1000; ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      reply = call(device, command, args);
    }
    return reply;
  }
  std::optional<std::string> runtime_error(TestApp& device) const {
    return device.handle.state->sync_runtime()->status().read()->status.last_error_code;
  }

  std::unique_ptr<TestApp> c_;
  std::unique_ptr<TestApp> d_;
};

TEST_F(RotationPastHeldBackTest, DevicesTakingTheNewCodeSyncAndGetTheHeldBackNoteOnceMended) {
  switch_on(*a_);
  switch_on(*b_);
  switch_on(*c_);
  make_note(*a_, 1, "Harbour crane review");
  make_note(*a_, 2, "Quay lighting plan");
  make_note(*a_, 3, "Berth schedule");
  synced(*a_);
  synced(*c_);
  ASSERT_EQ(titles(*c_), (std::vector<std::string>{"Berth schedule", "Harbour crane review", "Quay lighting plan"}));

  exec(*a_, "UPDATE notes SET title = ? WHERE id = 2", {db::SqlValue(std::string(10001, 'q'))});
  synced(*a_);
  ASSERT_EQ(runtime_error(*a_), "invalid_document");

  const std::string b_device =
      rows(*b_, "SELECT state_value FROM sync_local_state WHERE state_key = 'device_id'").at(0);
  const std::string revoked =
      call(*a_, "revoke_sync_device", R"({"deviceId":")" + b_device + R"(","expectedAuthGeneration":1})");
  ASSERT_TRUE(revoked.starts_with("ok:")) << revoked;
  auto reply = json::from_text<RevokeDeviceReply>(revoked.substr(3));
  ASSERT_TRUE(reply);
  for (int run = 0; run < 5 && sync_.rotation_pending(kServiceAccount); ++run) synced(*a_);
  ASSERT_FALSE(sync_.rotation_pending(kServiceAccount));
  ASSERT_EQ(sync_.key_epoch(kServiceAccount), 2u);

  const std::string import_args =
      R"({"recoveryCode":")" + reply->recovery_code + R"(","expectedAuthGeneration":1})";
  for (TestApp* device : {c_.get(), d_.get()}) {
    SCOPED_TRACE(device == c_.get() ? "C" : "D");
    EXPECT_EQ(call_when_free(*device, "import_sync_recovery_code", import_args),
              R"(ok:{"recoveryCode":null,"sync":null,"syncErrorCode":null})");
    const std::string run = call_when_free(*device, "sync_now", kSyncNowArgs);
    ASSERT_TRUE(run.starts_with("ok:")) << run;
    auto summary = json::from_text<SyncSummary>(run.substr(3));
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->conflicts, 0u);
    EXPECT_EQ(summary->pending, 0u);
    EXPECT_EQ(rows(*device, "SELECT COUNT(*) FROM sync_conflicts"), std::vector<std::string>{"0"});
  }
  EXPECT_EQ(titles(*d_), (std::vector<std::string>{"Berth schedule", "Harbour crane review"}));
  EXPECT_EQ(rows(*d_, "SELECT COUNT(*) FROM recordings"), std::vector<std::string>{"2"});
  EXPECT_EQ(titles(*c_), (std::vector<std::string>{"Berth schedule", "Harbour crane review", "Quay lighting plan"}))
      << "C keeps the last version it had";

  // On A the note is there as written and the runtime status names why it does not leave.
  EXPECT_EQ(rows(*a_, "SELECT length(title) FROM notes WHERE id = 2"), std::vector<std::string>{"10001"});
  synced(*a_);
  EXPECT_EQ(runtime_error(*a_), "invalid_document");

  exec(*a_, "UPDATE notes SET title = 'Quay lighting plan, mended' WHERE id = 2");
  EXPECT_EQ(synced(*a_).pushed, 1u);
  EXPECT_EQ(runtime_error(*a_), std::nullopt);
  for (TestApp* device : {c_.get(), d_.get()}) {
    SCOPED_TRACE(device == c_.get() ? "C" : "D");
    const std::string run = call_when_free(*device, "sync_now", kSyncNowArgs);
    ASSERT_TRUE(run.starts_with("ok:")) << run;
    EXPECT_EQ(titles(*device),
              (std::vector<std::string>{"Berth schedule", "Harbour crane review", "Quay lighting plan, mended"}));
    EXPECT_EQ(rows(*device, "SELECT COUNT(*) FROM sync_conflicts"), std::vector<std::string>{"0"});
  }
}

}  // namespace
}  // namespace orlix::sync::testing
