// The project commands through the dispatcher on a migrated database, for the signed-out caller (user 1,
// "local:default"): status and health words, the owner's scope, and the status page's counts and notes.
#include <gtest/gtest.h>

#include <string>

#include "projects/project_edits.h"
#include "support/fitness_app_test.h"

namespace orlix::commands {
namespace {

using namespace std::chrono_literals;

// Wraps the two most used commands for calls expected to succeed. The input is spliced in as raw
// JSON, so callers must pass a complete, valid object.
class ProjectCommandsTest : public orlix::testing::FitnessAppTest {
 protected:
  json::Value create(std::string_view input) { return ok_value("create_project", R"({"input":)" + std::string(input) + "}"); }
  json::Value update(std::int64_t id, std::string_view input) {
    return ok_value("update_project", fmt::format(R"({{"id":{},"input":{}}})", id, input));
  }
};

// Words that aren't recognised fall back to active and green without an error. Case is ignored but
// spaces are not, so " archived" gives active. The spelling differs by direction: "ON_HOLD" is
// taken and reported as "onhold", while "onhold" as input is not recognised.
TEST_F(ProjectCommandsTest, ANewProjectIsActiveAndGreenUnlessToldOtherwise) {
  EXPECT_EQ(app.call("create_project", R"({"input":{"name":"Roadmap"}})"),
            R"(ok:{"id":1,"name":"Roadmap","description":null,"status":"active","health":"green","iconEmoji":null,)"
            R"("createdAt":"2025-03-31T10:00:00+00:00","updatedAt":"2025-03-31T10:00:00+00:00","archivedAt":null})");
  const struct {
    const char* input;
    const char* status;
    const char* health;
  } cases[] = {
      {R"({"name":"a","status":"paused","health":"blue"})", "active", "green"},
      {R"({"name":"b","status":" archived"})", "active", "green"},
      {R"({"name":"c","status":"onhold"})", "active", "green"},
      {R"({"name":"d","status":"ON_HOLD","health":"Red"})", "onhold", "red"},
      {R"({"name":"e","status":"Completed","health":"YELLOW"})", "completed", "yellow"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    const json::Value made = create(c.input);
    EXPECT_EQ(made["status"], c.status);
    EXPECT_EQ(made["health"], c.health);
  }
  // A repeated name is refused by the database, and the comparison is case-sensitive: "roadmap" is
  // accepted beside "Roadmap".
  const std::string twice = app.call("create_project", R"({"input":{"name":"Roadmap"}})");
  EXPECT_TRUE(twice.starts_with("err:Database error: ")) << twice;
  EXPECT_EQ(create(R"({"name":"roadmap"})")["name"], "roadmap");
  EXPECT_EQ(app.call("create_project", R"({"input":{}})"),
            "err:invalid args `input` for command `create_project`: missing field `name`");
}

// A name other devices would refuse is refused when written, by create and update alike, and nothing changes;
// the limit counts characters, so 500 two-byte characters are taken.
TEST_F(ProjectCommandsTest, NamesNoDeviceWouldTakeAreRefusedWhenWritten) {
  auto repeat = [](std::string_view unit, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += unit;
    return out;
  };
  const auto id = create(R"({"name":"Roadmap"})")["id"].get<std::int64_t>();
  // 501 is the first length over the limit, and the last row, 1 << 20, is 1048576 characters. A
  // name of only spaces counts as empty.
  const struct {
    std::string name;
    const char* refusal;
  } cases[] = {
      {"", "err:Validation error: Name cannot be empty"},
      {"   ", "err:Validation error: Name cannot be empty"},
      {repeat("x", 501), "err:Validation error: Name cannot be longer than 500 characters"},
      {repeat("x", 10001), "err:Validation error: Name cannot be longer than 500 characters"},
      {repeat("x", 1 << 20), "err:Validation error: Name cannot be longer than 500 characters"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name.size());
    // dump() quotes and escapes the name, so it can be placed straight into the JSON of both
    // calls.
    const std::string name = json::Value(c.name).dump();
    EXPECT_EQ(app.call("create_project", R"({"input":{"name":)" + name + "}}"), c.refusal);
    EXPECT_EQ(app.call("update_project", fmt::format(R"({{"id":{},"input":{{"name":{}}}}})", id, name)), c.refusal);
  }
  // Still the one project made at the start, so none of the refused creates left a row.
  EXPECT_EQ(ok_value("list_projects", "{}").size(), 1u);
  // Each "é" takes two bytes in UTF-8, so this name is 1000 bytes long; a limit counted in bytes
  // would refuse it.
  EXPECT_EQ(update(id, json::Value{{"name", repeat("é", 500)}}.dump())["name"], repeat("é", 500));
  EXPECT_EQ(create(json::Value{{"name", "x"}}.dump())["name"], "x");
}

TEST_F(ProjectCommandsTest, UpdatesChangeOnlyWhatIsRecognised) {
  const auto id = create(R"({"name":"Roadmap","description":"d","iconEmoji":"R"})")["id"].get<std::int64_t>();
  // Moves the clock so the next update gets a different time: even an empty input sets updatedAt,
  // from 10:00 to 10:01.
  app.clock.advance(1min);
  const json::Value touched = update(id, "{}");
  EXPECT_EQ(touched["updatedAt"], "2025-03-31T10:01:00+00:00");
  EXPECT_EQ(touched["description"], "d");

  EXPECT_EQ(update(id, R"({"status":"On_Hold"})")["status"], "onhold");
  // Here an unrecognised word keeps the stored status, where a create would fall back to active.
  EXPECT_EQ(update(id, R"({"status":"onhold","health":"purple"})")["status"], "onhold");
  // A null description is treated like a missing one, so "d" stays. Setting the status to archived
  // does not fill archivedAt.
  const json::Value archived = update(id, R"({"status":"archived","name":"Road","description":null})");
  EXPECT_EQ(archived["status"], "archived");
  EXPECT_EQ(archived["archivedAt"], nullptr);
  EXPECT_EQ(archived["name"], "Road");
  EXPECT_EQ(archived["description"], "d");
  EXPECT_EQ(archived["iconEmoji"], "R");
}

TEST_F(ProjectCommandsTest, OtherAccountsProjectsAreOutOfReach) {
  // Project 7 has the caller's user but another owner key, and project 8 the reverse, so both
  // columns must match for a project to be visible. Project 9 matches on both and has no
  // updated_at, which is reported as null.
  exec(R"sql(
    INSERT INTO projects (id, user_id, owner_key, name, status, health, created_at) VALUES
      (7, 1, 'acct-other', 'Theirs', 'active', 'green', '2025-01-01T00:00:00+00:00'),
      (8, 2, 'local:default', 'Other user', 'on_hold', 'green', '2025-01-01T00:00:00+00:00'),
      (9, 1, 'local:default', 'Mine', 'on_hold', 'green', '2025-01-01T00:00:00+00:00');
  )sql");
  const json::Value listed = ok_value("list_projects", "{}");
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["name"], "Mine");
  EXPECT_EQ(listed[0]["status"], "onhold");
  EXPECT_EQ(listed[0]["updatedAt"], nullptr);
  for (int id : {7, 8}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(app.call("update_project", fmt::format(R"({{"id":{},"input":{{}}}})", id)),
              "err:Not found: Project not found");
    // The two commands word the same failure differently: only the update carries the "Not found:
    // " prefix.
    EXPECT_EQ(app.call("get_project_status", fmt::format(R"({{"id":{}}})", id)), "err:Project not found");
    // Calls the function beneath the command as well, because the failure kind is not visible in
    // the reply text.
    const auto updated = projects::update_project(*app.handle.state, id, {});
    ASSERT_FALSE(updated);
    EXPECT_EQ(updated.error().kind(), projects::ProjectFailureKind::NotFound);
  }
}

TEST_F(ProjectCommandsTest, TheStatusPageCountsTasksAndListsTheNewestNotes) {
  const auto id = create(R"({"name":"Roadmap"})")["id"].get<std::int64_t>();
  // The project id fills {0} throughout. Of the 250 live tasks, 1 to 50 are done, 51 to 60 in
  // progress and the other 190 pending; 1 to 100 have no due date. The notes are dated 1 to 11
  // March, zero-padded by printf to form valid dates.
  exec(fmt::format(R"sql(
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 250)
    INSERT INTO tasks (user_id, owner_key, project_id, title, status, priority, review_status, action_type,
                       created_at, updated_at, due_date)
      SELECT 1, 'local:default', {0}, 'task ' || i,
             CASE WHEN i <= 50 THEN 'done' WHEN i <= 60 THEN 'in_progress' ELSE 'pending' END,
             'medium', 'approved', 'task', '2025-03-01T00:00:00+00:00', '2025-03-01T00:00:00+00:00',
             CASE WHEN i <= 100 THEN NULL ELSE '2025-04-01' END
      FROM n;
    INSERT INTO tasks (user_id, owner_key, project_id, title, status, priority, review_status, action_type,
                       created_at, updated_at, deleted_at)
      VALUES (1, 'local:default', {0}, 'gone', 'pending', 'medium', 'approved', 'task',
              '2025-03-01T00:00:00+00:00', '2025-03-01T00:00:00+00:00', '2025-03-02T00:00:00+00:00');
    INSERT INTO recordings (id, file_path, duration_ms, file_size_bytes) VALUES (1, '/a.wav', 1000, 100);
    INSERT INTO transcriptions (id, recording_id, text, provider, confidence) VALUES (1, 1, 't', 'local', 1);
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 11)
    INSERT INTO notes (transcription_id, title, summary, owner_key, project_id, created_at)
      SELECT 1, 'note ' || i, CASE WHEN i = 11 THEN NULL ELSE 's' END, 'local:default', {0},
             '2025-03-' || printf('%02d', i) || 'T08:00:00.123456+00:00'
      FROM n;
    INSERT INTO notes (transcription_id, title, owner_key, project_id, created_at, deleted_at)
      VALUES (1, 'deleted', 'local:default', {0}, '2025-03-30T08:00:00+00:00', '2025-03-30T09:00:00+00:00'),
             (1, 'other owner', 'acct-other', {0}, '2025-03-30T08:00:00+00:00', NULL);
  )sql",
                   id));
  const json::Value status = ok_value("get_project_status", fmt::format(R"({{"id":{}}})", id));
  EXPECT_EQ(status["project"]["name"], "Roadmap");
  // The total covers all 250 live tasks and leaves out the deleted one. The pending count looks at
  // the first 200 only and includes work in progress: 10 + 40 + 100 = 150.
  EXPECT_EQ(status["tasksTotal"], 250);
  // The first page: the 100 undated tasks (50 done, 10 in progress, 40 pending), then 100 dated pending ones.
  EXPECT_EQ(status["tasksPending"], 150);
  // Eleven notes qualify and ten are returned, newest first, so "note 1" drops off. The deleted
  // note and the other owner's are dated 30 March and would lead the list if they were not
  // filtered out.
  ASSERT_EQ(status["recentNotes"].size(), 10u);
  EXPECT_EQ(status["recentNotes"][0]["title"], "note 11");
  EXPECT_EQ(status["recentNotes"][0]["summary"], nullptr);
  // Keeps the microseconds but ends in Z, although the stored text has +00:00.
  EXPECT_EQ(status["recentNotes"][0]["createdAt"], "2025-03-11T08:00:00.123456Z");
  EXPECT_EQ(status["recentNotes"][9]["title"], "note 2");
}

}  // namespace
}  // namespace orlix::commands
