// Storing an extraction record on a note (the workout kept, the metadata, the format pass, the tags) and the
// detached cloud-fallback task that runs the cascade and stores its record, on the application's migrated
// database against the shared fake backend.
#include "enrichment/core_extraction_persistence.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/testing/fake_account_session.h"
#include "enrichment/cloud_fallback_extraction.h"
#include "enrichment/heuristic_extraction.h"
#include "support/fitness_app_test.h"
#include "orlix/core/testing/log_capture.h"
#include "orlix/net/curl_http_client.h"
#include "support/fake_backend.h"
#include "support/recording_steady_clock.h"

namespace orlix::enrichment {
namespace {

using namespace std::chrono_literals;
using net::testing::TestHttpReply;

// The seeded notes, the processing scope and the fallback job all use this key, so no test here
// fails on the owner by accident.
constexpr const char* kPersistenceOwner = "local:default";
// Its exercise differs from the "Squat" of the new records, which tells a kept workout from a
// replaced one. The text is pasted between single quotes in SQL, so it must not contain one.
constexpr std::string_view kManualWorkout =
    R"({"workoutSource":"manual","workout":{"exercises":[{"name":"Deadlift","sets":1}],"blocks":[]}})";
// It names no minutes, so the block derived from it is labelled "Circuit" and not "AMRAP".
constexpr std::string_view kAmrapTranscript = "AMRAP 3 rounds of 10 push-ups and 15 squats";

TestHttpReply json_reply(std::string body) {
  return {.status = 200, .headers = {{"Content-Type", "application/json"}}, .body = std::move(body)};
}

// The fields come back in the note's metadata: "formatted" as formattedText and "detected_mode" as
// template.
TestHttpReply format_reply() {
  return json_reply(R"({"formatted":"Formatted text","detected_mode":"notes","confidence":0.8})");
}

// With with_block false the exercises stand alone, which leaves room for a block to be derived
// from the transcript.
ai::WorkoutData squats(bool with_block) {
  ai::WorkoutData w{.exercises = {{.name = "Squat", .sets = 3, .reps = 5}}, .workout_date = "2024-05-01"};
  if (with_block) {
    w.blocks.push_back(ai::WorkoutBlock{.label = "Circuit", .rounds = 3, .items = {{.exercise = "Squat", .reps = 5}}});
  }
  return w;
}

// Runs persist_core_extraction against a real database and a real HTTP client that talks to a
// local fake backend. Tests script the backend's replies, store a record through persist, and then
// read the row, its metadata, its tags and the requests that arrived.
class CoreExtractionPersistenceTest : public orlix::testing::FitnessAppTest {
 protected:
  // The notes start as "processing", so a later "completed" or "failed" was written by the code
  // under test. Note 2 already holds a manual workout and note 3 is a meeting; both limit what an
  // extraction may change.
  void SetUp() override {
    exec(R"sql(
      INSERT INTO recordings (id, file_path, duration_ms, file_size_bytes) VALUES (1, '/a.wav', 1000, 32000);
      INSERT INTO transcriptions (id, recording_id, text, provider, confidence, owner_key)
        VALUES (1, 1, 'transcript', 'local', 1, 'local:default');
      INSERT INTO notes (id, transcription_id, title, summary, owner_key, note_type, metadata, content_revision,
                         processing_status) VALUES
        (1, 1, 'Transcript title', 'raw', 'local:default', 'voice', NULL, 3, 'processing'),
        (2, 1, 'Manual', 'raw', 'local:default', 'voice', ')sql" + std::string(kManualWorkout) + R"sql(', 3, 'processing'),
        (3, 1, 'Standup', 'raw', 'local:default', 'meeting', NULL, 3, 'processing');
    )sql");
  }

