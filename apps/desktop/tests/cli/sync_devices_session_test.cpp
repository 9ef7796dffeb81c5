// Two devices of one account end to end: each an `orlix-cli session` process with a HOME of its own, its own
// private session bus and keyring (which outlive every restart of the process), signed in as one user against
// the fake sync service of this test process. Sync is switched on, moved to the second device with the
// recovery code, the second device is revoked (the account moves to a new key) and brought back with the new
// code; what one device makes reaches the other, and the service never sees a plaintext.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "auth_store/test_jwt.h"
#include "cli_session.h"
#include "interactive_cli_session.h"
#include "orlix/core/clock.h"
#include "orlix/db/bound_query.h"
#include "orlix/db/connection_pool.h"
#include "orlix/db/database.h"
#include "orlix/json/convert.h"
#include "orlix/sync/protocol.h"
#include "orlix/sync/recovery_code.h"
#include "orlix/sync/root_key.h"
#include "support/fake_sync_service.h"
#include "support/synced_columns.h"
#include "sync/key_store.h"
#include "test_support.h"

namespace orlix::testing {
namespace {

constexpr std::string_view kAccount = "user_1";
constexpr std::string_view kOwner = "auth:https://clerk.example:user_1";
// A sync_busy answer waits this long (the session's own timer) before the call is made again, at most
// kBusyRetries times: the activation loop of a device holds the account's lock for one step at a time.
constexpr int kBusyWaitMs = 100;
constexpr int kBusyRetries = 600;

// One device: its HOME, and the session process now running in it.
class CliDevice {
 public:
  CliDevice(std::string name, std::string backend_url) : name_(std::move(name)), backend_url_(std::move(backend_url)) {}
  // A session still running (a failed test) is let finish on its own, so that its bus and keyring end with it.
  ~CliDevice() {
    if (session_) session_->finish();
  }

  // A new session process, signed in as the account (the front end signs in again after every start).
  void start() {
    session_ = std::make_unique<InteractiveCliSession>(
        home_.path(),
        std::map<std::string, std::optional<std::string>>{{"ORLIX_BACKEND_URL", backend_url_},
                                                          {"SPDLOG_LEVEL", "warn"}},
        CliDesktop::PrivateKeyring);
    ASSERT_EQ(call("begin_clerk_session_sync", R"({"sessionId":"sess_1"})"), "ok:1") << name_;
    const auto token = auth::testing::session_token_for_an_hour(std::string(kAccount), "sess_1");
    ASSERT_EQ(call("set_clerk_token", R"({"token":")" + token + R"(","email":null,"expectedGeneration":1})"),
              "ok:null")
        << name_;
  }
  // Ends the session process; its bus and keyring daemon end with it.
  void stop() {
    ASSERT_TRUE(session_) << name_;
    EXPECT_EQ(session_->finish(), 0) << name_ << ": " << read_file(home_.path() / "cli.stderr");
    session_.reset();
  }

  std::string call(const std::string& command, const std::string& args) { return session_->call(command, args); }

  // The call, made again after a wait of the session's own timer while the account's lock is held elsewhere.
  std::string call_when_free(const std::string& command, const std::string& args) {
    for (int attempt = 0;; ++attempt) {
      auto answer = call(command, args);
      if (answer != "err:sync_busy" || attempt == kBusyRetries) return answer;
      EXPECT_EQ(call("cli_wait", R"({"ms":)" + std::to_string(kBusyWaitMs) + "}"),
                R"(ok:{"waited":)" + std::to_string(kBusyWaitMs) + "}");
    }
  }
  // A sync command's reply object; an error fails the test.
  json::Value ok(const std::string& command, const std::string& args) {
    const auto answer = call_when_free(command, args);
    EXPECT_TRUE(answer.starts_with("ok:")) << name_ << " " << command << ": " << answer;
    auto value = json::parse_value(answer.starts_with("ok:") ? std::string_view(answer).substr(3) : "null");
    return value ? *value : json::Value();
  }
  json::Value sync_now() { return ok("sync_now", R"({"expectedAuthGeneration":1})"); }

