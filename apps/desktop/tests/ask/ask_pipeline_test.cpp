// The Ask pipeline end to end on a migrated database written with SQL, the shared fake backend, fake ranking
// models (no vector hits, the reranker unused) and a hand-set wall clock in the Europe/Paris zone.
#include "ask/ask_pipeline.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/privacy_settings.h"
#include "auth_store/auth_store.h"
#include "ask/ask_account_guard.h"
#include "ask/memory_answer.h"
#include "ask/qa_log.h"
#include "support/test_app.h"
#include "orlix/core/testing/log_capture.h"
#include "orlix/core/testing/zone_scope.h"
#include "orlix/fitness/workout_session.h"
#include "support/fake_backend.h"

namespace orlix::testing {
namespace {

using ask::AskProfile;
using ask::AskResponse;
using ask::QATurn;

// A reply of the memory agent citing `note_ids` and `task_ids` (no memory_sources when both are null).
std::string agent_reply(std::string_view answer, std::string_view sources = "") {
  // The pieces are joined as raw text, so `answer` must need no JSON escaping and `sources` must
  // itself be valid JSON. An empty `sources` leaves the memory_sources field out altogether.
  std::string body = R"({"answer":")" + std::string(answer) +
                     R"(","profile":"fast","fallback_used":false,"prompt_version":"v3")";
  if (!sources.empty()) body += R"(,"memory_sources":)" + std::string(sources);
  return body + "}";
}

// Each test gets its own backend, database and signed-out app. The usual order is sign_in(), then
// rows through note(), task() or sql(), then a scripted reply, then ask(), and last a look at the
// answer and at the requests the backend recorded.
class AskPipelineTest : public ::testing::Test {
 protected:
  AskPipelineTest() { app_.steady.set_auto_advance(true); }

  // A failed ASSERT here leaves this helper but not the test that called it; the test goes on and
  // is marked as failed.
  void sql(const std::string& script) {
    auto conn = app_.handle.state->db()->acquire();
    ASSERT_TRUE(conn);
    ASSERT_TRUE((*conn)->execute_script(script)) << script;
  }
  void sign_in() {
    ASSERT_TRUE(app_.handle.state->auth_store()->begin_password_session("access-1", "refresh-1", "ada@example.com"));
  }
  // Read anew at each call, so rows belong to whoever is signed in when they are written. Call
  // sign_in() before note() or task().
  std::string owner() const { return app_.handle.state->auth_store()->local_owner_key(); }
  std::string user() const { return std::to_string(app_.handle.state->user().id); }

  // A note with its recording and transcription, all three with the same id.
  void note(int id, const std::string& title, const std::string& text, const std::string& created,
            const std::string& owner_key = "", const std::string& deleted = "NULL") {
    // Rows go in parent first, since the transcription refers to the recording and the note to the
    // transcription. Values are spliced into the SQL unescaped: an apostrophe in a title or text
    // would break the script, which is why the sample texts have none. `deleted` is an SQL
    // expression, either NULL or a date with its own quotes.
    const std::string n = std::to_string(id);
    const std::string key = owner_key.empty() ? owner() : owner_key;
    sql("INSERT INTO recordings (id, file_path, duration_ms, file_size_bytes, owner_key, created_at) VALUES (" + n +
        ", '/r" + n + ".wav', 1000, 10, '" + key + "', '" + created + "');" +
        "INSERT INTO transcriptions (id, recording_id, text, provider, language, owner_key) VALUES (" + n + ", " + n +
        ", '" + text + "', 'local', 'fr', '" + key + "');" +
        "INSERT INTO notes (id, transcription_id, title, note_type, owner_key, created_at, deleted_at) VALUES (" + n +
        ", " + n + ", '" + title + "', 'voice', '" + key + "', '" + created + "', " + deleted + ");");
  }
  void task(int id, const std::string& priority, const std::string& due, const std::string& created) {
    // `due` is an SQL expression as well: pass NULL bare, or a date inside single quotes.
    sql("INSERT INTO tasks (id, user_id, owner_key, title, status, priority, due_date, review_status, action_type,"
        " created_at) VALUES (" + std::to_string(id) + ", " + user() + ", '" + owner() + "', 'task " +
        std::to_string(id) + "', 'pending', '" + priority + "', " + due + ", 'auto', 'task', '" + created + "');");
  }