  // Nothing when stored (or dropped as stale); else the failure's text.
  std::optional<std::string> persist(std::int64_t note_id, const records::CoreExtraction& record, bool with_cloud,
                                     std::string transcript = "Call the bank tomorrow") {
    // A stale result that is dropped also counts as success here, so a test that cares about the
    // difference has to read the row as well.
    auto stored = persist_result(note_id, record, with_cloud, std::move(transcript));
    if (stored) return std::nullopt;
    return stored.error().text();
  }
  enrichment::EnrichmentResult<void> persist_result(std::int64_t note_id, const records::CoreExtraction& record,
                                                    bool with_cloud, std::string transcript = "Call the bank tomorrow") {
    // The cloud context is what permits the format pass, and it also carries the transcript.
    // Without it the transcript argument is not passed on at all, whatever the caller gave.
    std::optional<enrichment::CloudExtractionContext> cloud;
    if (with_cloud) cloud.emplace(enrichment::CloudExtractionContext{client, "access-1", std::move(transcript)});
    return enrichment::persist_core_extraction({.db = conn(),
                                    .owner_key = kPersistenceOwner,
                                    .user_id = 1,
                                    .note_id = note_id,
                                    .extraction = record,
                                    .scope = scope,
                                    .cloud = std::move(cloud),
                                    .events = {.events = &app.events},
                                    .start_embedding = [this](const std::string&, std::int64_t id) {
                                      // Only the id is recorded; no model runs in these tests.
                                      embedded.push_back(id);
                                    }});
  }
  // The path goes behind "$." and may hold indexes, as in "actionItems[1].text". A missing key and
  // missing metadata both read as "NULL", and SQLite returns JSON booleans as 1 and 0.
  std::string meta(std::int64_t note_id, std::string_view path) {
    return text("SELECT COALESCE(json_extract(metadata, '$." + std::string(path) + "'), 'NULL') FROM notes WHERE id = " +
                std::to_string(note_id));
  }
  // The inner query sorts by name so the joined list can be compared as text; a note without tags
  // gives an empty string.
  std::string tags_of(std::int64_t note_id) {
    return text("SELECT COALESCE(group_concat(t.name, ','), '') FROM (SELECT tags.name FROM note_tags JOIN tags ON "
                "tags.id = note_tags.tag_id WHERE note_tags.note_id = " + std::to_string(note_id) +
                " ORDER BY tags.name) t");
  }
  std::size_t event_count(std::string_view name) {
    std::size_t n = 0;
    for (const auto& e : app.events.events()) n += e.name == name;
    return n;
  }
  // The record is a task with one action item unless a test asks otherwise. The prompt version
  // follows the source, so a rule record does not carry a cloud version.
  records::CoreExtraction record(records::CoreExtractionSource source, ai::NoteContentType type = ai::NoteContentType::Task) {
    return records::CoreExtraction{.title = "New title",
                          .summary = "New summary",
                          .content_type = type,
                          .action_items = {{.text = "call the bank", .due_date = "2024-05-02",
                                            .priority = ai::ActionItemPriority::High}},
                          .prompt_version = source == records::CoreExtractionSource::Heuristic ? "heuristic-v1" : "cloud-v7",
                          .source = source};
  }

