// Proposing and applying action plans through the test application's dispatcher, signed in against the shared
// fake backend: the request checks, the local delete-all road, the cloud road with its validation and its
// failures, and the apply's guards against changes made since the plan was prepared.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <thread>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "auth_store/auth_store.h"
#include "orlix/core/testing/zone_scope.h"
#include "orlix/db/bound_query.h"
#include "support/fake_backend.h"
#include "support/test_app.h"

namespace orlix::testing {
namespace {

// An Ask reply whose action plan holds `actions` (a JSON array text).
std::string plan_reply(std::string_view summary, std::string_view actions) {
  // Both arguments are pasted in as they stand, with no JSON escaping: `summary` must hold no
  // quotes or backslashes, and `actions` must already be a JSON array. A doubled brace is how fmt
  // writes one literal brace.
  return fmt::format(R"({{"answer":"","profile":"fast","fallback_used":false,"prompt_version":"v1",)"
                     R"("action_plan":{{"summary":"{}","actions":{}}}}})",
                     summary, actions);
}

class ActionPlansTest : public ::testing::Test {
 protected:
  ActionPlansTest() {
    app_.steady.set_auto_advance(true);
    // EXPECT and not ASSERT, since gtest's fatal assertions return from the function and cannot be
    // used in a constructor. A failed sign-in is recorded, but the test body still runs.
    EXPECT_TRUE(app_.handle.state->auth_store()->begin_password_session("access-1", "refresh-1", "ada@example.com"));
  }

  // A refused command is recorded as a failure with its body in the message, and a null value
  // comes back so that the test can go on to its own checks.
  json::Value ok(std::string_view command, const std::string& args) {
    const auto r = app_.respond(command, args);
    EXPECT_TRUE(r.ok) << command << ": " << r.body;
    return r.ok ? json::Value::parse(r.body) : json::Value();
  }
  // The title goes into the JSON unescaped, so it must hold no quotes. Creating a task this way
  // leaves nothing in event_names(): tests that create tasks first still expect just the events of
  // their apply.
  std::int64_t task(std::string_view title) {
    return ok("create_task", fmt::format(R"({{"input":{{"title":"{}"}}}})", title))["id"].get<std::int64_t>();
  }
  // Serves plans and polite refusals alike: a request that plans nothing is still a successful
  // command, with a null planId and the explanation in "summary".
  json::Value propose(std::string_view request) {
    return ok("propose_task_actions", json::Value{{"request", request}}.dump());
  }
  // Gives the raw reply with its "err:" prefix, so a proposal that unexpectedly succeeds shows up
  // as a mismatch in the caller's comparison.
  std::string propose_error(std::string_view request) {
    return app_.call("propose_task_actions", json::Value{{"request", request}}.dump());
  }
  // An empty `ids` stands for every action, in plan order, so result i belongs to
  // plan["actions"][i]. It follows that this helper cannot send an empty selection.
  json::Value apply(const json::Value& plan, std::vector<std::string> ids = {}) {
    if (ids.empty()) {
      for (const auto& a : plan["actions"]) ids.push_back(a["actionId"].get<std::string>());
    }
    return ok("apply_task_actions", json::Value{{"planId", plan["planId"]}, {"selectedActionIds", ids}}.dump());
  }
  // Scripts one reply, so it is called before each propose that should reach the backend. Tests of
  // repeated attempts pass a list to script instead.
  void reply_with(const std::string& body, int status = 200) {
    backend_.script("POST", "/api/cloud/ask",
                    {{.status = status, .headers = {{"Content-Type", "application/json"}}, .body = body}});
  }
  // Counts the requests the fake backend received; zero proves that an answer was made locally.
  std::size_t asks() const { return backend_.requests("/api/cloud/ask").size(); }
  std::string status_of(std::int64_t id) {
    auto conn = app_.handle.state->db()->acquire();
    // Deleting a task keeps its row and sets deleted_at, so the suffix is needed to tell a deleted
    // task from an open one: a pending task that was deleted reads "pending|deleted".
    auto row = db::query_first_row(**conn, "SELECT status || CASE WHEN deleted_at IS NULL THEN '' ELSE '|deleted' END FROM tasks WHERE id = ?",
                                   {db::SqlValue(id)});
    return row && *row ? (**row).values().at(0).as_text() : "?";
  }
  // Writes straight to the database, past the dispatcher and its commands. It returns void because
  // ASSERT needs that, and a failed ASSERT leaves only this helper, not the test that called it.
  void sql(const std::string& script) {
    auto conn = app_.handle.state->db()->acquire();
    ASSERT_TRUE(conn);
    auto done = (*conn)->execute_script(script);
    ASSERT_TRUE(done) << done.error().to_string();
  }
  // Reads the first column of the first row as text, or "?" when the query fails or finds nothing.
  std::string text(const std::string& query) {
    auto conn = app_.handle.state->db()->acquire();
    auto row = db::query_first_row(**conn, query, {});
    if (!row || !*row) return "?";
    const auto& v = (**row).values().at(0);
    // Reals go through fmt, which prints the shortest form: 80.0 gives "80". A real that SQL
    // itself joins into a string is already text and keeps SQLite's form, such as "90.0".
    return v.storage_class() == db::StorageClass::Real ? fmt::format("{}", v.as_real())
           : v.storage_class() == db::StorageClass::Integer ? std::to_string(v.as_integer())
                                                            : v.as_text();
  }
  // Names pile up in the order of emission from the start of the test, so a later check also
  // covers the earlier steps.
  std::vector<std::string> event_names() const {
    std::vector<std::string> names;
    for (const auto& e : app_.events.events()) names.push_back(e.name);
    return names;
  }