  // A connection of the test's own to the device's database, beside the session's.
  auto connection() {
    if (!pool_) {
      auto pool = db::connect((home_.path() / ".local/share/com.orlix.desktop/orlix.db").string());
      EXPECT_TRUE(pool);
      pool_ = *pool;
    }
    auto conn = pool_->acquire();
    EXPECT_TRUE(conn);
    return conn;
  }

  void exec(std::string_view sql, const std::vector<db::SqlValue>& params = {}) {
    auto conn = connection();
    auto done = db::execute_bound(**conn, sql, params);
    ASSERT_TRUE(done) << sql << ": " << done.error().to_string();
  }
  // Every row of `sql`, its columns joined by "|".
  std::vector<std::string> rows(std::string_view sql, const std::vector<db::SqlValue>& params = {}) {
    auto conn = connection();
    auto found = db::query_rows(**conn, sql, params);
    EXPECT_TRUE(found) << sql;
    std::vector<std::string> out;
    for (const auto& row : found ? *found : std::vector<db::Row>{}) {
      std::string line;
      for (const auto& value : row.values()) {
        if (!line.empty()) line += "|";
        line += value.is_null()                                     ? "NULL"
                : value.storage_class() == db::StorageClass::Integer ? std::to_string(value.as_integer())
                : value.storage_class() == db::StorageClass::Real    ? std::to_string(value.as_real())
                                                                     : value.as_text();
      }
      out.push_back(line);
    }
    return out;
  }
  // The device's sync state entry `key` of the account; empty when it has none.
  std::string state(std::string_view key) {
    const auto found = rows("SELECT state_value FROM sync_local_state WHERE account_scope = ? AND state_key = ?",
                            {db::SqlValue(std::string(kOwner)), db::SqlValue(std::string(key))});
    return found.empty() ? std::string() : found.front();
  }

  // A note with its recording and transcription, written as any local write is (the sync triggers fire).
  void make_note(int id, const std::string& title, const std::string& transcript) {
    const std::vector<db::SqlValue> params = {db::SqlValue(static_cast<std::int64_t>(id)),
                                              db::SqlValue(std::string(kOwner))};
    exec("INSERT INTO recordings (id, file_path, duration_ms, sample_rate, channels, file_size_bytes, owner_key, "
         "created_at, updated_at) VALUES (?1, ?3, 4200, 16000, 1, 134444, ?2, '2023-11-10T09:00:00+00:00', "
         "'2023-11-10T09:00:00+00:00')",
         {params[0], params[1], db::SqlValue((home_.path() / ("note-" + std::to_string(id) + ".wav")).string())});
    exec("INSERT INTO transcriptions (id, recording_id, text, language, provider, confidence, owner_key, created_at) "
         "VALUES (?1, ?1, ?3, 'en', 'whisper', 0.75, ?2, '2023-11-10T09:01:00+00:00')",
         {params[0], params[1], db::SqlValue(transcript)});
    exec("INSERT INTO notes (id, transcription_id, title, summary, note_type, owner_key, created_at, updated_at) "
         "VALUES (?1, ?1, ?3, 'Summary of ' || ?3, 'meeting', ?2, '2023-11-10T09:00:00+00:00', "
         "'2023-11-10T09:02:00+00:00')",
         {params[0], params[1], db::SqlValue(title)});
  }

  // The local user id of the signed-in account.
  std::int64_t user_id() { return ok("get_current_user", "{}")["id"].get<std::int64_t>(); }

  const std::filesystem::path& home() const { return home_.path(); }
  std::string stderr_text() const { return read_file(home_.path() / "cli.stderr"); }

