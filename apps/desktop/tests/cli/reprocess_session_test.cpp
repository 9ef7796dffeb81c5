// reprocess_note end to end: orlix-cli sessions on a temporary HOME whose database holds one transcribed note,
// signed out (the rules' record) and signed in against the shared fake backend (its extraction, formatting and
// tags).
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "auth_store/test_jwt.h"
#include "orlix/db/bound_query.h"
#include "orlix/db/connection.h"
#include "orlix/json/convert.h"
#include "support/fake_backend.h"
#include "cli_session.h"
#include "test_support.h"

namespace orlix::testing {
namespace {

namespace fs = std::filesystem;

// Each run() is a fresh process, so only what lies under the temporary HOME carries over from one
// session to the next. The tests read their results from the database once the session has ended.
class ReprocessSession : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must come before the inserts, which need the migrated tables.
    run("");  // creates and migrates the database
    auto conn = db::Connection::open(database().string());
    ASSERT_TRUE(conn.has_value());
    // Parent rows go in before the rows that refer to them, and every id is 1, which the command
    // and meta() rely on. No metadata is given, so the keys checked later come from reprocessing.
    auto seeded = conn->execute_script(R"sql(
      INSERT INTO recordings (id, file_path, duration_ms, file_size_bytes, owner_key)
        VALUES (1, '/gone.wav', 4000, 128000, 'local:default');
      INSERT INTO transcriptions (id, recording_id, text, provider, language, confidence, owner_key)
        VALUES (1, 1, 'todo: call the plumber by friday. I will send the report.', 'whisper_local', 'en', 0.9,
                'local:default');
      INSERT INTO notes (id, transcription_id, title, summary, note_type, owner_key, processing_status)
        VALUES (1, 1, 'Plumber', NULL, 'voice', 'local:default', 'completed');
    )sql");
    ASSERT_TRUE(seeded) << seeded.error().to_string();
  }

  // Every output line of one session, replies and events.
  std::vector<json::Value> run(const std::string& input) {
    // Both addresses point at the fake backend, so requests made through them land where a test
    // can script or count them.
    const auto r = run_cli_session(home_.path(), input,
                                   {{"SPDLOG_LEVEL", "warn"},
                                    {"ORLIX_BACKEND_URL", backend_.base_url()},
                                    {"ORLIX_MODEL_BASE_URL", backend_.base_url() + "/models/"}});
    // EXPECT, not ASSERT, because ASSERT can only be used in a function returning void; the output
    // is parsed even after a failed exit.
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return json_lines_of(r.out);
  }

  // First column of the first row as text. Failures become values that no expectation matches:
  // "error" when the database does not open, "?" when the query fails or finds no row. An SQL null
  // reads "NULL".
  std::string text(std::string_view sql) {
    auto conn = db::Connection::open(database().string());
    if (!conn) return "error";
    auto row = db::query_first_row(*conn, sql, {});
    if (!row || !*row) return "?";
    const auto& v = (**row).values().at(0);
    if (v.is_null()) return "NULL";
    if (v.storage_class() == db::StorageClass::Integer) return std::to_string(v.as_integer());
    return v.as_text();
  }
  // `path` is spliced into the SQL unescaped, so pass plain key names. A missing key, a JSON null
  // and a note without metadata all read "NULL".
  std::string meta(std::string_view path) {
    return text("SELECT COALESCE(json_extract(metadata, '$." + std::string(path) + "'), 'NULL') FROM notes WHERE id = 1");
  }

  fs::path database() const { return home_.path() / ".local/share/com.orlix.desktop/orlix.db"; }

  TempDir home_;
  FakeBackend backend_;
};