  // Declaration order matters here. The zone is set before the app exists, the backend must be up
  // before its address goes into the environment, and the variable must be set before the app is
  // built. Destruction runs in reverse, so the app is gone before the backend it talks to.
  time::testing::ZoneScope zone_{"UTC"};
  FakeBackend backend_;
  ScopedEnv backend_url_{"ORLIX_BACKEND_URL", backend_.base_url()};
  TestApp app_;
};

TEST_F(ActionPlansTest, RequestsThatPlanNothing) {
  EXPECT_EQ(propose_error("   "), "err:Describe the change you want to make.");
  EXPECT_EQ(propose_error(std::string(2001, 'a')), "err:The action request is too long.");
  // Exactly at the limit: 2000 characters pass the length check and 2001 do not. The text then
  // falls through to the "specify" summary, as it names no action.
  const auto long_request = propose(std::string(2000, 'a'));
  EXPECT_EQ(long_request["summary"], "Specify the action and desired value. No change was made.");
  const auto question = propose("What are my tasks?");
  EXPECT_TRUE(question["planId"].is_null());
  EXPECT_EQ(question["summary"], "Specify the action and desired value. No change was made.");
  EXPECT_EQ(propose("Quelles sont mes tâches ?")["summary"],
            "Précise l’action à appliquer et la valeur souhaitée. Aucun changement n’a été effectué.");
  // No task has been created yet, so the delete-all request is recognised but finds nothing to
  // plan.
  EXPECT_EQ(propose("Supprime toutes mes tâches ouvertes")["summary"], "Aucune tâche ouverte à supprimer.");
  EXPECT_EQ(asks(), 0u);

  // From here on the request is one that would normally go to the backend. Offline-only turns it
  // into a summary and not an error, and the count of asks stays at zero.
  ASSERT_TRUE(app_.call("update_privacy_config", R"({"input":{"offlineOnly":true}})").starts_with("ok:"));
  EXPECT_EQ(propose("mark the report task as done")["summary"],
            "Cloud processing is turned off in the privacy settings. No change was made.");
  EXPECT_EQ(asks(), 0u);

  // Signing out comes last, as it would spoil the earlier steps. Offline-only was switched on just
  // above, yet the missing session is what decides the reply.
  app_.handle.state->auth_store()->clear();
  EXPECT_EQ(propose_error("mark the report task as done"), "err:Connecte-toi pour utiliser cette action.");
}

TEST_F(ActionPlansTest, TheBackendsProposalsAreValidatedThenApplied) {
  const auto call_ana = task("Call Ana");
  // Keeps the two creation times apart. With equal times the order Rapport, Call Ana checked in
  // the sent candidates could hang on a tie.
  app_.clock.advance(std::chrono::minutes(1));
  const auto report = task("Rapport");  // newer, so listed first
  // One valid proposal, then four that each fail for their own reason, then twenty late ones: 25
  // in all. With 20 read, one is accepted and 4 + 15 = 19 are rejected, in reading order.
  std::string proposals = "[";
  proposals += fmt::format(R"({{"kind":"complete_task","task_id":{},"reason":"asked"}},)", call_ana);
  proposals += fmt::format(R"({{"kind":"complete_task","task_id":{},"reason":"again"}},)", call_ana);
  proposals += R"({"kind":"complete_task","task_id":999,"reason":"unknown"},)";
  proposals += fmt::format(R"({{"kind":"delete_task","task_id":{},"reason":"not asked"}},)", report);
  proposals += R"({"kind":"update_workout_set","set_id":5,"reps":-1,"reason":"bad"})";
  for (int i = 0; i < 20; ++i) proposals += R"(,{"kind":"complete_task","task_id":999,"reason":"late"})";
  reply_with(plan_reply("  Complete the call.  ", proposals + "]"));

  // Grants complete_task and nothing else, so the delete and the workout change fall at the
  // authorization check; the set's negative reps are not even reported. Of the two equal proposals
  // for Call Ana the first wins.
  const auto plan = propose("mark the call Ana task as done");
  ASSERT_EQ(plan["actions"].size(), 1u) << plan;
  EXPECT_EQ(plan["summary"], "Complete the call.");
  EXPECT_EQ(plan["actions"][0]["taskId"], call_ana);
  EXPECT_EQ(plan["actions"][0]["targetLabel"], "Call Ana");
  EXPECT_EQ(plan["rejected"],
            json::Value::parse(fmt::format(
                R"(["duplicate action on task:{}","complete_task on unknown task #999",)"
                R"("delete_task was not authorized by the user's request",)"
                R"("update_workout_set was not authorized by the user's request",)"
                R"("complete_task on unknown task #999","complete_task on unknown task #999",)"
                R"("complete_task on unknown task #999","complete_task on unknown task #999",)"
                R"("complete_task on unknown task #999","complete_task on unknown task #999",)"
                R"("complete_task on unknown task #999","complete_task on unknown task #999",)"
                R"("complete_task on unknown task #999","complete_task on unknown task #999",)"
                R"("complete_task on unknown task #999","complete_task on unknown task #999",)"
                R"("complete_task on unknown task #999","complete_task on unknown task #999",)"
                R"("complete_task on unknown task #999"])",
                call_ana)))
      << "only the first 20 proposals are read";

  // What the backend was sent: the request and the candidates, keys in byte order.
  const auto sent = json::Value::parse(backend_.requests("/api/cloud/ask")[0].body);
  EXPECT_EQ(sent["question"], "mark the call Ana task as done");
  EXPECT_EQ(sent["response_format"], "task_actions");
  // The candidates travel as JSON text inside a JSON string and are compared as text, so key
  // order, spacing and explicit nulls all count.
  EXPECT_EQ(sent["notes_context"].get<std::string>(),
            fmt::format(R"({{"projects":[],"recentWorkoutSets":[],"tasks":[)"
                        R"({{"dueDate":null,"id":{},"priority":"medium","projectId":null,"status":"pending","title":"Rapport"}},)"
                        R"({{"dueDate":null,"id":{},"priority":"medium","projectId":null,"status":"pending","title":"Call Ana"}}]}})",
                        report, call_ana));

  const auto results = apply(plan);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0]["ok"], true);
  EXPECT_TRUE(results[0]["detail"].is_null());
  EXPECT_EQ(status_of(call_ana), "done");
  EXPECT_EQ(event_names(), std::vector<std::string>{"tasks-updated"});
  // A plan can be applied once. The same plan and action id are refused the second time, with the
  // wording used for an expired plan.
  EXPECT_EQ(app_.call("apply_task_actions",
                      json::Value{{"planId", plan["planId"]}, {"selectedActionIds", {plan["actions"][0]["actionId"]}}}
                          .dump()),
            "err:This action plan expired. Ask ORLIX to prepare it again.");
}