  orlix::testing::FakeBackend backend;
  orlix::testing::RecordingSteadyClock waits;  // the format pass's retries wait on it, in no real time
  // Members are built in the order they are declared: the client takes the backend's address and a
  // pointer to the waits, so both must stand above it. The same holds for the account and the
  // scope below.
  cloud::CloudClient client{backend.base_url(), 15s, std::make_shared<net::CurlHttpClient>(), &waits};
  std::shared_ptr<app::testing::FakeAccountSession> account = std::make_shared<app::testing::FakeAccountSession>();
  // The scope holds the same account object as the fixture, so a switch_to in a test is seen by
  // work that is already running.
  enrichment::ProcessingScope scope{.owner_key = kPersistenceOwner,
                        .session = account,
                        .privacy_generation = std::make_shared<std::atomic<std::uint64_t>>(0),
                        .privacy_lock = std::make_shared<app::RwLock<std::monostate>>()};
  // Ids of the notes for which an embedding was requested, in order.
  std::vector<std::int64_t> embedded;
};

TEST_F(CoreExtractionPersistenceTest, TheRuleRecordIsStoredWithoutANetworkCall) {
  const auto heuristic = enrichment::heuristic_core_extraction(
      "Shopping list: milk, eggs, bread. todo: call the plumber by friday. I will send the report.", app.clock);
  ASSERT_EQ(persist(1, heuristic, false), std::nullopt);
  // With no cloud context, neither the format pass nor a token request may reach the backend.
  EXPECT_TRUE(backend.requests().empty());
  EXPECT_EQ(text("SELECT title || '|' || note_type FROM notes WHERE id = 1"),
            "Tasks - Shopping list: milk, eggs, bread|task");
  EXPECT_EQ(meta(1, "analysisProvider"), "heuristic");
  EXPECT_EQ(meta(1, "pipelineVersion"), "heuristic-v1");
  EXPECT_EQ(meta(1, "formatProvider"), "NULL");
  EXPECT_EQ(meta(1, "actionItems[1].text"), "send the report");
  EXPECT_EQ(meta(1, "taskProposals[0].text"), "call the plumber by friday");
  EXPECT_EQ(meta(1, "taskProposals[0].dueDate"), "2025-04-04");  // the Friday after the test clock's Monday
  EXPECT_EQ(tags_of(1), "action-items,shopping,tasks");
  EXPECT_EQ(embedded, std::vector<std::int64_t>{1});  // no vector stored: the note's embedding is computed
}

TEST_F(CoreExtractionPersistenceTest, TheWorkoutKeptAndItsSource) {
  // The last four strings are read through meta, so for the review "NULL" means the key is absent,
  // "0" a stored false and "1" a stored true.
  struct Case {
    const char* name;
    std::int64_t note_id;
    records::CoreExtractionSource source;
    std::optional<ai::WorkoutData> workout;
    bool with_cloud;
    std::string transcript;
    std::string source_label, review, first_exercise, first_block;
  };
  // The fourth and fifth cases share a transcript. With the cloud context a block is read from it,
  // which turns the source to "fallback" and asks for a review; without the context there is no
  // text to read, so no block appears and the label stays "ai".
  const Case cases[] = {
      {"manual workout kept", 2, records::CoreExtractionSource::Cloud, squats(true), true, "x", "manual", "0", "Deadlift",
       "NULL"},
      {"rules", 1, records::CoreExtractionSource::Heuristic, squats(false), false, "x", "fallback", "NULL", "Squat", "NULL"},
      {"cloud with blocks", 1, records::CoreExtractionSource::Cloud, squats(true), true, "x", "ai", "NULL", "Squat", "Circuit"},
      {"cloud, blocks read from the transcript", 1, records::CoreExtractionSource::Cloud, squats(false), true,
       std::string(kAmrapTranscript), "fallback", "1", "Squat", "Circuit"},
      {"local without blocks nor a transcript", 1, records::CoreExtractionSource::Local, squats(false), false,
       std::string(kAmrapTranscript), "ai", "NULL", "Squat", "NULL"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Four cases reuse note 1, so its metadata is cleared first; a workout left by the case before
    // could otherwise affect the next one. Note 2 gets its manual workout back, and the revision
    // and type are reset too.
    exec("UPDATE notes SET content_revision = 3, note_type = 'voice', metadata = " +
         std::string(c.note_id == 2 ? "'" + std::string(kManualWorkout) + "'" : "NULL") +
         " WHERE id = " + std::to_string(c.note_id));
    auto r = record(c.source);
    r.workout_data = c.workout;
    ASSERT_EQ(persist(c.note_id, r, c.with_cloud, c.transcript), std::nullopt);
    EXPECT_EQ(meta(c.note_id, "workoutSource"), c.source_label);
    EXPECT_EQ(meta(c.note_id, "workoutReview"), c.review);
    EXPECT_EQ(meta(c.note_id, "workout.exercises[0].name"), c.first_exercise);
    EXPECT_EQ(meta(c.note_id, "workout.blocks[0].label"), c.first_block);
    // The record's content type is Task in all the cases; the workout data is what makes the note
    // a workout.
    EXPECT_EQ(text("SELECT note_type FROM notes WHERE id = " + std::to_string(c.note_id)), "workout");
    EXPECT_EQ(meta(c.note_id, "workout.exercises[1].name"), "NULL") << "no exercise stored twice";
  }
  EXPECT_TRUE(backend.requests("/api/cloud/format").empty()) << "workout notes get no format pass";
  // A lower bound, because the test is about the event being sent and not about how many a store
  // sends.
  EXPECT_GE(event_count("workouts-updated"), 1u);
}

TEST_F(CoreExtractionPersistenceTest, FormatPassOnlyForNotesThatAreNeitherMeetingsNorWorkouts) {
  // One reply is scripted, for the one format call expected in this test.
  backend.script("POST", "/api/cloud/format", {format_reply()});
  ASSERT_EQ(persist(1, record(records::CoreExtractionSource::Cloud), true), std::nullopt);
  EXPECT_EQ(meta(1, "formatProvider"), "cloud_proxy");
  EXPECT_EQ(meta(1, "formatModel"), "cloud-proxy");
  EXPECT_EQ(meta(1, "template"), "notes");
  EXPECT_EQ(meta(1, "formattedText"), "Formatted text");
  EXPECT_EQ(meta(1, "analysisProvider"), "cloud");
  ASSERT_EQ(backend.requests("/api/cloud/format").size(), 1u);
  // The backend receives the transcript from the cloud context, not the summary of the record.
  EXPECT_EQ(nlohmann::json::parse(backend.requests("/api/cloud/format")[0].body)["text"], "Call the bank tomorrow");

  ASSERT_EQ(persist(3, record(records::CoreExtractionSource::Cloud), true), std::nullopt);  // stored as a meeting
  // Note 1 is not stored as a meeting this time, but the record calls it one. Either the stored
  // type or the record's type is enough to leave out the pass, so the request count stays at 1.
  ASSERT_EQ(persist(1, record(records::CoreExtractionSource::Cloud, ai::NoteContentType::Meeting), true), std::nullopt);
  EXPECT_EQ(backend.requests("/api/cloud/format").size(), 1u);
}

TEST_F(CoreExtractionPersistenceTest, AnAccountSwitchDuringTheFormatPassStillWritesTheNote) {
  log::testing::LogCapture logs("orlix_desktop::commands::extraction");
  // The hook runs while the token request is being held, so the account changes after the pass has
  // begun and before the format request could go out.
  backend.hold_next("POST", "/api/cloud/token", [this] { account->switch_to("acct-b"); });
  // A failed format pass is not a failed store: the call succeeds and the note takes the new
  // title, only without the format fields.
  ASSERT_EQ(persist(1, record(records::CoreExtractionSource::Cloud), true), std::nullopt);
  EXPECT_TRUE(backend.requests("/api/cloud/format").empty());
  // Compares the complete list, so any further message on this log target would fail the test as
  // well.
  EXPECT_EQ(logs.messages(), std::vector<std::string>{"Cloud format pass failed; keeping raw note_id=1 "
                                                      "error=Account changed while the request was in flight"});
  EXPECT_EQ(text("SELECT title FROM notes WHERE id = 1"), "New title");
  EXPECT_EQ(meta(1, "formatProvider"), "NULL");
}

TEST_F(CoreExtractionPersistenceTest, TagsFromHalfConfidenceUpAreAddedAndNoneRemoved) {
  // A tag that no extraction produced, attached beforehand, to show that storing adds to the tags
  // and does not replace them.
  exec("INSERT INTO tags (id, name, color, created_at) VALUES (50, 'mine', '#000000', '2024-01-01T00:00:00+00:00');"
       "INSERT INTO note_tags (note_id, tag_id) VALUES (1, 50);");
  auto r = record(records::CoreExtractionSource::Heuristic);
  // The two values sit on either side of the limit: 0.49 is left out and 0.5 is taken, so the
  // limit itself counts. 0.5 is exact in a float, so rounding plays no part.
  r.tags = {{.name = "doubtful", .confidence = 0.49F}, {.name = "kept", .confidence = 0.5F}};
  ASSERT_EQ(persist(1, r, false), std::nullopt);
  EXPECT_EQ(tags_of(1), "kept,mine");
}

TEST_F(CoreExtractionPersistenceTest, AMissingOrChangedNoteIsNotWritten) {
  // Goes through persist_result because the kind of the failure matters here, not only its text.
  const auto missing = persist_result(99, record(records::CoreExtractionSource::Heuristic), false);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), enrichment::EnrichmentFailureKind::NotFound);
  EXPECT_EQ(missing.error().text(), "Note not found");
  auto r = record(records::CoreExtractionSource::Heuristic);
  // At 0.9 this tag would be stored, so its absence at the end comes from the dropped result and
  // not from low confidence.
  r.tags = {{.name = "late", .confidence = 0.9F}};
  backend.script("POST", "/api/cloud/format", {format_reply()});
  // The note is edited while the format pass runs: the result is dropped without tags.
  backend.hold_next("POST", "/api/cloud/format", [this] {
    // The hook takes a connection of its own, because the store that waits for this reply is
    // already working with conn(). Raising the revision from 3 to 4 is what makes the result
    // stale.
    auto lease = app.handle.state->db()->acquire();
    ASSERT_TRUE(lease);
    ASSERT_TRUE((**lease).execute_script("UPDATE notes SET content_revision = 4 WHERE id = 1"));
  });
  // Dropping a stale result is reported as success; the unchanged title below shows that nothing
  // was written.
  EXPECT_EQ(persist(1, r, true), std::nullopt);
  EXPECT_EQ(text("SELECT title FROM notes WHERE id = 1"), "Transcript title");
  EXPECT_EQ(tags_of(1), "");
}

// --- the cloud-fallback task ---

class CloudFallbackTest : public CoreExtractionPersistenceTest {
 protected:
  // Builds a job that is allowed to run: the cancel counter stands at the value noted at capture,
  // 0, and no stop token is set. A test then raises the counter, moves the account or sets the
  // stop token to end it at a chosen point.
  enrichment::CloudFallbackJob job(std::int64_t note_id, std::string transcript = "Call the bank tomorrow") {
    const auto& state = app.handle.state;
    return enrichment::CloudFallbackJob{.transcript = std::move(transcript),
                            .cloud = client,
                            .access_token = "access-1",
                            .scope = scope,
                            .cancel_generation = cancel,
                            .cancel_generation_at_capture = 0,
                            .owner_key = kPersistenceOwner,
                            .user_id = 1,
                            .note_id = note_id,
                            .db = state->db(),
                            .fence = app::CaptureDeliveryFence(state->capture().current_capture_owner_context(), state,
                                                          app.events),
                            .capture_date = time::Date{std::chrono::year{2025}, std::chrono::month{3},
                                                       std::chrono::day{31}},
                            .clock = &app.clock,
                            .reset_note_to_idle = [this](std::int64_t id) { resets.push_back(id); }};
  }
  std::string row(std::int64_t id) {
    return text("SELECT title || '|' || processing_status FROM notes WHERE id = " + std::to_string(id));
  }
  // Holds for each way the task can finish except a quit during the extraction: the note is reset
  // exactly once, and the completion event, with the note id as payload, is the last one sent. A
  // listener may therefore read the note when it arrives.
  void expect_finished(std::int64_t note_id) {
    EXPECT_EQ(resets, std::vector<std::int64_t>{note_id});
    const auto events = app.events.events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().name, "note-ai-complete");
    EXPECT_EQ(events.back().payload, json::Value(note_id));
  }