 private:
  TempDir home_;
  std::string name_;
  std::string backend_url_;
  std::shared_ptr<db::ConnectionPool> pool_;
  std::unique_ptr<InteractiveCliSession> session_;
};

// Every synced column alike on both devices, none of them empty.
void expect_same_data(CliDevice& a, CliDevice& b) {
  for (const char* sql : kSyncedColumnQueries) {
    SCOPED_TRACE(sql);
    const auto on_a = a.rows(sql);
    EXPECT_FALSE(on_a.empty());
    EXPECT_EQ(b.rows(sql), on_a);
  }
}

class SyncDevicesSession : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!private_keyring_tools_installed()) {
      GTEST_SKIP() << "dbus-run-session, gnome-keyring-daemon or gdbus is not installed";
    }
  }

  // After a restart the device's keyring still holds its root key and its identity, the device id it keeps in
  // its database is the one it had, and a signed sync run succeeds with them.
  void restart_keeping_keys(CliDevice& device) {
    const auto device_id = device.state("device_id");
    ASSERT_FALSE(device_id.empty());
    device.stop();
    const auto account = sync::key_store::account_name(kOwner);
    expect_private_keyring_holds(device.home(), std::string(sync::key_store::kRootKeyService), account);
    expect_private_keyring_holds(device.home(), std::string(sync::key_store::kDeviceAuthService), account);
    device.start();
    EXPECT_EQ(device.state("device_id"), device_id);
    device.sync_now();
    const auto registered = sync_.device(std::string(kAccount), device_id);
    ASSERT_TRUE(registered);
    EXPECT_FALSE(registered->revoked_at);
  }

  // The key of a recovery code.
  static sync::RootKey key_of(const std::string& code) {
    auto key = sync::RecoveryCode::parse(code);
    EXPECT_TRUE(key) << code;
    return key ? std::move(*key) : sync::RootKey::generate();
  }

  // The fake's latest change of the object that `device` links to its local note `note_id`.
  std::optional<sync::SyncEnvelope> stored_note(CliDevice& device, int note_id) {
    const auto object = device.rows("SELECT object_id FROM sync_entity_links WHERE kind = 'note' AND local_id = ?",
                                    {db::SqlValue(static_cast<std::int64_t>(note_id))});
    if (object.size() != 1) {
      ADD_FAILURE() << "note " << note_id << " has " << object.size() << " links";
      return std::nullopt;
    }
    for (const auto& change : sync_.feed(std::string(kAccount))) {
      if (change.envelope.header.object_id == object.front()) return change.envelope;
    }
    ADD_FAILURE() << "the service holds no change of note " << note_id;
    return std::nullopt;
  }

  FakeSyncService sync_{time::system_clock()};
  CliDevice a_{"A", sync_.base_url()};
  CliDevice b_{"B", sync_.base_url()};
};