TEST_F(ActionPlansTest, ATaskEditedAfterPlanningIsLeftAlone) {
  const auto a = task("Rapport A");
  const auto b = task("Rapport B");
  reply_with(plan_reply("Done.", fmt::format(R"([{{"kind":"complete_task","task_id":{},"reason":"r"}},)"
                                             R"({{"kind":"complete_task","task_id":{},"reason":"r"}}])",
                                             a, b)));
  const auto plan = propose("complete the rapport tasks");
  ASSERT_EQ(plan["actions"].size(), 2u) << plan;
  // Changes the title alone. The status is still pending and the task could still be completed, so
  // the refusal below shows that the guard looks at more than the status.
  ASSERT_TRUE(app_.call("update_task", fmt::format(R"({{"id":{},"input":{{"title":"Rapport A, edited"}}}})", a))
                  .starts_with("ok:"));
  // The ids are sent in reverse, b before a, to show that results follow the selection and not the
  // plan. Each task stands alone: the refusal of a does not hold back b.
  const auto results = apply(plan, {plan["actions"][1]["actionId"], plan["actions"][0]["actionId"]});
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0]["ok"], true) << "selection order: b first";
  EXPECT_EQ(results[1]["detail"], "This task changed after the plan was prepared. Prepare a new plan.");
  EXPECT_EQ(status_of(a), "pending");
  EXPECT_EQ(status_of(b), "done");
}

