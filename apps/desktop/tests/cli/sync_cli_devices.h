// Two devices of one account end to end, for the sync session tests: each an `orlix-cli session` process with a
// HOME of its own and its own private session bus and keyring (which outlive every restart of the process),
// signed in as one user against the fake sync service of the test process.
//   class MySyncSession : public TwoSyncCliDevices {};
//   a_.start(); b_.start();
//   const auto code = share_sync_key();   // sync on at A, B imports the account's key from A's code
//   a_.make_crane_note(); a_.sync_now(); b_.sync_now(); expect_same_data();
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "auth_store/test_jwt.h"
#include "cli_session.h"
#include "interactive_cli_session.h"
#include "orlix/core/clock.h"
#include "orlix/db/bound_query.h"
#include "orlix/db/connection_pool.h"
#include "orlix/db/database.h"
#include "orlix/json/convert.h"
#include "support/fake_sync_service.h"
#include "support/joined_rows.h"
#include "support/synced_columns.h"
#include "support/synced_note_fixture.h"
#include "test_support.h"

namespace orlix::testing {

inline constexpr std::string_view kSyncCliAccount = "user_1";
inline constexpr std::string_view kSyncCliOwner = "auth:https://clerk.example:user_1";

// One device: its HOME, and the session process now running in it.
class SyncCliDevice {
 public:
  // `env` is added to every session's environment (on top of the backend address and the log level).
  SyncCliDevice(std::string name, std::string backend_url, std::map<std::string, std::optional<std::string>> env = {})
      : name_(std::move(name)), env_(std::move(env)) {
    env_.insert({{"ORLIX_BACKEND_URL", std::move(backend_url)}, {"SPDLOG_LEVEL", "warn"}});
  }
  // A session still running (a failed test) is let finish on its own, so that its bus and keyring end with it.
  ~SyncCliDevice() {
    if (session_) session_->finish();
  }

  // A new session process, signed in as the account (the front end signs in again after every start).
  void start() {
    session_ = std::make_unique<InteractiveCliSession>(home_.path(), env_, CliDesktop::PrivateKeyring);
    ASSERT_EQ(call("begin_clerk_session_sync", R"({"sessionId":"sess_1"})"), "ok:1") << name_;
    const auto token = auth::testing::session_token_for_an_hour(std::string(kSyncCliAccount), "sess_1");
    ASSERT_EQ(call("set_clerk_token", R"({"token":")" + token + R"(","email":null,"expectedGeneration":1})"),
              "ok:null")
        << name_;
  }
  // Ends the session process; its bus and keyring daemon end with it.
  void stop() {
    ASSERT_TRUE(session_) << name_;
    EXPECT_EQ(session_->finish(), 0) << name_ << ": " << stderr_text();
    session_.reset();
  }

  // Kills the session program with SIGKILL, whatever it is doing; start() begins the next one.
  void kill() {
    ASSERT_TRUE(session_) << name_;
    ASSERT_TRUE(session_->kill_program()) << name_;
  }

  std::string call(const std::string& command, const std::string& args) { return session_->call(command, args); }

  // The call, made again after a wait of the session's own timer while the account's lock is held elsewhere:
  // the activation loop of a device holds it for one step at a time.
  std::string call_when_free(const std::string& command, const std::string& args) {
    constexpr int kBusyWaitMs = 100;
    constexpr int kBusyRetries = 600;
    for (int attempt = 0;; ++attempt) {
      auto answer = call(command, args);
      if (answer != "err:sync_busy" || attempt == kBusyRetries) return answer;
      EXPECT_EQ(call("cli_wait", R"({"ms":)" + std::to_string(kBusyWaitMs) + "}"),
                R"(ok:{"waited":)" + std::to_string(kBusyWaitMs) + "}");
    }
  }
  // A command's reply value; an error fails the test and gives null.
  json::Value ok(const std::string& command, const std::string& args) {
    const auto answer = call_when_free(command, args);
    EXPECT_TRUE(answer.starts_with("ok:")) << name_ << " " << command << ": " << answer;
    auto value = json::parse_value(answer.starts_with("ok:") ? std::string_view(answer).substr(3) : "null");
    return value ? *value : json::Value();
  }
  json::Value sync_now() { return ok("sync_now", R"({"expectedAuthGeneration":1})"); }