// The reply of the one command line and the note's events, as "name:payload".
std::pair<json::Value, std::vector<std::string>> reply_and_events(const std::vector<json::Value>& lines) {
  // Stays null when no reply came, so the callers' contains("ok") check fails instead of reading a
  // missing member.
  json::Value reply;
  std::vector<std::string> events;
  for (const auto& line : lines) {
    if (!line.contains("event")) {
      // A later reply replaces an earlier one: of the signed-in test's three commands, the last
      // one's reply is kept.
      reply = line;
      continue;
    }
    const std::string name = line["event"];
    if (name == "note-ai-progress") events.push_back(name + ":" + line["payload"]["phase"].get<std::string>());
    // The payload is dumped as JSON, so a numeric id 1 gives "note-ai-complete:1".
    if (name == "note-ai-complete") events.push_back(name + ":" + line["payload"].dump());
  }
  return {reply, events};
}

TEST_F(ReprocessSession, SignedOutTheRulesEnrichTheNote) {
  const auto [reply, events] = reply_and_events(run(R"({"cmd":"reprocess_note","args":{"id":1}})" "\n"));
  ASSERT_TRUE(reply.contains("ok")) << reply.dump();
  EXPECT_EQ(reply["ok"]["id"], 1);
  // The row was seeded as completed, so this checks the final state; the metadata and events show
  // that the work ran.
  EXPECT_EQ(reply["ok"]["processingStatus"], "completed");
  EXPECT_EQ(meta("analysisProvider"), "heuristic");
  EXPECT_EQ(meta("analysisModel"), "NULL");
  EXPECT_EQ(meta("pipelineVersion"), "heuristic-v1");
  EXPECT_EQ(meta("formatProvider") + meta("formattedText") + meta("template"), "NULLNULLNULL");
  // Comparing the whole list fixes the order too, and rules out further phases or a second
  // completion.
  EXPECT_EQ(events, (std::vector<std::string>{"note-ai-progress:analysis", "note-ai-progress:completed",
                                              "note-ai-complete:1"}));
  EXPECT_TRUE(backend_.requests("/api/cloud/extract").empty());
}

TEST_F(ReprocessSession, SignedInTheBackendEnrichesTheNoteAndItsTagsAreSynced) {
  // Shares its name with the json namespace; json::Value still resolves below, since lookup before
  // :: ignores variables.
  const net::HttpHeaders json = {{"Content-Type", "application/json"}};
  // Scripted before run(), because the session asks for these answers while it runs.
  backend_.script("POST", "/api/cloud/extract",
                  {{.status = 200, .headers = json,
                    .body = R"({"title":"Call the plumber","summary":"Plumbing","content_type":"task",)"
                            R"("prompt_version":"cloud-v7","tags":[{"name":"home","confidence":0.9,"category":"topic"}]})"}});
  backend_.script("POST", "/api/cloud/format",
                  {{.status = 200, .headers = json,
                    .body = R"({"formatted":"- call the plumber","detected_mode":"notes","confidence":0.8})"}});
  // Order matters: the first begin yields generation 1, which set_clerk_token must name, and the
  // note is reprocessed only after sign-in. All three share one process.
  const std::string input =
      R"({"cmd":"begin_clerk_session_sync","args":{"sessionId":"sess_1"}})" "\n"
      R"({"cmd":"set_clerk_token","args":{"token":")" + auth::testing::session_token_for_an_hour() +
      R"(","email":null,"expectedGeneration":1}})" "\n"
      R"({"cmd":"reprocess_note","args":{"id":1}})" "\n";
  const auto lines = run(input);
  const auto [reply, events] = reply_and_events(lines);
  ASSERT_TRUE(reply.contains("ok")) << reply.dump();
  EXPECT_EQ(reply["ok"]["title"], "Call the plumber");
  EXPECT_EQ(reply["ok"]["tags"], json::Value::parse(R"(["home"])"));
  EXPECT_EQ(meta("analysisProvider") + "|" + meta("analysisModel"), "cloud_proxy|cloud-proxy");
  EXPECT_EQ(meta("formatProvider") + "|" + meta("formatModel"), "cloud_proxy|cloud-proxy");
  // Not limited to one note: a second link would give a longer list, and no link "NULL".
  EXPECT_EQ(text("SELECT group_concat(name) FROM tags JOIN note_tags ON tags.id = note_tags.tag_id"), "home");
  EXPECT_EQ(events.back(), "note-ai-complete:1");
}

}  // namespace
}  // namespace orlix::testing