TEST_F(ActionPlansTest, DeleteAllIsPlannedLocallyAndSkipsTasksChangedMeanwhile) {
  const auto a = task("Un");
  const auto b = task("Deux");
  const auto closed = task("Trois");
  // Closed before the plan is made, so it is not among the two actions expected below.
  ASSERT_TRUE(app_.call("complete_task", fmt::format(R"({{"id":{}}})", closed)).starts_with("ok:"));
  const auto plan = propose("Supprime toutes mes tâches ouvertes");
  EXPECT_EQ(asks(), 0u);
  ASSERT_EQ(plan["actions"].size(), 2u) << plan;
  EXPECT_EQ(plan["summary"], "2 tâches ouvertes trouvées. Rien ne sera supprimé avant ta confirmation.");
  EXPECT_EQ(plan["actions"][0]["reason"], "Incluse dans la demande de suppression de toutes les tâches ouvertes.");
  EXPECT_TRUE(plan["rejected"].empty());

  // Closed after the plan was made: its action is still in the plan and must be refused when
  // applied.
  ASSERT_TRUE(app_.call("complete_task", fmt::format(R"({{"id":{}}})", b)).starts_with("ok:"));
  const auto results = apply(plan);
  // Keyed by task because the test does not rely on which of the two tasks the plan lists first.
  // Index i pairs a result with its action since apply sent the ids in plan order.
  std::map<std::int64_t, json::Value> by_task;
  for (std::size_t i = 0; i < results.size(); ++i) by_task[plan["actions"][i]["taskId"].get<std::int64_t>()] = results[i];
  EXPECT_EQ(by_task[a]["ok"], true);
  EXPECT_EQ(status_of(a), "pending|deleted");
  EXPECT_EQ(by_task[b]["detail"], "This task changed after the plan was prepared. Prepare a new plan.");
  EXPECT_EQ(ok("list_tasks", R"({"filters":{"status":"pending"}})").size(), 0u);
  // The two done tasks are closed and b; a was deleted while pending.
  EXPECT_EQ(ok("get_task_stats", "{}")["done"], 2);
}