  // Shared with the job, so a backend hook can raise it while the task waits for a reply.
  std::shared_ptr<std::atomic<std::uint64_t>> cancel = std::make_shared<std::atomic<std::uint64_t>>(0);
  // One entry per call of reset_note_to_idle, which shows a missing reset as well as a second one.
  std::vector<std::int64_t> resets;
  log::testing::LogCapture logs{"orlix_desktop::commands::extraction"};
};

TEST_F(CloudFallbackTest, TheBackendRecordIsStoredAndTheNoteCompleted) {
  backend.script("POST", "/api/cloud/extract",
                 {json_reply(R"({"title":"Bank","summary":"Call it","content_type":"task","prompt_version":"cloud-v7",)"
                             R"("tags":[{"name":"finance","confidence":0.9,"category":"topic"}]})")});
  backend.script("POST", "/api/cloud/format", {format_reply()});
  // The task is called directly and has finished its work on return, so the checks need no
  // waiting.
  enrichment::run_cloud_fallback_extraction(job(1));
  EXPECT_EQ(row(1), "Bank|completed");
  EXPECT_EQ(meta(1, "analysisProvider"), "cloud");
  EXPECT_EQ(meta(1, "formatProvider"), "cloud_proxy");
  EXPECT_EQ(tags_of(1), "finance");
  EXPECT_EQ(logs.count("Note path cloud-fallback extraction produced payload note_id=1 source=cloud tags=1 "
                       "action_items=0"),
            1u);
  expect_finished(1);
}

