// One device of a two-device sync test: an `orlix-cli session` process with a HOME of its own and its own
// private session bus and keyring (which outlive every restart of the process), signed in as kSyncCliAccount
// against the fake sync service of the test process, plus a connection of the test's own to its database.
//   SyncCliDevice a{"A", sync.base_url()};
//   a.start();  a.ok("enable_encrypted_sync", R"({"expectedAuthGeneration":1})");  a.sync_now();  a.stop();
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "auth_store/test_jwt.h"
#include "cli_session.h"
#include "interactive_cli_session.h"
#include "orlix/db/bound_query.h"
#include "orlix/db/connection_pool.h"
#include "orlix/db/database.h"
#include "orlix/json/convert.h"
#include "support/row_text.h"
#include "test_support.h"

namespace orlix::testing {

inline constexpr std::string_view kSyncCliAccount = "user_1";
inline constexpr std::string_view kSyncCliOwner = "auth:https://clerk.example:user_1";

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
    auto found = db::query_rows(**conn, sql, params);
    EXPECT_TRUE(found) << sql;
    return found ? rows_as_text(*found) : std::vector<std::string>{};
  }
  // The device's sync state entry `key` of the account; empty when it has none.
  std::string state(std::string_view key) {
    const auto found = rows("SELECT state_value FROM sync_local_state WHERE account_scope = ? AND state_key = ?",
                            {db::SqlValue(std::string(kSyncCliOwner)), db::SqlValue(std::string(key))});
    return found.empty() ? std::string() : found.front();
  }

  // A note with its recording and transcription, written as any local write is (the sync triggers fire). The
  // recording names a file beside HOME that does not exist.
  void make_note(int id, const std::string& title, const std::string& transcript) {
    insert_note(id, title, transcript, home_.path() / ("note-" + std::to_string(id) + ".wav"), 134444);
  }
  // The rows a finished capture leaves, with its audio `wav` in the recordings folder: the note, its
  // transcription, the recording and the link between note and recording. Returns the audio file's path.
  std::filesystem::path make_recorded_note(int id, const std::string& title, const std::string& transcript,
                                           const std::string& wav) {
    const auto path = recordings_dir() / ("capture-" + std::to_string(id) + ".wav");
    std::filesystem::create_directories(path.parent_path());
    write_file(path, wav);
    insert_note(id, title, transcript, path, static_cast<std::int64_t>(wav.size()));
    exec("INSERT INTO note_recordings (note_id, recording_id, transcription_id, created_at) "
         "VALUES (?1, ?1, ?1, '2023-11-10T09:00:00+00:00')",
         {db::SqlValue(static_cast<std::int64_t>(id))});
    return path;
  }

  // The local user id of the signed-in account.
  std::int64_t user_id() { return ok("get_current_user", "{}")["id"].get<std::int64_t>(); }

  const std::filesystem::path& home() const { return home_.path(); }
  std::string stderr_text() const { return read_file(home_.path() / "cli.stderr"); }

 private:
  // A sync_busy answer waits this long (the session's own timer) before the call is made again, at most
  // kBusyRetries times: the activation loop of a device holds the account's lock for one step at a time.
  static constexpr int kBusyWaitMs = 100;
  static constexpr int kBusyRetries = 600;

  void insert_note(int id, const std::string& title, const std::string& transcript,
                   const std::filesystem::path& recording_file, std::int64_t recording_bytes) {
    const std::vector<db::SqlValue> params = {db::SqlValue(static_cast<std::int64_t>(id)),
                                              db::SqlValue(std::string(kSyncCliOwner))};
    exec("INSERT INTO recordings (id, file_path, duration_ms, sample_rate, channels, file_size_bytes, owner_key, "
         "created_at, updated_at) VALUES (?1, ?3, 4200, 16000, 1, ?4, ?2, '2023-11-10T09:00:00+00:00', "
         "'2023-11-10T09:00:00+00:00')",
         {params[0], params[1], db::SqlValue(recording_file.string()), db::SqlValue(recording_bytes)});
    exec("INSERT INTO transcriptions (id, recording_id, text, language, provider, confidence, owner_key, created_at) "
         "VALUES (?1, ?1, ?3, 'en', 'whisper', 0.75, ?2, '2023-11-10T09:01:00+00:00')",
         {params[0], params[1], db::SqlValue(transcript)});
    exec("INSERT INTO notes (id, transcription_id, title, summary, note_type, owner_key, created_at, updated_at) "
         "VALUES (?1, ?1, ?3, 'Summary of ' || ?3, 'meeting', ?2, '2023-11-10T09:00:00+00:00', "
         "'2023-11-10T09:02:00+00:00')",
         {params[0], params[1], db::SqlValue(title)});
  }

  TempDir home_;
  std::string name_;
  std::map<std::string, std::optional<std::string>> env_;
  std::shared_ptr<db::ConnectionPool> pool_;
  std::unique_ptr<InteractiveCliSession> session_;
};

}  // namespace orlix::testing