TEST_F(SyncDevicesSession, EnableImportRevokeAndRecoverAcrossRestartsConvergeWithoutPlaintextAtTheService) {
  a_.start();
  b_.start();

  // A switches sync on and shows the code of the account's new key; B takes the key from that code.
  const auto enabled = a_.ok("enable_encrypted_sync", R"({"expectedAuthGeneration":1})");
  ASSERT_TRUE(enabled.is_object() && enabled["recoveryCode"].is_string()) << enabled;
  const std::string first_code = enabled["recoveryCode"].get<std::string>();
  EXPECT_TRUE(first_code.starts_with("OXS1-")) << first_code;
  EXPECT_EQ(sync_.key_epoch(std::string(kAccount)), 1u);
  EXPECT_EQ(b_.ok("import_sync_recovery_code",
                  R"({"recoveryCode":")" + first_code + R"(","expectedAuthGeneration":1})"),
            json::parse_value(R"({"recoveryCode":null,"sync":null,"syncErrorCode":null})").value());
  restart_keeping_keys(a_);
  restart_keeping_keys(b_);

  // A note (with its recording, transcription and tag), a task and a workout made on A reach B.
  a_.make_note(1, "Harbour crane review", "The harbour crane budget was approved");
  a_.exec("INSERT INTO tags (id, name, color, created_at) VALUES (1, 'cranework', '#123456', "
          "'2023-11-10T09:00:00+00:00')");
  a_.exec("INSERT INTO note_tags (note_id, tag_id) VALUES (1, 1)");
  a_.exec("INSERT INTO tasks (note_id, user_id, owner_key, title, status, priority, due_date, created_at, updated_at) "
          "VALUES (1, ?, ?, 'Order the crane cables', 'in_progress', 'high', '2023-11-20', "
          "'2023-11-10T09:03:00+00:00', '2023-11-10T09:03:00+00:00')",
          {db::SqlValue(a_.user_id()), db::SqlValue(std::string(kOwner))});
  a_.ok("save_note_workout", R"({"input":{"note_id":1,"workout_date":"2023-11-10","duration_minutes":30,)"
                             R"("exercises":[{"name":"Quayside sandbag shuffle","sets":2,"reps":12,"weight_kg":20}],)"
                             R"("blocks":[]}})");
  a_.sync_now();
  b_.sync_now();
  expect_same_data(a_, b_);

  // A revokes B: the account moves to a new key, whose code the reply carries, and B is listed as revoked.
  const auto b_device = b_.state("device_id");
  const auto revoked = a_.ok("revoke_sync_device",
                             R"({"deviceId":")" + b_device + R"(","expectedAuthGeneration":1})");
  ASSERT_TRUE(revoked.is_object() && revoked["recoveryCode"].is_string()) << revoked;
  const std::string second_code = revoked["recoveryCode"].get<std::string>();
  EXPECT_NE(second_code, first_code);
  EXPECT_TRUE(revoked["syncErrorCode"].is_null()) << revoked;
  bool listed_revoked = false;
  for (const auto& device : revoked["devices"]) {
    if (device["deviceId"] == b_device) listed_revoked = device["revokedAt"].is_string();
  }
  EXPECT_TRUE(listed_revoked) << revoked;
  EXPECT_EQ(sync_.key_epoch(std::string(kAccount)), 2u);
  EXPECT_EQ(b_.call_when_free("sync_now", R"({"expectedAuthGeneration":1})"), "err:device_revoked");

  // A note A makes now is stored at the new epoch: the new code's key opens it, the old one's does not.
  a_.make_note(2, "Quay lighting plan", "Lighting the north quay before winter");
  a_.sync_now();
  const auto stored = stored_note(a_, 2);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->header.key_epoch, 2u);
  auto opened = key_of(second_code).decrypt(stored->header, stored->payload);
  ASSERT_TRUE(opened);
  EXPECT_NE(std::string(opened->begin(), opened->end()).find("Quay lighting plan"), std::string::npos);
  EXPECT_FALSE(key_of(first_code).decrypt(stored->header, stored->payload));
  EXPECT_EQ(sync_.key_commitment(std::string(kAccount)), key_of(second_code).commitment(2).value());
  restart_keeping_keys(a_);

  // B comes back with the new code under a new identity, downloads everything again, and both hold it all.
  EXPECT_EQ(b_.ok("recover_revoked_sync_device",
                  R"({"recoveryCode":")" + second_code + R"(","expectedAuthGeneration":1})"),
            json::parse_value(R"({"recoveryCode":null,"sync":null,"syncErrorCode":null})").value());
  EXPECT_NE(b_.state("device_id"), b_device);
  b_.sync_now();
  a_.sync_now();
  expect_same_data(a_, b_);
  EXPECT_EQ(b_.rows("SELECT title FROM notes WHERE title = 'Quay lighting plan'").size(), 1u);
  restart_keeping_keys(b_);

  // After both restarts the keys still carry a new note from A to B.
  a_.make_note(3, "Berth schedule", "Berth three opens on Monday");
  a_.sync_now();
  b_.sync_now();
  expect_same_data(a_, b_);

  a_.stop();
  b_.stop();
  for (CliDevice* device : {&a_, &b_}) {
    EXPECT_EQ(count_of(device->stderr_text(), "keyring is unavailable"), 0u) << device->stderr_text();
  }
  EXPECT_TRUE(sync_.plaintexts_never_seen(
      {"Harbour crane review", "The harbour crane budget was approved", "cranework", "Order the crane cables",
       "Quayside sandbag shuffle", "Quay lighting plan", "Lighting the north quay", "Berth schedule",
       "Berth three opens"}));
}

}  // namespace
}  // namespace orlix::testing