  ask::AskResult<ask::AskResponse> ask(std::string_view question, std::optional<std::vector<ask::QATurn>> history = {},
                                       std::optional<ask::AskProfile> profile = {}) {
    return ask::ask_question({.state = *app_.handle.state, .models = models_},
                                      question, history, profile);
  }
  // Folds answer and error into one string with a prefix, so a single comparison covers the
  // outcome and its content, and a mismatch prints whichever came back.
  static std::string shown(const ask::AskResult<ask::AskResponse>& r) {
    return r ? "ok:" + json::to_text(*r) : "err:" + r.error().text();
  }
  void reply_with(const std::string& body) {
    backend_.script("POST", "/api/cloud/ask", {{.headers = {{"Content-Type", "application/json"}}, .body = body}});
  }
  std::vector<net::testing::RecordedHttpRequest> asks() const { return backend_.requests("/api/cloud/ask"); }
  // The snapshot the backend received with the only Ask request.
  nlohmann::json sent_snapshot() const {
    // ASSERT cannot be used in a function that returns a value, so the count is checked with
    // EXPECT and the empty case is left by hand before sent[0] is read.
    const auto sent = asks();
    EXPECT_EQ(sent.size(), 1u);
    if (sent.empty()) return {};
    // notes_context is a string that itself holds JSON, hence the two parses: first the request
    // body, then the snapshot inside it.
    return nlohmann::json::parse(nlohmann::json::parse(sent[0].body)["notes_context"].get<std::string>());
  }

  time::testing::ZoneScope zone_{"Europe/Paris"};
  FakeBackend backend_;
  // Declaration order matters from here: the backend must exist before its address is read, and
  // the variable is set before the app is built. Destruction runs the other way, so the app is
  // gone before the variable is restored and the backend ends.
  ScopedEnv backend_url_{"ORLIX_BACKEND_URL", backend_.base_url()};
  TestApp app_;
  ask::AskRankingModels models_{
      .score_note_embeddings = [](std::string_view, std::span<const ask::NoteVectorCandidate>)
          -> Result<std::vector<ask::SemanticHit>> {
        // An empty list is a success with no hits, not an error, so whatever the search finds in
        // these tests comes from the text of the notes.
        return std::vector<ask::SemanticHit>{};
      },
      .rerank_ask_passages = [](std::string_view, std::span<const std::string>)
          -> Result<std::vector<ai::RerankHit>> { return error::Error::ai_processing("no reranker"); },
  };
};

