// The recent briefing, local and generated through the shared fake backend, on notes written with SQL and a
// hand-set wall clock in the Europe/Paris zone.
#include "ask/recent_briefing.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "app/privacy_settings.h"
#include "ask/briefing_generation.h"
#include "ask/daily_digest.h"
#include "ask/deadlines.h"
#include "auth_store/auth_store.h"
#include "support/test_app.h"
#include "orlix/core/testing/zone_scope.h"
#include "orlix/sync/digest.h"
#include "support/fake_backend.h"

namespace orlix::testing {
namespace {

constexpr const char* kNow = "2025-03-31T10:00:00Z";

// The fixture runs the whole app against a fake backend: tests write rows with SQL, send a command
// as the window would, and compare the JSON reply or error text. Requests that reach the backend
// are recorded, so a test can also prove that nothing left the machine.
class BriefingTest : public ::testing::Test {
 protected:
  // The backend client's waits between attempts pass at once.
  BriefingTest() { app_.steady.set_auto_advance(true); }

  void sql(const std::string& script) {
    auto conn = app_.handle.state->db()->acquire();
    ASSERT_TRUE(conn);
    ASSERT_TRUE((*conn)->execute_script(script)) << script;
  }
  // A note of the signed-out owner with its recording and transcription, all three with the same id.
  static std::string note(int id, const std::string& title, const std::string& summary, const std::string& text,
                          const std::string& created, const std::string& type = "voice",
                          const std::string& metadata = "NULL") {
    // The summary and metadata are pasted in as SQL, so a caller passes NULL or a text with its
    // own quotes. Title and text are quoted here and must not contain a single quote.
    const std::string n = std::to_string(id);
    // The rows are inserted in the order in which they refer to each other: recording,
    // transcription, note.
    return "INSERT INTO recordings (id, file_path, duration_ms, file_size_bytes, owner_key, created_at) VALUES (" + n +
           ", '/r" + n + ".wav', 1000, 10, 'local:default', '" + created + "');" +
           "INSERT INTO transcriptions (id, recording_id, text, provider, language, owner_key) VALUES (" + n + ", " +
           n + ", '" + text + "', 'local', 'en', 'local:default');" +
           "INSERT INTO notes (id, transcription_id, title, summary, note_type, owner_key, metadata, created_at)"
           " VALUES (" + n + ", " + n + ", '" + title + "', " + summary + ", '" + type + "', 'local:default', " +
           metadata + ", '" + created + "');";
  }
  // The due date is quoted here, while the update time is pasted in as SQL, NULL or a quoted text.
  static std::string task(int id, const std::string& due, const std::string& updated = "NULL") {
    return "INSERT INTO tasks (id, user_id, owner_key, title, status, priority, due_date, review_status,"
           " action_type, created_at, updated_at) VALUES (" + std::to_string(id) + ", 1, 'local:default', 'task " +
           std::to_string(id) + "', 'pending', 'high', '" + due + "', 'auto', 'task', '2025-03-01T00:00:00+00:00', " +
           updated + ");";
  }
  // The reply with its keys in the order written.
  nlohmann::ordered_json briefing(std::string_view command = "get_recent_briefing", std::string_view args = "{}") {
    auto reply = app_.respond(command, args);
    EXPECT_TRUE(reply.ok) << reply.body;
    // A failed command has a plain error text as its body, which would not parse; the expectation
    // above has already failed the test, and an empty value is returned.
    return reply.ok ? nlohmann::ordered_json::parse(reply.body) : nlohmann::ordered_json();
  }
  // Notes are still written for the signed-out owner, and the tests below find them in the
  // briefing after signing in.
  void sign_in() {
    ASSERT_TRUE(app_.handle.state->auth_store()->begin_password_session("access-1", "refresh-1", "ada@example.com"));
  }