TEST_F(CloudFallbackTest, AnUnreachableBackendStoresTheRuleRecordAgain) {
  // No reply is scripted for the extraction, so the cascade ends with the rules, and the "Tasks -
  // " title comes from them. The note still ends as completed, not failed.
  enrichment::run_cloud_fallback_extraction(job(1, "todo: call the bank"));
  EXPECT_EQ(row(1), "Tasks - todo: call the bank|completed");
  EXPECT_EQ(meta(1, "analysisProvider"), "heuristic");
  expect_finished(1);
}

TEST_F(CloudFallbackTest, AFailedStoreEndsTheNoteFailed) {
  // The reply is a valid workout record, but its exercise list is empty. The backend call succeeds
  // and the store refuses, which is the step this test is about.
  backend.script("POST", "/api/cloud/extract",
                 {json_reply(R"({"title":"Gym","summary":"s","content_type":"workout","prompt_version":"v",)"
                             R"("workout_data":{"exercises":[],"blocks":[]}})")});
  enrichment::run_cloud_fallback_extraction(job(1));
  // The title "Gym" is not kept: the note stays as it was and only the status changes, to
  // "failed". The completion event is still sent, so nobody waits for a note that will not change.
  EXPECT_EQ(row(1), "Transcript title|failed");
  EXPECT_EQ(logs.count("Failed to persist cloud-fallback extraction: Workout contains no valid exercises"), 1u);
  expect_finished(1);
}

