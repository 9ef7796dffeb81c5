// Tasks from speech through the dispatcher: extract_tasks signed out or signed in against the shared fake
// backend's task extraction, and approve_task_proposals on a migrated database with a note holding proposals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "auth_store/auth_store.h"
#include "capture/capture_app_test.h"
#include "support/fake_backend.h"

namespace orlix::testing {
namespace {

using net::testing::TestHttpReply;

// Drives extract_tasks and approve_task_proposals through the app and checks replies, stored rows
// and events. The fixture points ORLIX_BACKEND_URL at its own fake backend, so a test can script
// cloud answers with extraction() or show that no extraction request was sent. Approval needs a
// stored note, so those tests call note() before approve() and then read the result back with
// tasks() and from the note's metadata.
TestHttpReply extraction(std::string_view content_type, const nlohmann::json& items) {
  return FakeBackend::extraction_reply(content_type, items.dump());
}

class TaskProposalsTest : public CaptureAppTest {
 protected:
  TaskProposalsTest() {
    with_model_ = false;
    with_live_transcription_ = false;
  }
  // The app lives in the base class and would outlive this class's members. Resetting it here ends
  // it while the fake backend and the environment variable still exist.
  ~TaskProposalsTest() override { app_.reset(); }

  json::Value extract(std::string_view text) { return ok_value("extract_tasks", json::Value{{"text", text}}.dump()); }
  // Note `id` of `owner` with `metadata` (SQL text, NULL for none).
  void note(std::int64_t id, std::string_view metadata_sql, std::string_view owner = "local:default") {
    // The recording and transcription are shared by all notes of a test, so a second call skips
    // them, while a repeated note id would fail. The metadata goes in as raw SQL, so callers
    // supply the quotes of a string themselves.
    exec(fmt::format(R"sql(
      INSERT OR IGNORE INTO recordings (id, file_path, duration_ms, file_size_bytes) VALUES (1, '/a.wav', 1000, 10);
      INSERT OR IGNORE INTO transcriptions (id, recording_id, text, provider, confidence) VALUES (1, 1, 't', 'local', 1);
      INSERT INTO notes (id, transcription_id, title, owner_key, metadata, content_revision)
        VALUES ({}, 1, 'Voice note', '{}', {}, 1);
    )sql",
                     id, owner, metadata_sql));
  }
  std::string approve(std::int64_t note_id, std::string_view proposals, std::string_view extra = "") {
    // `extra` is appended inside the object right after the proposals, so it must begin with a
    // comma, as in `,"projectId":99`.
    return call("approve_task_proposals",
                fmt::format(R"({{"noteId":{},"proposals":{}{}}})", note_id, proposals, extra));
  }
  std::string tasks() {
    // Joining with NULL yields NULL, and group_concat skips NULLs, so a task without a due date or
    // note would vanish but for the inner COALESCEs. The outer one turns an empty table into "".
    return text("SELECT COALESCE(group_concat(title || '|' || priority || '|' || COALESCE(due_date, '-') || '|' || "
                "review_status || '|' || COALESCE(note_id, '-'), ','), '') FROM (SELECT * FROM tasks ORDER BY id)");
  }

  FakeBackend backend_;
  ScopedEnv backend_url_{"ORLIX_BACKEND_URL", backend_.base_url()};
};

TEST_F(TaskProposalsTest, SignedOutTheLocalExtractorProposes) {
  EXPECT_EQ(call("extract_tasks", R"({"text":"   "})"), "ok:[]");
  const json::Value found = extract("I need to call Ana by tomorrow");
  ASSERT_EQ(found.size(), 1u) << found;
  EXPECT_EQ(found[0]["source"], "quick-extractor");
  EXPECT_NE(found[0]["text"].get<std::string>().find("call Ana"), std::string::npos) << found[0];
  EXPECT_TRUE(backend_.requests("/api/cloud/extract").empty());
}

TEST_F(TaskProposalsTest, SignedInTheCloudItemsComeFirst) {
  sign_in();
  EXPECT_EQ(call("extract_tasks", R"({"text":""})"), "ok:[]");
  EXPECT_TRUE(backend_.requests("/api/cloud/extract").empty());

  // The replies are used up in order, one for each call with text below. The first keeps its
  // text's spaces and its unparseable due date all the way to the answer.
  backend_.script("POST", "/api/cloud/extract",
                  {extraction("task", {{{"text", " call Ana "}, {"due_date", "next Friday-ish"}, {"priority", "high"},
                                        {"assignee", "me"}}}),
                   extraction("task", {{{"text", "  "}, {"priority", "low"}}}),
                   extraction("idea", {{{"text", ""}, {"priority", "low"}}})});
  EXPECT_EQ(call("extract_tasks", R"({"text":"call Ana"})"),
            R"(ok:[{"text":" call Ana ","assignee":"me","dueDate":"next Friday-ish","priority":"high",)"
            R"("confidence":0.88,"source":"cloud-task-voice"}])");
  // A "task" reply whose only item is blank still counts as the cloud's answer, so the result is
  // empty. The "idea" reply after it yields to the local extractor, which does find a task in the
  // same text.
  EXPECT_EQ(call("extract_tasks", R"({"text":"todo: call Ana"})"), "ok:[]");
  const json::Value local = extract("todo: call Ana");
  ASSERT_EQ(local.size(), 1u);
  EXPECT_EQ(local[0]["source"], "quick-extractor");
  EXPECT_EQ(nlohmann::json::parse(backend_.requests("/api/cloud/extract").at(0).body)["mode"], "task_voice");
}

TEST_F(TaskProposalsTest, PrivacySwitchesKeepTheRequestLocal) {
  agent_toml_ = "[privacy]\noffline_only = true\n";
  // The account is signed in as in the test before, so the local result here comes from
  // offline_only and not from a missing session.
  sign_in();
  const json::Value found = extract("todo: call Ana");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]["source"], "quick-extractor");
  EXPECT_TRUE(backend_.requests("/api/cloud/extract").empty());
}