  time::testing::ZoneScope zone_{"Europe/Paris"};
  FakeBackend backend_;
  // The order of these members matters: the backend must exist to give its address, and the
  // variable must be set before the app is built below it. They are taken down in the reverse
  // order.
  ScopedEnv backend_url_{"ORLIX_BACKEND_URL", backend_.base_url()};
  TestApp app_;
};

TEST_F(BriefingTest, WindowLengths) {
  // Without a length the window is 5 days. 3 and 7 are the ends of the allowed range, 2 and 8 the
  // first values outside it.
  const std::pair<const char*, const char*> cases[] = {
      {"{}", "ok:5"}, {R"({"days":3})", "ok:3"}, {R"({"days":7})", "ok:7"},
      {R"({"days":2})", "err:Recent briefing window must be between 3 and 7 days."},
      {R"({"days":8})", "err:Recent briefing window must be between 3 and 7 days."},
  };
  for (const auto& command : {"get_recent_briefing", "generate_recent_briefing"}) {
    for (const auto& [args, expect] : cases) {
      SCOPED_TRACE(std::string(command) + args);
      auto reply = app_.respond(command, args);
      // Success and failure are folded into one text with a prefix, so a single comparison covers
      // both; only a successful body is parsed as JSON.
      const std::string got = reply.ok ? "ok:" + nlohmann::json::parse(reply.body)["days"].dump() : "err:" + reply.body;
      EXPECT_EQ(got, expect);
    }
  }
  // The database is empty, so even the generating command found no sources and did not ask the
  // backend.
  EXPECT_TRUE(backend_.requests("/api/cloud/ask").empty());
}

TEST_F(BriefingTest, AnEmptyDatabase) {
  // The whole reply is compared as text, which also fixes the order of the keys and that empty
  // lists are written out and not left off.
  EXPECT_EQ(app_.call("get_recent_briefing", "{}"),
            R"(ok:{"days":5,"generatedAt":"2025-03-31T10:00:00+00:00",)"
            R"("fingerprint":"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855","synthesis":"local",)"
            R"("headline":"No recent captures","overview":"Capture a note, meeting, task or workout to start a recent )"
            R"(briefing.","overviewNoteIds":[],"topics":[],"attention":[],"sources":[],"focusTasks":[],)"
            R"("counts":{"captures":0,"meetings":0,"workouts":0,"taskNotes":0}})");
}

TEST_F(BriefingTest, OneCaptureOrOneFocusTaskSpeakInTheSingular) {
  // Due on the day the app's clock shows, so the task counts as due today.
  sql(task(1, "2025-03-31"));
  // With tasks but no captures the briefing speaks of the tasks alone.
  auto tasks_only = briefing();
  EXPECT_EQ(tasks_only["headline"], "Time-sensitive work");
  EXPECT_EQ(tasks_only["overview"], "1 task due today or newly overdue. No recent capture was found in this window.");
  EXPECT_EQ(tasks_only["focusTasks"].dump(),
            R"([{"id":1,"title":"task 1","dueDate":"2025-03-31","priority":"high","status":"due_today"}])");

  // The summary is NULL, so the source shows the transcription instead, with its angle brackets
  // replaced by ‹ and ›.
  sql(note(1, "Plan", "NULL", "We planned the <launch>.", "2025-03-30T08:00:00+00:00", "meeting"));
  auto one = briefing();
  // As soon as there is a capture the headline speaks of the window, although the task is still
  // due.
  EXPECT_EQ(one["headline"], "Your last 5 days");
  EXPECT_EQ(one["overview"],
            "1 meaningful capture in this window. Review the evidence below, or ask ORLIX to connect related threads.");
  // A meeting is counted twice: as a capture and under its own type.
  EXPECT_EQ(one["counts"].dump(), R"({"captures":1,"meetings":1,"workouts":0,"taskNotes":0})");
  EXPECT_EQ(one["sources"].dump(),
            R"([{"id":1,"title":"Plan","summary":"We planned the ‹launch›.","noteType":"meeting",)"
            R"("createdAt":"2025-03-30T08:00:00+00:00"}])");
  EXPECT_EQ(one["overviewNoteIds"].dump(), "[1]");
}