TEST_F(AskPipelineTest, TheMemoryAgentAnswersFromTheAccountsRecentNotesAndTasks) {
  sign_in();
  note(1, "Réunion marketing", "On a fixé le budget marketing à vingt mille euros.", "2025-03-30T08:00:00+00:00");
  note(2, "Courses", "Acheter du pain.", "2025-03-29T08:00:00+00:00");
  note(3, "Sport", "Course à pied le matin.", "2025-03-28T08:00:00+00:00");
  note(4, "Lecture", "Un roman policier.", "2025-03-31T07:00:00+00:00");
  note(5, "Ancienne", "Vieux projet de jardin.", "2025-02-19T08:00:00+00:00");  // 40 days old
  // Notes 6 and 7 both contain the words of the question, so only the deletion date of one and the
  // foreign owner of the other can keep them out of the results.
  note(6, "Effacée", "budget marketing effacé", "2025-03-30T09:00:00+00:00", "", "'2025-03-30T10:00:00+00:00'");
  note(7, "Étrangère", "budget marketing étranger", "2025-03-30T09:30:00+00:00", "auth:other");
  task(10, "high", "'2025-04-02'", "2025-03-01T00:00:00+00:00");
  reply_with(agent_reply("Le budget marketing est de 20 000 €.", R"({"note_ids":[1],"task_ids":[]})"));

  // The agent's note_ids and task_ids come back as noteIds and taskIds, and the one cited note is
  // enough for the higher confidence.
  EXPECT_EQ(shown(ask("Quel est le budget marketing ?")),
            "ok:" R"({"answer":"Le budget marketing est de 20 000 €.","source":{"type":"memory","noteIds":[1],)"
            R"("taskIds":[]},"confidence":0.88})");

  const auto sent = asks();
  ASSERT_EQ(sent.size(), 1u);
  // Two tokens are in play: the session's access token buys a token from the backend, and the Ask
  // request carries that second one. The session token must not appear on the Ask request itself.
  const auto tokens = backend_.requests("/api/cloud/token");
  ASSERT_EQ(tokens.size(), 1u);
  EXPECT_EQ(net::find_header(tokens[0].headers, "Authorization").value_or(""), "Bearer access-1");
  EXPECT_EQ(net::find_header(sent[0].headers, "Authorization").value_or(""), "Bearer op-token-1");
  EXPECT_FALSE(net::find_header(sent[0].headers, "X-Idempotency-Key").value_or("").empty());
  const auto body = nlohmann::json::parse(sent[0].body);
  EXPECT_EQ(body["question"], "Quel est le budget marketing ?");
  EXPECT_EQ(body["profile"], "fast");
  EXPECT_EQ(body["response_format"], "memory_agent");
  EXPECT_FALSE(body.contains("briefing_days"));

  const auto snapshot = sent_snapshot();
  EXPECT_EQ(snapshot["version"], 3);
  EXPECT_EQ(snapshot["as_of_date"], "2025-03-31");
  EXPECT_EQ(snapshot["exact_scope"], false);
  std::vector<std::int64_t> recent;
  for (const auto& capture : snapshot["recent_captures"]) recent.push_back(capture["id"]);
  // Newest first: note 4 is from the morning of the 31st, then 1, 2 and 3, a day apart each. Note
  // 5, 40 days old, is too old for this list, though the search may still return it.
  EXPECT_EQ(recent, (std::vector<std::int64_t>{4, 1, 2, 3}));
  // The snapshot is const, and indexing a const JSON array past its end is undefined, so the test
  // must stop here if the array is empty.
  ASSERT_FALSE(snapshot["search_results"].empty());
  EXPECT_EQ(snapshot["search_results"][0]["id"], 1);
  EXPECT_NE(snapshot["search_results"][0]["excerpt"].get<std::string>().find("budget"), std::string::npos);
  for (const auto& result : snapshot["search_results"]) EXPECT_LE(result["id"].get<int>(), 5);  // never 6 or 7
  ASSERT_EQ(snapshot["open_tasks"].size(), 1u);
  EXPECT_EQ(snapshot["open_tasks"][0]["id"], 10);
  EXPECT_EQ(snapshot["open_tasks"][0]["due_date"], "2025-04-02");
  // The question names no day and no earlier citation, so nothing is scoped, in line with
  // exact_scope being false above.
  EXPECT_EQ(snapshot["scoped_captures"].size(), 0u);
}