TEST_F(TaskProposalsTest, ApprovalCreatesApprovedTasksAndClearsTheNote) {
  note(1, R"('{"taskProposals":[{"text":"x","priority":"low"}],"keep":{"b":1, "a":2}}')");
  // 2025 has no February 30, so that due date is dropped and the task still created. "HIGH" is
  // read without regard to case, and the unknown "urgent" becomes medium.
  const std::string reply =
      approve(1, R"([{"text":"Call Ana","dueDate":"2025-02-30","priority":"HIGH"},)"
                 R"({"text":"Pay rent","dueDate":"2025-04-01","priority":"urgent","assignee":"me"}])");
  ASSERT_TRUE(reply.starts_with("ok:[")) << reply;
  EXPECT_EQ(tasks(), "Call Ana|high|-|approved|1,Pay rent|medium|2025-04-01|approved|1");
  EXPECT_EQ(text("SELECT metadata FROM notes WHERE id = 1"), R"({"keep":{"a":2,"b":1},"taskProposals":[]})");
  EXPECT_EQ(events_of({"tasks-updated"}), std::vector<std::string>{"tasks-updated:null"});

  // Approving an empty list creates nothing but still sends the event, which brings the total to
  // two.
  EXPECT_EQ(approve(1, "[]"), "ok:[]");
  EXPECT_EQ(events_of({"tasks-updated"}).size(), 2u);
}

TEST_F(TaskProposalsTest, AFailingProposalCreatesNothingAndKeepsTheProposals) {
  const std::string stored = R"({"taskProposals":[{"text":"a"},{"text":" "},{"text":"c"}]})";
  note(1, "'" + stored + "'");
  note(2, "NULL", "auth:someone-else");
  // The first proposal is valid, yet the blank second one must undo it too; the empty tasks()
  // below shows that.
  EXPECT_EQ(approve(1, R"([{"text":"a"},{"text":"  "},{"text":"c"}])"),
            "err:Validation error: Title cannot be empty");
  EXPECT_EQ(approve(2, R"([{"text":"a"}])"), "err:Note not found");
  EXPECT_EQ(approve(1, R"([{"text":"a"}])", R"(,"projectId":99)"), "err:Project not found");
  EXPECT_EQ(approve(1, R"([{"priority":"high"}])"),
            "err:invalid args `proposals` for command `approve_task_proposals`: missing field `text`");
  EXPECT_EQ(tasks(), "");
  EXPECT_EQ(text("SELECT metadata FROM notes WHERE id = 1"), stored);
  EXPECT_TRUE(events_of({"tasks-updated"}).empty());
}

TEST_F(TaskProposalsTest, MetadataThatIsNoObjectIsRewrittenCompactOrLeftAlone) {
  // An array is valid JSON, so it is written back compact and the revision goes from 1 to 2. Text
  // that does not parse keeps both its content and its revision.
  note(1, "'[1, 2]'");
  note(2, "'not json'");
  ASSERT_TRUE(approve(1, "[]").starts_with("ok:"));
  ASSERT_TRUE(approve(2, "[]").starts_with("ok:"));
  EXPECT_EQ(text("SELECT metadata || '|' || content_revision FROM notes WHERE id = 1"), "[1,2]|2");
  EXPECT_EQ(text("SELECT metadata || '|' || content_revision FROM notes WHERE id = 2"), "not json|1");
}

}  // namespace
}  // namespace orlix::testing