TEST_F(BriefingTest, SourcesTopicsAndAttention) {
  const std::string long_summary(400, 'x');
  // Each note covers one case: 1 has a summary that is too long, 2 the title of note 1 in capitals
  // and a blank summary, 3 a risk that note 2 also names, 4 nothing but spaces, and 5 a date
  // before the window.
  sql(note(1, "Weekly sync", "'" + long_summary + "'", "t", "2025-03-29T08:00:00+00:00") +
      note(2, "WEEKLY SYNC", "'   '", "Fallback text", "2025-03-30T08:00:00+00:00", "voice",
           R"('{"decisions":["Go","Ship the beta"],"debrief":{"risks":["Budget overrun"]},)"
           R"("actionItems":[{"task":"Call Ada"}]}')") +
      note(3, "Risky", "'Blank'", "", "2025-03-30T09:00:00+00:00", "voice",
           R"('{"debrief":{"risks":["budget OVERRUN"]},"taskProposals":[{"text":"Book a room"}]}')") +
      note(4, "Empty", "'  '", "   ", "2025-03-30T09:30:00+00:00") +
      note(5, "Old", "'old'", "old", "2025-03-20T09:30:00+00:00"));
  auto b = briefing();
  // Notes 1 to 4 lie in the window.
  EXPECT_EQ(b["counts"]["captures"], 4) << "a note whose summary is spaces still counts";
  // Note 4 has neither a summary nor a text to show, so it is counted but is not a source.
  ASSERT_EQ(b["sources"].size(), 3u);
  // Sources are listed newest first, here 3, 2, 1.
  EXPECT_EQ(b["sources"][0]["id"], 3);
  // The 400 characters become 359 and an ellipsis, 360 in all.
  EXPECT_EQ(b["sources"][2]["summary"].get<std::string>(), std::string(359, 'x') + "…");
  // Titles are compared without regard to case, so notes 1 and 2 make one topic. The newer note
  // gives the title, the summary and the only id.
  EXPECT_EQ(b["topics"].dump(),
            R"([{"title":"Risky","summary":"Blank","noteIds":[3]},)"
            R"({"title":"WEEKLY SYNC","summary":"Fallback text","noteIds":[2]}])");
  // Points come from the notes' metadata, those of the newer note first. The risk of note 2
  // differs from that of note 3 only in case and is not repeated; the decision "Go" is not listed
  // either.
  EXPECT_EQ(b["attention"].dump(),
            R"([{"kind":"follow_up","text":"Book a room","noteIds":[3]},)"
            R"({"kind":"risk","text":"budget OVERRUN","noteIds":[3]},)"
            R"({"kind":"decision","text":"Ship the beta","noteIds":[2]},)"
            R"({"kind":"commitment","text":"Call Ada","noteIds":[2]}])");
}

TEST_F(BriefingTest, TheTwentyFifthNoteIsNeverASource) {
  std::string script;
  // A later minute for each higher id, so note 25 is the newest and note 1 the oldest.
  for (int i = 1; i <= 25; ++i) {
    char created[40];
    std::snprintf(created, sizeof created, "2025-03-30T08:%02d:00+00:00", i);
    script += note(i, "Note " + std::to_string(i), "'summary'", "t", created);
  }
  sql(script);
  auto b = briefing();
  // The limit applies to the sources; the count still covers every capture.
  EXPECT_EQ(b["counts"]["captures"], 25);
  ASSERT_EQ(b["sources"].size(), 24u);
  // Position 0 holds note 25, so position 23 holds note 2.
  EXPECT_EQ(b["sources"][23]["id"], 2) << "note 1, the oldest, is left out";
}

TEST_F(BriefingTest, FocusTasks) {
  // Task 1 is due today and task 2 was due yesterday. Task 3, thirty days late and without an
  // update, and task 4, due tomorrow, are left out.
  sql(task(1, "2025-03-31") + task(2, "2025-03-30", "'2025-03-30T00:00:00+00:00'") + task(3, "2025-03-01") +
      task(4, "2025-04-01"));
  auto b = briefing();
  EXPECT_EQ(b["focusTasks"].dump(),
            R"([{"id":1,"title":"task 1","dueDate":"2025-03-31","priority":"high","status":"due_today"},)"
            R"({"id":2,"title":"task 2","dueDate":"2025-03-30","priority":"high","status":"recent_overdue"}])");
}