TEST_F(AskPipelineTest, ConfidenceFollowsWhetherTheAgentCitedAnything) {
  sign_in();
  task(1, "low", "NULL", "2025-03-01T00:00:00+00:00");
  struct Case {
    const char* sources;
    float confidence;
    ask::AskSource source;
  };
  // A missing memory_sources and two empty lists both count as citing nothing and give 0.35. A
  // single cited task is enough for 0.88, and a list the agent leaves out reads as empty.
  const Case cases[] = {
      {"", 0.35F, ask::MemorySource{}},
      {R"({"note_ids":[],"task_ids":[]})", 0.35F, ask::MemorySource{}},
      {R"({"task_ids":[1]})", 0.88F, ask::MemorySource{{}, {1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sources);
    reply_with(agent_reply("Do task 1.", c.sources));
    auto answer = ask("What should I do next?", {}, AskProfile::Quality);
    ASSERT_TRUE(answer) << answer.error().text();
    EXPECT_EQ(answer->confidence, c.confidence);
    EXPECT_EQ(answer->source, c.source);
  }
  // All three questions passed the Quality profile; the last request stands for them. Without a
  // profile, the request says "fast".
  EXPECT_EQ(nlohmann::json::parse(asks().back().body)["profile"], "quality");
}

TEST_F(AskPipelineTest, ThirtyOpenTasksAreSentOverdueFirstAndCitedTasksLeadAFollowUp) {
  sign_in();
  // 148 tasks alike in priority and due date fill the list far past its limit, so the two added
  // next reach the top by their dates alone.
  for (int id = 1; id <= 148; ++id) task(id, "high", "'2025-06-01'", "2025-03-01T00:00:00+00:00");
  task(149, "high", "'2025-04-05'", "2025-03-01T00:00:00+00:00");  // next week
  task(150, "low", "'2025-03-20'", "2025-03-01T00:00:00+00:00");   // overdue
  reply_with(agent_reply("Start with task 150.", R"({"task_ids":[150]})"));
  ASSERT_TRUE(ask("What should I do next?"));
  auto snapshot = sent_snapshot();
  ASSERT_EQ(snapshot["open_tasks"].size(), 30u);
  // Task 150 leads although its priority is low and it was inserted last: it was due on 20 March
  // and today is the 31st. Task 149, due on 5 April, comes before the 148 due in June.
  EXPECT_EQ(snapshot["open_tasks"][0]["id"], 150);
  EXPECT_EQ(snapshot["open_tasks"][1]["id"], 149);
  EXPECT_TRUE(snapshot["focus_task_ids"].empty());

  // The earlier answer cites task 42, one of the 148 equal tasks with no claim of its own to the
  // top. That it leads the next snapshot can only come from this history.
  const std::vector<ask::QATurn> history{{"user", "What should I do next?", {}, {}},
                                    {"assistant", "Start with task 42.", {}, {42}}};
  backend_.script("POST", "/api/cloud/ask", {{.body = agent_reply("Then task 7.")}});
  auto followup = ask("And then?", history);
  ASSERT_TRUE(followup) << followup.error().text();
  // sent_snapshot() expects a single Ask request and this is the second, so the latest body is
  // unpacked here directly.
  const auto second = nlohmann::json::parse(
      nlohmann::json::parse(asks().back().body)["notes_context"].get<std::string>());
  ASSERT_FALSE(second["open_tasks"].empty());
  EXPECT_EQ(second["open_tasks"][0]["id"], 42);
  EXPECT_EQ(second["focus_task_ids"], nlohmann::json::array({42}));
  // A follow-up about cited tasks narrows the scope, unlike the open questions, which send false.
  EXPECT_EQ(second["exact_scope"], true);
}

TEST_F(AskPipelineTest, FixedAnswersNeedNoBackend) {
  sign_in();
  // With no notes and no tasks there is nothing to send, so the reply is a fixed sentence in the
  // question's language with confidence 0.
  EXPECT_EQ(shown(ask("Quel est le budget marketing ?")),
            "ok:" R"({"answer":"Je n'ai pas trouvé ça dans tes notes.","source":{"type":"memory","noteIds":[],)"
            R"("taskIds":[]},"confidence":0.0})");
  EXPECT_EQ(shown(ask("What is the marketing budget?")),
            "ok:" R"({"answer":"I couldn't find that in your notes.","source":{"type":"memory","noteIds":[],)"
            R"("taskIds":[]},"confidence":0.0})");

  // An explicitly named day without notes: the fixed text even though open tasks exist.
  task(1, "high", "'2025-03-31'", "2025-03-01T00:00:00+00:00");
  // Dated the day before, so the account does have notes and the emptiness concerns the named day
  // alone.
  note(2, "Hier", "Une note d hier.", "2025-03-30T08:00:00+00:00");
  auto today = ask("Qu'est-ce que j'ai fait aujourd'hui ?");
  ASSERT_TRUE(today) << today.error().text();
  EXPECT_EQ(today->answer, "Je n\u2019ai trouv\u00e9 aucune note enregistr\u00e9e aujourd\u2019hui.");
  // That a day has no notes is a certain statement, so it carries full confidence, while "not
  // found" above carries none.
  EXPECT_EQ(today->confidence, 1.0F);
  EXPECT_EQ(today->source, ask::AskSource(ask::MemorySource{}));
  // Covers all three questions of this test.
  EXPECT_TRUE(asks().empty());
}

TEST_F(AskPipelineTest, ATaskQuestionAboutAnEmptyDayStillAsksTheAgentWithTheTasks) {
  sign_in();
  task(1, "high", "'2025-03-31'", "2025-03-01T00:00:00+00:00");
  reply_with(agent_reply("Task 1 is due today.", R"({"task_ids":[1]})"));
  // Must be in place before the question is asked, as the retrieval line is logged while ask()
  // runs.
  log::testing::LogCapture logs{std::string(ask::kQaTarget)};
  auto answer = ask("  Quelles tâches sont urgentes aujourd'hui ?");
  ASSERT_TRUE(answer) << answer.error().text();
  EXPECT_EQ(answer->answer, "Task 1 is due today.");
  // The day has no notes here either, but this question is about tasks, so the fixed "no notes"
  // text does not cut it short: the agent gets the open task and an empty list of scoped notes.
  const auto snapshot = sent_snapshot();
  ASSERT_EQ(snapshot["open_tasks"].size(), 1u);
  EXPECT_TRUE(snapshot["scoped_captures"].empty());

  std::string completed;
  // If no line matches, `completed` stays empty and each search below fails, so a missing log line
  // cannot pass unnoticed.
  for (const auto& line : logs.messages()) {
    if (line.starts_with("Ask retrieval completed")) completed = line;
  }
  // The rewritten question is the trimmed one, so it differs from the question as received.
  EXPECT_NE(completed.find(" rewritten=true "), std::string::npos) << completed;
  EXPECT_NE(completed.find(" ask_profile=fast "), std::string::npos) << completed;
  // The spaces around the field make the match whole: without the trailing one, task_count=10
  // would match too.
  EXPECT_NE(completed.find(" task_count=1 "), std::string::npos) << completed;
  EXPECT_NE(completed.find(" has_cloud_auth=true"), std::string::npos) << completed;
}

TEST_F(AskPipelineTest, ExactAnswersComeBeforeTheNotes) {
  sign_in();
  note(1, "Séance", "J ai couru ce matin.", "2025-03-30T08:00:00+00:00");
  {
    // The connection is confined to this block, so it is released before ask() goes to the
    // database.
    auto conn = app_.handle.state->db()->acquire();
    ASSERT_TRUE(conn);
    const fitness::workout_session::Model row{.user_id = app_.handle.state->user().id, .owner_key = owner(),
                                              .sport_type = fitness::SportType::Running,
                                              .started_at = *time::parse_rfc3339("2025-03-30T07:00:00Z"),
                                              .created_at = *time::parse_rfc3339("2025-03-30T07:00:00Z")};
    auto changes = fitness::workout_session::kMapping.change_set_of(row);
    // Taking the id out of the change set leaves it to the database to assign one.
    changes.take("id");
    ASSERT_TRUE(fitness::workout_session::kMapping.insert(**conn, changes));
  }
  // Note 1 also tells of a run that morning, but the recorded workout is an exact answer and wins
  // over it.
  auto workout = ask("Quelle était ma dernière séance ?");
  ASSERT_TRUE(workout) << workout.error().text();
  EXPECT_TRUE(std::holds_alternative<ask::WorkoutSource>(workout->source));
  EXPECT_EQ(workout->confidence, 1.0F);

  // No exercise matches the record question: it falls through to the stored fact.
  sql("INSERT INTO facts (id, user_id, subject, predicate, value, confidence, source_note_id, valid_from, created_at)"
      " VALUES (9, " + user() + ", 'squat pr', 'is', '100 kg', 0.6, 1, '2025-01-01T00:00:00+00:00',"
      " '2025-01-01T00:00:00+00:00');");
  // The stored fact answers word for word, and its own confidence of 0.6 becomes that of the
  // answer.
  EXPECT_EQ(shown(ask("What is my PR at squat?")),
            R"(ok:{"answer":"100 kg","source":{"type":"fact","factId":9},"confidence":0.6})");
  // Neither a question nor a token request went out, although the user is signed in: exact answers
  // are settled before the backend is involved.
  EXPECT_TRUE(asks().empty());
  EXPECT_TRUE(backend_.requests("/api/cloud/token").empty());
}

// Either privacy switch keeps the notes on the machine: Ask answers what it can answer locally and says why it
// answers nothing else, in the question's language.
TEST_F(AskPipelineTest, WithCloudProcessingOffOnlyLocalAnswersAreGiven) {
  sign_in();
  note(1, "Réunion marketing", "On a fixé le budget marketing à vingt mille euros.", "2025-03-30T08:00:00+00:00");
  sql("INSERT INTO facts (id, user_id, subject, predicate, value, confidence, source_note_id, valid_from, created_at)"
      " VALUES (9, " + user() + ", 'squat pr', 'is', '100 kg', 0.6, 1, '2025-01-01T00:00:00+00:00',"
      " '2025-01-01T00:00:00+00:00');");
  for (const app::PrivacySettingsChange change : {app::PrivacySettingsChange{.offline_only = true},
                                                  app::PrivacySettingsChange{.confirm_api_calls = true}}) {
    // Puts both switches off first, so each pass has exactly one on. Without this, offline_only
    // from the first pass would still be set in the second and hide whether confirm_api_calls
    // works by itself.
    ASSERT_TRUE(app::change_privacy_settings(*app_.handle.state, {.confirm_api_calls = false, .offline_only = false}));
    ASSERT_TRUE(app::change_privacy_settings(*app_.handle.state, change));
    EXPECT_EQ(shown(ask("What is my PR at squat?")),
              R"(ok:{"answer":"100 kg","source":{"type":"fact","factId":9},"confidence":0.6})");
    // Note 1 holds the answer, yet the reply neither quotes nor cites it: turning it into an
    // answer would take the agent.
    EXPECT_EQ(shown(ask("Quel est le budget marketing ?")),
              "ok:" R"({"answer":"Le traitement en ligne est désactivé dans les réglages de confidentialité.",)"
              R"("source":{"type":"memory","noteIds":[],"taskIds":[]},"confidence":0.0})");
    EXPECT_EQ(shown(ask("What did we decide about the marketing budget?")),
              "ok:" R"({"answer":"Cloud processing is turned off in the privacy settings.",)"
              R"("source":{"type":"memory","noteIds":[],"taskIds":[]},"confidence":0.0})");
  }
  // Called without a path, so it covers every endpoint over both passes.
  EXPECT_TRUE(backend_.requests().empty()) << "no request at all, not even for a token";
}

TEST_F(AskPipelineTest, GuardsComeFirst) {
  EXPECT_EQ(shown(ask("Quel est le budget ?")), "err:Sign in to use Ask.");
  sign_in();
  // The padding does not count: what is measured is the trimmed text, 2001 characters, one too
  // many.
  EXPECT_EQ(shown(ask("  " + std::string(2001, 'a') + "  ")), "err:Ask questions must be 2000 characters or fewer.");
  // 1999 letters and one "é" make 2000 characters but 2001 bytes in UTF-8. Being accepted shows
  // that the limit counts characters, and that the space and line break around them are trimmed
  // first.
  auto bounded = ask(" \n" + std::string(1999, 'a') + "\u00e9 ");
  ASSERT_TRUE(bounded) << bounded.error().text();
  // Confidence 0 is that of the "not found" reply, so the question got past the length check and
  // simply matched nothing.
  EXPECT_EQ(bounded->confidence, 0.0F);
  EXPECT_TRUE(asks().empty());
}

TEST_F(AskPipelineTest, ASwitchOfAccountWhileTheAgentWorksDropsTheAnswer) {
  sign_in();
  task(1, "high", "NULL", "2025-03-01T00:00:00+00:00");
  reply_with(agent_reply("Do task 1.", R"({"task_ids":[1]})"));
  // Runs while the Ask request is being served, after the question began under the first account.
  // The scripted reply is a good one, so the error can come only from the change of account.
  backend_.on_request("POST", "/api/cloud/ask", [this] {
    ASSERT_TRUE(app_.handle.state->auth_store()->begin_password_session("access-2", "refresh-2", "bob@example.com"));
  });
  EXPECT_EQ(shown(ask("What should I do next?")), "err:" + std::string(ask::kAskAccountChangedText));
}

// A caller tells the refusals apart by their kinds; each keeps the text the window shows.
TEST_F(AskPipelineTest, EachRefusalIsAKindTheCallerCanActOn) {
  using Kind = ask::AskFailureKind;
  // Gives kind and text as a pair. A success has no kind, so an unexpected answer fails the
  // comparison instead of reading an error that is not there.
  const auto refusal = [](const ask::AskResult<AskResponse>& r) {
    if (r) return std::pair(std::optional<Kind>(), std::string());
    return std::pair(std::optional(r.error().kind()), r.error().text());
  };
  // The steps of this test build on each other: the signed-out case has to come before sign_in(),
  // and the switch of account comes last because it leaves another user signed in.
  EXPECT_EQ(refusal(ask("Quel est le budget ?")),
            std::pair(std::optional(Kind::SignedOut), std::string("Sign in to use Ask.")));
  sign_in();
  EXPECT_EQ(refusal(ask(std::string(2001, 'a'))),
            std::pair(std::optional(Kind::InvalidInput),
                      std::string("Ask questions must be 2000 characters or fewer.")));

  task(1, "high", "NULL", "2025-03-01T00:00:00+00:00");
  backend_.script("POST", "/api/cloud/ask", {{.status = 500, .body = "boom"}});
  const auto [service, service_text] = refusal(ask("What should I do next?"));
  EXPECT_EQ(service, Kind::Service);
  // Only the start is compared, as the rest depends on what the backend sent.
  EXPECT_TRUE(service_text.starts_with("Cloud memory agent failed: Server error: ")) << service_text;

  note(2, "Budget", "Le budget marketing.", "2025-03-30T08:00:00+00:00");
  // Breaks the text search for the rest of the test. The task question at the end still reaches
  // the agent, so it does not depend on this table.
  sql("DROP TABLE notes_fts");
  const auto [store, store_text] = refusal(ask("Quel est le budget marketing ?"));
  EXPECT_EQ(store, Kind::Store);
  EXPECT_TRUE(store_text.starts_with("Ask retrieval failed: Database error: ")) << store_text;

  reply_with(agent_reply("Do task 1.", R"({"task_ids":[1]})"));
  backend_.on_request("POST", "/api/cloud/ask", [this] {
    ASSERT_TRUE(app_.handle.state->auth_store()->begin_password_session("access-2", "refresh-2", "bob@example.com"));
  });
  EXPECT_EQ(refusal(ask("What should I do next?")),
            std::pair(std::optional(Kind::AccountChanged), std::string(ask::kAskAccountChangedText)));
}

TEST_F(AskPipelineTest, AFailedMemoryReadNamesWhatWasRead) {
  sign_in();
  // With the table gone, the read of the open tasks fails before anything is sent to the agent.
  sql("DROP TABLE tasks");
  const auto failed = ask("What should I do next?");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind(), ask::AskFailureKind::Store);
  // The opening words tell which read failed: "Ask task retrieval" here, "Ask retrieval" when the
  // note search breaks. The database's own message follows unchanged.
  EXPECT_EQ(failed.error().text(), "Ask task retrieval failed: Database error: Query Error: no such table: tasks (code 1)");
}

TEST_F(AskPipelineTest, BackendFailuresEndTheQuestion) {
  sign_in();
  task(1, "high", "NULL", "2025-03-01T00:00:00+00:00");
  backend_.script("POST", "/api/cloud/ask", {{.status = 500, .body = "boom"}});
  auto failed = ask("What should I do next?");
  ASSERT_FALSE(failed);
  // The prefix names the stage and the kind of failure, and the backend's body must appear
  // somewhere after it. The wording in between is left open.
  EXPECT_TRUE(failed.error().text().starts_with("Cloud memory agent failed: Server error: ")) << failed.error().text();
  EXPECT_NE(failed.error().text().find("boom"), std::string::npos);
}

}  // namespace
}  // namespace orlix::testing