TEST_F(ActionPlansTest, BackendFailuresInTheRequestsLanguage) {
  task("Rapport");
  struct Case {
    int status;
    const char* english;
    const char* french;
  };
  const Case cases[] = {
      {500, "I could not prepare a safe plan. No change was applied.",
       "Je n’ai pas pu préparer un plan sûr. Aucun changement n’a été appliqué."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    // Scripted again for each propose, as one reply serves one request. The pairs differ in the
    // language of the request, and the error text must follow it.
    reply_with(R"({"error":"boom"})", c.status);
    EXPECT_EQ(propose_error("mark the rapport task as done"), std::string("err:") + c.english);
    reply_with(R"({"error":"boom"})", c.status);
    EXPECT_EQ(propose_error("Marque la tâche rapport comme terminée"), std::string("err:") + c.french);
  }
  reply_with(R"({"error":"expired"})", 401);
  EXPECT_EQ(propose_error("mark the rapport task as done"), "err:Sign in again to prepare this action.");
  reply_with(R"({"error":"expired"})", 401);
  EXPECT_EQ(propose_error("Marque la tâche rapport comme terminée"),
            "err:Reconnecte-toi pour préparer cette action.");

  // A busy backend is asked six times, then given up on.
  const std::vector<net::testing::TestHttpReply> busy(6, {.status = 503, .body = "busy"});
  // The first propose uses up all six replies, so the French one needs a batch of its own.
  backend_.script("POST", "/api/cloud/ask", busy);
  EXPECT_EQ(propose_error("mark the rapport task as done"),
            "err:Ask is temporarily unavailable. No change was applied. Try again shortly.");
  backend_.script("POST", "/api/cloud/ask", busy);
  EXPECT_EQ(propose_error("Marque la tâche rapport comme terminée"),
            "err:Ask est temporairement indisponible. Aucun changement n’a été appliqué. Réessaie dans un instant.");
  EXPECT_EQ(app_.handle.state->action_plans().stored_plan_count(), 0u);

  // A reply without an action_plan is not a failure: its answer, trimmed, becomes the summary, and
  // no plan id is given.
  reply_with(R"({"answer":"  I cannot do that.  ","profile":"fast","fallback_used":false,"prompt_version":"v1"})");
  const auto answer = propose("mark the rapport task as done");
  EXPECT_EQ(answer["summary"], "I cannot do that.");
  EXPECT_TRUE(answer["planId"].is_null());
}

TEST_F(ActionPlansTest, ASignOutDuringTheBackendCallRegistersNoPlan) {
  const auto id = task("Rapport");
  reply_with(plan_reply("Done.", fmt::format(R"([{{"kind":"complete_task","task_id":{},"reason":"r"}}])", id)));
  // The session is cleared while the Ask request is under way. The scripted reply is a valid plan,
  // so it is the account check made after the call that has to refuse it.
  backend_.hold_next("POST", "/api/cloud/ask", [this] { app_.handle.state->auth_store()->clear(); });
  EXPECT_EQ(propose_error("mark the rapport task as done"), "err:The signed-in account changed. Run the request again.");
  EXPECT_EQ(app_.handle.state->action_plans().stored_plan_count(), 0u);
}

TEST_F(ActionPlansTest, AProjectDeletedAfterPlanningIsReported) {
  const auto id = task("Rapport");
  // A fixed id lets the scripted proposal name project 7 directly.
  sql("INSERT INTO projects (id, user_id, owner_key, name) VALUES (7, 1, 'email:ada@example.com', 'Apollo')");
  reply_with(plan_reply("Move.", fmt::format(R"([{{"kind":"update_task","task_id":{},"project_id":7,"reason":"r"}}])",
                                              id)));
  const auto plan = propose("move the rapport task to project Apollo");
  ASSERT_EQ(plan["actions"].size(), 1u) << plan;
  // The task itself is untouched, so its own guard has nothing to object to; the project has to be
  // looked up again during the apply.
  sql("DELETE FROM projects WHERE id = 7");
  const auto results = apply(plan);
  EXPECT_EQ(results[0]["detail"], "Project no longer exists.");
  EXPECT_TRUE(event_names().empty()) << "nothing applied, nothing announced";
}

TEST_F(ActionPlansTest, SetUpdatesStandOrFallTogether) {
  // Two sets of one exercise, both at 8 reps and 80 kg. The label expected below joins the
  // exercise's name with the date as day and month: 1 March gives "01/03".
  sql("INSERT INTO exercises (id, name, category, is_custom, created_at) VALUES"
      " (1001, 'Zzyx squat', 'legs', 0, '2024-01-01T00:00:00+00:00');"
      "INSERT INTO workout_sessions (id, user_id, owner_key, sport_type, started_at, created_at) VALUES"
      " (1, 1, 'email:ada@example.com', 'strength', '2025-03-01T08:00:00+00:00', '2025-03-01T08:00:00+00:00');"
      "INSERT INTO workout_sets (id, session_id, exercise_id, set_number, reps, weight_kg, created_at) VALUES"
      " (11, 1, 1001, 1, 8, 80, '2025-03-01T08:10:00+00:00'), (12, 1, 1001, 2, 8, 80, '2025-03-01T08:20:00+00:00')");
  const std::string both = R"([{"kind":"update_workout_set","set_id":11,"weight_kg":90,"reason":"r"},)"
                           R"({"kind":"update_workout_set","set_id":12,"weight_kg":90,"reason":"r"}])";
  reply_with(plan_reply("Heavier.", both));
  const auto plan = propose("set the weight to 90 kg");
  ASSERT_EQ(plan["actions"].size(), 2u) << plan;
  EXPECT_EQ(plan["actions"][0]["targetLabel"], "Zzyx squat · 01/03");
  // Touches the reps of set 12, a field the plan does not change, and leaves set 11 alone.
  sql("UPDATE workout_sets SET reps = 9 WHERE id = 12");
  const auto results = apply(plan);
  // Both results carry the message about set 12, set 11's too. Unlike task actions, set updates
  // are one unit: the stale one blocks the other, whose weight stays at 80.
  for (const auto& r : results) {
    EXPECT_EQ(r["detail"], "Workout set #12 changed after confirmation was prepared. Prepare a new plan.");
  }
  EXPECT_EQ(text("SELECT weight_kg FROM workout_sets WHERE id = 11"), "80");
  EXPECT_TRUE(event_names().empty());

  // The refused plan is not reused; a new one is prepared, for set 11 alone, and its success shows
  // that the earlier refusal came from set 12.
  reply_with(plan_reply("Heavier.", R"([{"kind":"update_workout_set","set_id":11,"weight_kg":90,"reason":"r"}])"));
  const auto again = propose("set the weight to 90 kg");
  ASSERT_EQ(apply(again)[0]["ok"], true);
  EXPECT_EQ(text("SELECT weight_kg || '|' || reps FROM workout_sets WHERE id = 11"), "90.0|8");
  EXPECT_EQ(event_names(), std::vector<std::string>{"workouts-updated"});

  // A store failing inside the pass is every set's detail, in the store's own words, and nothing is written.
  reply_with(plan_reply("Heavier.", R"([{"kind":"update_workout_set","set_id":11,"weight_kg":95,"reason":"r"},)"
                                    R"({"kind":"update_workout_set","set_id":12,"weight_kg":95,"reason":"r"}])"));
  const auto failing = propose("set the weight to 95 kg");
  ASSERT_EQ(failing["actions"].size(), 2u) << failing;
  // Dropped only after the plan exists, so that the proposal succeeds and the failure falls inside
  // the apply.
  sql("DROP TABLE personal_records");
  for (const auto& r : apply(failing)) {
    EXPECT_EQ(r["ok"], false);
    EXPECT_TRUE(r["detail"].get<std::string>().starts_with("Database error: ")) << r;
  }
  // 90 is the value left by the successful apply above; the 95 of the failed pass was not kept.
  EXPECT_EQ(text("SELECT weight_kg FROM workout_sets WHERE id = 11"), "90");
}

TEST_F(ActionPlansTest, TheCandidatesAreBounded) {
  // Titles of 150 characters: about 250 characters of JSON each, so the 18,000 budget ends the list first.
  sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 199)"
      " INSERT INTO tasks (user_id, owner_key, title, created_at) SELECT 1, 'email:ada@example.com',"
      " substr('t' || i || hex(zeroblob(100)), 1, 150), '2025-03-01T00:00:00+00:00' FROM n;"
      "INSERT INTO workout_sessions (id, user_id, owner_key, sport_type, started_at, created_at) VALUES"
      " (1, 1, 'email:ada@example.com', 'strength', '2025-03-01T08:00:00+00:00', '2025-03-01T08:00:00+00:00');"
      "INSERT INTO workout_sets (id, session_id, exercise_id, set_number, reps, created_at) VALUES"
      " (11, 1, 4242, 1, 8, '2025-03-01T08:10:00+00:00')");
  // The reply plans nothing, as this test is about the body of the request that was sent.
  reply_with(R"({"answer":"No.","profile":"fast","fallback_used":false,"prompt_version":"v1"})");
  ASSERT_EQ(propose("mark the task as done")["summary"], "No.");
  const auto sent = json::Value::parse(backend_.requests("/api/cloud/ask")[0].body);
  const auto candidates = json::Value::parse(sent["notes_context"].get<std::string>());
  const auto& tasks = candidates["tasks"];
  // At about 250 characters a task, 18,000 leaves room for some 72 of the 199 tasks, well below
  // 120. The next two checks pin the budget from both sides: not exceeded, and not cut short by a
  // whole task.
  EXPECT_LT(tasks.size(), 120u);
  EXPECT_LE(tasks.dump().size(), 18000u);
  EXPECT_GT(tasks.dump().size() + 250, 18000u) << "the next task would not have fitted";
  // Exercise 4242 was given no row here, so the name falls back to its number, and the weight that
  // was never set is sent as null.
  EXPECT_EQ(candidates["recentWorkoutSets"],
            json::Value::parse(R"([{"date":"2025-03-01","exercise":"exercise #4242","id":11,"reps":8,"weightKg":null}])"));
  EXPECT_EQ(candidates["projects"], json::Value::array());
}

TEST_F(ActionPlansTest, ALongTitleIsCutInTheCandidatesAndInTheLabel) {
  const std::string long_title(300, 'y');
  sql("INSERT INTO tasks (id, user_id, owner_key, title, status, created_at) VALUES"
      " (5, 1, 'email:ada@example.com', '" + long_title + "', 'in_progress', '2025-03-01T00:00:00+00:00')");
  reply_with(plan_reply("Done.", R"([{"kind":"complete_task","task_id":5,"reason":"r"}])"));
  const auto plan = propose("mark the task as done");
  ASSERT_EQ(plan["actions"].size(), 1u) << plan;
  // Two separate limits apply to the 300-character title: 160 in the label shown to the user, 200
  // in the candidates sent to the backend.
  EXPECT_EQ(plan["actions"][0]["targetLabel"], std::string(160, 'y'));
  const auto sent = json::Value::parse(backend_.requests("/api/cloud/ask")[0].body);
  const auto candidates = json::Value::parse(sent["notes_context"].get<std::string>());
  EXPECT_EQ(candidates["tasks"][0]["title"], std::string(200, 'y'));
  // The database spelling is "in_progress", while the candidates write "inprogress".
  EXPECT_EQ(candidates["tasks"][0]["status"], "inprogress");
}

TEST_F(ActionPlansTest, AnAccountChangeWaitsForARunningApply) {
  const auto id = task("Rapport");
  reply_with(plan_reply("Done.", fmt::format(R"([{{"kind":"complete_task","task_id":{},"reason":"r"}}])", id)));
  const auto plan = propose("mark the rapport task as done");
  ASSERT_EQ(plan["actions"].size(), 1u) << plan;
  // A sign-in, sign-out or account deletion takes the transition lock exclusively: it cannot while the apply
  // announces its changes, the last step it takes under the lock.
  std::optional<bool> exclusive_possible;
  app_.events.on_emit([&](std::string_view) {
    // A second thread plays the other caller: with a standard shared mutex, try_lock from a thread
    // that already holds the lock is undefined. Joining at once keeps the captured references
    // alive and has the result written before the emit returns.
    std::thread([&] {
      auto& lock = *app_.handle.state->auth_store()->session_transition_lock();
      exclusive_possible = lock.try_lock();
      if (*exclusive_possible) lock.unlock();
    }).join();
  });
  EXPECT_EQ(apply(plan)[0]["ok"], true);
  // Fails too if no event was emitted, since an empty optional does not equal false.
  EXPECT_EQ(exclusive_possible, false);
  // The callback refers to a local of this test, while app_ outlives the test body, so it is
  // removed before that local goes away.
  app_.events.on_emit(nullptr);
  EXPECT_TRUE(app_.handle.state->auth_store()->session_transition_lock()->try_lock()) << "released at the end";
  app_.handle.state->auth_store()->session_transition_lock()->unlock();
}

}  // namespace
}  // namespace orlix::testing