TEST(BriefingMerge, OnlySourcesMayBeCited) {
  // The merge is called directly on hand-made evidence, so no app or backend is needed here.
  ask::RecentBriefingEvidence evidence;
  evidence.days = 5;
  evidence.counts.captures = 2;
  evidence.sources = {{1, "a", std::nullopt, "voice", "x"}, {2, "b", std::nullopt, "voice", "x"}};
  evidence.topics = {{"local", "topic", {1}}};
  // Every list holds one entry that must go or be tidied: a topic citing the unknown note 9, a
  // topic citing note 2 twice, and a kind written with a capital.
  cloud::CloudRecentBriefing cloud{
      .headline = "",
      .overview = "Overview",
      .overview_note_ids = {1},
      .topics = {{"Bad", "cites 9", {1, 9}}, {"Good", "twice", {2, 2}}},
      .attention = {{"Risk", "capital kind", {1}}, {"risk", "kept", {1}}},
  };
  auto merged = ask::merge_generated_briefing(evidence, cloud, "now");
  EXPECT_EQ(merged.synthesis, "ai");
  EXPECT_EQ(merged.headline, "Your last 5 days") << "an empty cloud headline keeps the local three";
  // One unknown id removes the whole topic, even though it also cites the valid note 1.
  ASSERT_EQ(merged.topics.size(), 1u);
  EXPECT_EQ(merged.topics[0].title, "Good");
  // A note cited twice is listed once.
  EXPECT_EQ(merged.topics[0].note_ids, std::vector<std::int64_t>{2});
  // Kinds are matched exactly, so "Risk" is dropped while "risk" stays.
  ASSERT_EQ(merged.attention.size(), 1u);
  EXPECT_EQ(merged.attention[0].text, "kept");

  std::vector<records::BriefingSource> eight;
  for (std::int64_t id = 1; id <= 8; ++id) eight.push_back({id, "t", std::nullopt, "voice", "x"});
  const std::vector<std::int64_t> cited{8, 7, 6, 5, 4, 3, 2, 1};
  // At most six ids are kept, the first six in the order cited and not in the order of the
  // sources.
  EXPECT_EQ(ask::validated_note_ids(eight, cited), (std::vector<std::int64_t>{8, 7, 6, 5, 4, 3}));
  // Citing nothing gives no value at all, not an empty list.
  EXPECT_EQ(ask::validated_note_ids(eight, {}), std::nullopt);
}

// A reply that mixes usable and unusable parts for a database with note 1 alone: a repeated id, a
// topic citing note 77, and a capitalised kind. Tests can tell from the result what the merge
// filtered.
constexpr const char* kCloudBriefing =
    R"({"answer":"ok","profile":"fast","fallback_used":false,"prompt_version":"v1","briefing":{"headline":"Busy days","overview":"You planned the launch.",)"
    R"("overview_note_ids":[1,1],"topics":[{"title":"Launch","summary":"Planned","note_ids":[1]},)"
    R"({"title":"Ghost","summary":"Not a source","note_ids":[77]}],)"
    R"("attention":[{"kind":"Risk","text":"Capitalised kind","note_ids":[1]},)"
    R"({"kind":"decision","text":"Launch on Monday","note_ids":[1]}]}})";

TEST_F(BriefingTest, GeneratedBriefingNeedsASignInOnlyWithSources) {
  sql(task(1, "2025-03-31"));
  // A task is not a source, so there is nothing to send and the local briefing is returned without
  // a sign-in.
  EXPECT_EQ(briefing("generate_recent_briefing")["synthesis"], "local");
  // This note is the first source, and from here on the same command refuses while signed out.
  sql(note(1, "Plan", "'Launch plan'", "t", "2025-03-30T08:00:00+00:00"));
  EXPECT_EQ(app_.call("generate_recent_briefing", "{}"),
            "err:Sign in to generate a sourced AI briefing. The local preview stays available.");
  EXPECT_TRUE(backend_.requests("/api/cloud/ask").empty());
}