  // The application-data folder of the device, which holds its database and its recordings folder.
  std::filesystem::path app_data() const { return home_.path() / ".local/share/com.orlix.desktop"; }
  std::filesystem::path recordings_dir() const { return app_data() / "orlix/audio"; }

  // A connection of the test's own to the device's database, beside the session's.
  auto connection() {
    if (!pool_) {
      auto pool = db::connect((app_data() / "orlix.db").string());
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
    return joined_rows(**conn, sql, params);
  }
  // The device's sync state entry `key` of the account; empty when it has none.
  std::string state(std::string_view key) {
    const auto found = rows("SELECT state_value FROM sync_local_state WHERE account_scope = ? AND state_key = ?",
                            {db::SqlValue(std::string(kSyncCliOwner)), db::SqlValue(std::string(key))});
    return found.empty() ? std::string() : found.front();
  }

  // A meeting note with its recording and transcription, written as any local write is.
  void make_note(int id, const std::string& title, const std::string& transcript) {
    const MeetingNoteRows note{.id = id,
                               .owner = std::string(kSyncCliOwner),
                               .title = title,
                               .transcript = transcript,
                               .audio_path = home_.path() / ("note-" + std::to_string(id) + ".wav")};
    for (const auto& statement : meeting_note_statements(note)) {
      exec(statement.sql, statement.params);
    }
  }

  // The rows a finished capture leaves, with its audio `wav` in the recordings folder: the note, its
  // transcription, the recording and the link between note and recording. Returns the audio file's path.
  std::filesystem::path make_recorded_note(int id, const std::string& title, const std::string& transcript,
                                           const std::string& wav) {
    const auto path = recordings_dir() / ("capture-" + std::to_string(id) + ".wav");
    std::filesystem::create_directories(path.parent_path());
    write_file(path, wav);
    const MeetingNoteRows note{.id = id,
                               .owner = std::string(kSyncCliOwner),
                               .title = title,
                               .transcript = transcript,
                               .audio_path = path,
                               .audio_bytes = static_cast<std::int64_t>(wav.size())};
    for (const auto& statement : meeting_note_statements(note)) {
      exec(statement.sql, statement.params);
    }
    exec("INSERT INTO note_recordings (note_id, recording_id, transcription_id, created_at) "
         "VALUES (?1, ?1, ?1, '2023-11-10T09:00:00+00:00')",
         {db::SqlValue(static_cast<std::int64_t>(id))});
    return path;
  }

  // Note 1, "Harbour crane review", with its recording, transcription, tag and task, and its workout saved
  // through the workout editor's command: one object of every synced kind.
  void make_crane_note() {
    make_note(1, "Harbour crane review", "The harbour crane budget was approved");
    for (const auto& statement : tag_and_task_statements(1, std::string(kSyncCliOwner), user_id())) {
      exec(statement.sql, statement.params);
    }
    ok("save_note_workout", quayside_workout_args(1));
  }

  // The local user id of the signed-in account.
  std::int64_t user_id() { return ok("get_current_user", "{}")["id"].get<std::int64_t>(); }

  const std::string& name() const { return name_; }
  const std::filesystem::path& home() const { return home_.path(); }
  std::string stderr_text() const { return read_file(home_.path() / "cli.stderr"); }

 private:
  TempDir home_;
  std::string name_;
  std::map<std::string, std::optional<std::string>> env_;
  std::shared_ptr<db::ConnectionPool> pool_;
  std::unique_ptr<InteractiveCliSession> session_;
};

// The arguments of a recovery code's import.
inline std::string import_args(const std::string& code) {
  return R"({"recoveryCode":")" + code + R"(","expectedAuthGeneration":1})";
}

// `owner` revokes `revoked` and waits at the service while `in_window` runs; the new key's recovery code
// (empty, and a failed test, when the revocation failed).
inline std::string revoke_while(FakeSyncService& sync, SyncCliDevice& owner, SyncCliDevice& revoked,
                                const std::function<void()>& in_window) {
  const std::string revoked_id = revoked.state("device_id");
  auto& revocation = sync.hold("DELETE", "/devices/" + revoked_id);
  auto revoking = std::async(std::launch::async, [&owner, &revoked_id] {
    return owner.ok("revoke_sync_device", R"({"deviceId":")" + revoked_id + R"(","expectedAuthGeneration":1})");
  });
  revocation.wait_reached();
  in_window();
  revocation.open();
  const auto answer = revoking.get();
  const bool answered = answer.is_object() && answer["recoveryCode"].is_string();
  EXPECT_TRUE(answered) << answer;
  return answered ? answer["recoveryCode"].get<std::string>() : std::string();
}

// `owner`'s runs until the service no longer reports the rotation as pending, at most five of them; the
// account is then at key epoch 2.
inline void finish_rotation(FakeSyncService& sync, SyncCliDevice& owner) {
  const std::string account(kSyncCliAccount);
  for (int run = 0; run < 5 && sync.rotation_pending(account); ++run) owner.sync_now();
  ASSERT_FALSE(sync.rotation_pending(account)) << "the rotation finishes";
  ASSERT_EQ(sync.key_epoch(account), 2u);
}

// Every change the service holds is sealed under the key of epoch 2.
inline void expect_feed_at_the_new_epoch(const FakeSyncService& sync) {
  const auto feed = sync.feed(std::string(kSyncCliAccount));
  EXPECT_FALSE(feed.empty());
  for (const auto& change : feed) {
    EXPECT_EQ(change.envelope.header.key_epoch, 2u) << change.envelope.header.object_id;
  }
}

// Devices A and B of the account and the sync service they share; skipped where the private desktop's tools
// are missing.
class TwoSyncCliDevices : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!private_keyring_tools_installed()) {
      GTEST_SKIP() << "dbus-run-session, gnome-keyring-daemon or gdbus is not installed";
    }
  }

  // A switches sync on and shows the code of the account's new key; B takes the key from that code. The code,
  // or an empty text (and a failed test) when a step failed.
  std::string share_sync_key() {
    const auto enabled = a_.ok("enable_encrypted_sync", R"({"expectedAuthGeneration":1})");
    const bool shown = enabled.is_object() && enabled["recoveryCode"].is_string();
    EXPECT_TRUE(shown) << enabled;
    if (!shown) return {};
    const std::string code = enabled["recoveryCode"].get<std::string>();
    EXPECT_EQ(b_.ok("import_sync_recovery_code", R"({"recoveryCode":")" + code + R"(","expectedAuthGeneration":1})"),
              json::parse_value(R"({"recoveryCode":null,"sync":null,"syncErrorCode":null})").value());
    return code;
  }

  // A, B and `third` running, sync on at A and the account's key shared with B and `third`; then A's note 1
  // "Harbour crane review", synced by A, B and `third`. The code, or an empty text (and a failed test).
  std::string start_three_with_a_note(SyncCliDevice& third) {
    a_.start();
    b_.start();
    third.start();
    const std::string code = share_sync_key();
    if (code.empty()) return code;
    third.ok("import_sync_recovery_code", import_args(code));
    a_.make_note(1, "Harbour crane review", "The harbour crane budget was approved");
    for (SyncCliDevice* device : {&a_, &b_, &third}) device->sync_now();
    return code;
  }

  // Every synced column alike on both devices, none of them empty.
  void expect_same_data() {
    for (const char* sql : kSyncedColumnQueries) {
      SCOPED_TRACE(sql);
      const auto on_a = a_.rows(sql);
      EXPECT_FALSE(on_a.empty());
      EXPECT_EQ(b_.rows(sql), on_a);
    }
  }

  FakeSyncService sync_{time::system_clock()};
  SyncCliDevice a_{"A", sync_.base_url()};
  SyncCliDevice b_{"B", sync_.base_url()};
};

}  // namespace orlix::testing