// A quit during the wait before the format pass's next attempt ends the pass there: no further attempt and no
// further wait, and the note still ends with the backend's record.
TEST_F(CloudFallbackTest, AQuitDuringARetryWaitEndsTheBackendCalls) {
  backend.script("POST", "/api/cloud/extract",
                 {json_reply(R"({"title":"Bank","summary":"Call it","content_type":"task","prompt_version":"v"})")});
  const net::testing::TestHttpReply busy{.status = 503, .body = "busy"};
  // More failures are scripted than get used, so the single request counted below comes from the
  // quit and not from a lack of replies.
  backend.script("POST", "/api/cloud/format", {busy, busy, busy, busy, busy});
  std::stop_source quit;
  // The stop is requested from inside the first wait, after one attempt has failed and before the
  // second could begin.
  waits.on_sleep = [&] { quit.request_stop(); };
  auto task = job(1);
  task.stop = quit.get_token();
  enrichment::run_cloud_fallback_extraction(std::move(task));
  EXPECT_EQ(backend.requests("/api/cloud/format").size(), 1u);
  EXPECT_EQ(waits.sleeps_ms().size(), 1u);
  // The quit came after the extraction had ended, so the record is stored; only the formatting is
  // missing.
  EXPECT_EQ(row(1), "Bank|completed");
  expect_finished(1);
}