// Either privacy switch keeps the evidence on the machine: the briefing is synthesised locally.
TEST_F(BriefingTest, WithCloudProcessingOffTheGeneratedBriefingIsLocal) {
  sql(note(1, "Plan", "'Launch plan'", "t", "2025-03-30T08:00:00+00:00"));
  sign_in();
  for (const app::PrivacySettingsChange change : {app::PrivacySettingsChange{.offline_only = true},
                                                  app::PrivacySettingsChange{.confirm_api_calls = true}}) {
    // Both switches are put back to off before each round, so the second round does not pass
    // because of the switch set in the first.
    ASSERT_TRUE(app::change_privacy_settings(*app_.handle.state, {.confirm_api_calls = false, .offline_only = false}));
    ASSERT_TRUE(app::change_privacy_settings(*app_.handle.state, change));
    const auto generated = briefing("generate_recent_briefing");
    EXPECT_EQ(generated["synthesis"], "local");
    EXPECT_EQ(generated["overviewNoteIds"].dump(), "[1]");
  }
  // Asked without a path, so it covers every request the backend received.
  EXPECT_TRUE(backend_.requests().empty()) << "no request at all, not even for a token";
}

TEST_F(BriefingTest, GeneratedBriefingMergesTheCloudSynthesis) {
  sql(note(1, "Plan", "'Launch plan'", "t", "2025-03-30T08:00:00+00:00"));
  sign_in();
  const net::testing::TestHttpReply reply{.headers = {{"Content-Type", "application/json"}}, .body = kCloudBriefing};
  // Two replies, one for each of the two calls below.
  backend_.script("POST", "/api/cloud/ask", {reply, reply});
  // The half second must show up as .500 in the reply; a time in whole seconds is written without
  // a fraction, as for the empty database.
  app_.clock.set(*time::parse_rfc3339("2025-03-31T10:00:00.5Z"));
  auto first = briefing("generate_recent_briefing");
  EXPECT_EQ(first["synthesis"], "ai");
  EXPECT_EQ(first["generatedAt"], "2025-03-31T10:00:00.500+00:00");
  EXPECT_EQ(first["headline"], "Busy days");
  // The cloud cited note 1 twice.
  EXPECT_EQ(first["overviewNoteIds"].dump(), "[1]");
  // The topic citing note 77 is gone, since that note is not a source.
  EXPECT_EQ(first["topics"].dump(), R"([{"title":"Launch","summary":"Planned","noteIds":[1]}])");
  EXPECT_EQ(first["attention"].dump(), R"([{"kind":"decision","text":"Launch on Monday","noteIds":[1]}])");
  (void)briefing("generate_recent_briefing");

  const auto asks = backend_.requests("/api/cloud/ask");
  ASSERT_EQ(asks.size(), 2u);
  const auto body = nlohmann::json::parse(asks[0].body);
  EXPECT_EQ(body["question"], "Create my briefing for the last 5 days.");
  EXPECT_EQ(body["profile"], "fast");
  EXPECT_EQ(body["response_format"], "recent_briefing");
  EXPECT_EQ(body["briefing_days"], 5);
  // Each note's part of the context begins with a line giving its id, day and type, which is how
  // the backend can cite notes by id.
  EXPECT_TRUE(body["notes_context"].get<std::string>().starts_with("[note_id=1] [date=2025-03-30] [type=voice]\n"));
  const std::string key(net::find_header(asks[0].headers, "X-Idempotency-Key").value_or(""));
  EXPECT_TRUE(key.starts_with("briefing-")) << key;
  // Nothing was written between the two calls, so the second request must carry the key of the
  // first and can be recognised as a repeat.
  EXPECT_EQ(key, net::find_header(asks[1].headers, "X-Idempotency-Key").value_or(""))
      << "unchanged evidence, same key";
  // The key depends on the owner, the window length and the fingerprint of the evidence; another
  // value in any of them is another request.
  EXPECT_EQ(key, ask::briefing_idempotency_key(app_.handle.state->auth_store()->local_owner_key(), 5,
                                                     first["fingerprint"].get<std::string>()));
}

TEST_F(BriefingTest, ANoteAddedWhileTheBackendWorksDiscardsTheSynthesis) {
  sql(note(1, "Plan", "'Launch plan'", "t", "2025-03-30T08:00:00+00:00"));
  sign_in();
  backend_.script("POST", "/api/cloud/ask",
                  {{.headers = {{"Content-Type", "application/json"}}, .body = kCloudBriefing}});
  // The hook runs while the request is being handled, after the evidence was collected. Its note
  // is one hour old and so lies in the window.
  backend_.on_request("POST", "/api/cloud/ask",
                      [this] { sql(note(2, "New", "'Fresh capture'", "t", "2025-03-31T09:00:00+00:00")); });
  // The reply itself is usable, but it describes evidence that no longer matches the database, so
  // the command refuses it.
  EXPECT_EQ(app_.call("generate_recent_briefing", "{}"),
            "err:Recent captures changed while the briefing was generated. Refresh and try again.");
}