// A quit while the backend works on the extraction: whatever the cascade ends with is not stored, and the note
// keeps the state the stop stored it in, no status and no "note-ai-complete", for the next start to enrich.
TEST_F(CloudFallbackTest, AQuitDuringTheExtractionLeavesTheNoteForTheNextStart) {
  // The reply is complete and could be stored, so an unchanged note can only be due to the quit.
  backend.script("POST", "/api/cloud/extract",
                 {json_reply(R"({"title":"Bank","summary":"Call it","content_type":"task","prompt_version":"v"})")});
  std::stop_source quit;
  backend.hold_next("POST", "/api/cloud/extract", [&] { quit.request_stop(); });
  // The status is part of the comparison: it must still be "processing" afterwards, neither
  // completed nor failed.
  const std::string before = text("SELECT title || '|' || processing_status || '|' || COALESCE(metadata, 'NULL') "
                                  "FROM notes WHERE id = 1");
  auto task = job(1);
  task.stop = quit.get_token();
  enrichment::run_cloud_fallback_extraction(std::move(task));
  EXPECT_EQ(text("SELECT title || '|' || processing_status || '|' || COALESCE(metadata, 'NULL') FROM notes WHERE "
                 "id = 1"),
            before);
  EXPECT_EQ(logs.count("Cloud extraction ended by the quit; note 1 is enriched at the next start"), 1u);
  // The idle reset happens even here; what the quit leaves out is the stored status and the
  // completion event.
  EXPECT_EQ(resets, std::vector<std::int64_t>{1});
  for (const auto& event : app.events.events()) EXPECT_NE(event.name, "note-ai-complete");
}

TEST_F(CloudFallbackTest, StoppedOrCancelledWorkStoresNothingAndCompletes) {
  account->switch_to("acct-b");  // the scope's account moved before the task ran
  enrichment::run_cloud_fallback_extraction(job(1));
  // An account change does not fall back to the rule record as an unreachable backend does: title
  // and metadata are left alone and only the status is completed.
  EXPECT_EQ(row(1), "Transcript title|completed");
  EXPECT_EQ(logs.count("Cloud extraction stopped after a privacy-policy change note_id=1 "
                       "error=Account changed while the request was in flight"),
            1u);
  expect_finished(1);
}

TEST_F(CloudFallbackTest, ACancelDuringTheBackendCallSkipsTheStore) {
  backend.script("POST", "/api/cloud/extract",
                 {json_reply(R"({"title":"Bank","summary":"s","content_type":"task","prompt_version":"v"})")});
  // The counter goes from 0 to 1 while the request is held, so it no longer equals the value noted
  // at capture when the reply comes back.
  backend.hold_next("POST", "/api/cloud/extract", [this] { cancel->fetch_add(1); });
  enrichment::run_cloud_fallback_extraction(job(1));
  // Unlike a quit, a cancel is final: the result is dropped, yet the note is completed and the
  // event is sent, so it is not left in "processing".
  EXPECT_EQ(row(1), "Transcript title|completed");
  EXPECT_EQ(logs.count("Processing cancelled during cloud extraction for note 1; skipping persist"), 1u);
  expect_finished(1);
}

// Voice and plain notes give no hint, which leaves the content type to the extraction.
TEST(CloudFallbackHint, OnlyMeetingTaskAndWorkoutCapturesGiveAHint) {
  EXPECT_EQ(enrichment::content_hint_for(db::NoteType::Meeting), ai::NoteContentType::Meeting);
  EXPECT_EQ(enrichment::content_hint_for(db::NoteType::Task), ai::NoteContentType::Task);
  EXPECT_EQ(enrichment::content_hint_for(db::NoteType::Workout), ai::NoteContentType::Workout);
  EXPECT_EQ(enrichment::content_hint_for(db::NoteType::Voice), std::nullopt);
  EXPECT_EQ(enrichment::content_hint_for(db::NoteType::Note), std::nullopt);
}

}  // namespace
}  // namespace orlix::enrichment