TEST_F(BriefingTest, CloudFailuresAreReported) {
  sql(note(1, "Plan", "'Launch plan'", "t", "2025-03-30T08:00:00+00:00"));
  sign_in();
  // The request succeeds and the body is valid JSON, but it has no briefing object, which counts
  // as a failure of the service.
  backend_.script("POST", "/api/cloud/ask",
                  {{.headers = {{"Content-Type", "application/json"}}, .body = R"({"answer":"no briefing","profile":"fast","fallback_used":false,"prompt_version":"v1"})"}});
  EXPECT_EQ(app_.call("generate_recent_briefing", "{}"),
            "err:Recent briefing unavailable: Server error: Cloud briefing response was missing structured data");
}

// A caller tells the dashboard's refusals apart by their kinds; each keeps the text the window shows.
TEST_F(BriefingTest, EachRefusalIsAKindTheCallerCanActOn) {
  using Kind = ask::AskFailureKind;
  // A success becomes an empty kind and an empty text, so an unexpected success shows up as a
  // mismatch.
  const auto refusal = [](const auto& r) {
    if (r) return std::pair(std::optional<Kind>(), std::string());
    return std::pair(std::optional(r.error().kind()), r.error().text());
  };
  const app::AppState& state = *app_.handle.state;
  // Calls the function beneath the command, because a command's reply carries only the text and
  // not the kind.
  const auto generate = [&] { return refusal(ask::synthesise_recent_briefing(state, 5, {})); };
  sql(note(1, "Plan", "'Launch plan'", "t", "2025-03-30T08:00:00+00:00"));
  // The signed-out case has to come first, as the session begun below lasts for the rest of the
  // test.
  EXPECT_EQ(generate(), std::pair(std::optional(Kind::SignedOut),
                                  std::string("Sign in to generate a sourced AI briefing. The local preview stays "
                                              "available.")));

  sign_in();
  backend_.script("POST", "/api/cloud/ask",
                  {{.headers = {{"Content-Type", "application/json"}},
                    .body = R"({"answer":"no briefing","profile":"fast","fallback_used":false,)"
                            R"("prompt_version":"v1"})"}});
  EXPECT_EQ(generate(), std::pair(std::optional(Kind::Service),
                                  std::string("Recent briefing unavailable: Server error: Cloud briefing response was "
                                              "missing structured data")));

  backend_.script("POST", "/api/cloud/ask",
                  {{.headers = {{"Content-Type", "application/json"}}, .body = kCloudBriefing}});
  // The same note as in the test above, added during the third call, so this case must follow
  // those that need unchanged evidence.
  backend_.on_request("POST", "/api/cloud/ask",
                      [this] { sql(note(2, "New", "'Fresh capture'", "t", "2025-03-31T09:00:00+00:00")); });
  EXPECT_EQ(generate(), std::pair(std::optional(Kind::CapturesChanged),
                                  std::string("Recent captures changed while the briefing was generated. Refresh and "
                                              "try again.")));

  const ask::AccountContext account = ask::account_of(state);
  // The largest 64-bit number of days cannot be added to a date; the call rejects it as bad input.
  EXPECT_EQ(refusal(ask::upcoming_deadlines_json(*state.db(), state.clock(), account,
                                                 std::numeric_limits<std::int64_t>::max())),
            std::pair(std::optional(Kind::InvalidInput), std::string("Deadline window is too large.")));
  // This leaves the database damaged, so it comes last. The digest needs the table and fails in
  // the store.
  sql("DROP TABLE user_streaks");
  const auto [store, store_text] = refusal(ask::daily_digest_json(*state.db(), state.clock(), account));
  EXPECT_EQ(store, Kind::Store);
  // The rest of the text comes from the database, so just the beginning is compared.
  EXPECT_TRUE(store_text.starts_with("Database error: ")) << store_text;
}

}  // namespace
}  // namespace orlix::testing
