// The AI processor's enrichment of a transcribed capture, on the application's migrated database with a
// processor over the shared fake language model and a fake embedding runner, a budget gate of a chosen size,
// the recording event sink and a manual steady clock: its main path, every way it ends, the thresholds of what
// it keeps, and the stop's hand-off that starts it when a processor sits in the state's slot.
#include "enrichment/note_enrichment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "enrichment/capture_enrichment.h"
#include "support/long_transcripts.h"
#include "support/fitness_app_test.h"
#include "orlix/agent/budget.h"
#include "orlix/agent/metrics.h"
#include "orlix/ai/processor.h"
#include "orlix/ai/testing/fake_language_model_server.h"
#include "orlix/ai/testing/language_model_test_client.h"
#include "orlix/ai/testing/fake_model_runner.h"
#include "orlix/core/testing/log_capture.h"
#include "orlix/core/testing/manual_steady_clock.h"
#include "orlix/db/repository/agent_tasks.h"
#include "orlix/db/repository/projects.h"

namespace orlix::enrichment {
namespace {

using namespace std::chrono_literals;
using ai::testing::FakeLanguageModelServer;

// The rows inserted in `SetUp` carry the same owner, and the jobs must name it too, because the
// enrichment works on the notes of one owner.
constexpr const char* kEnrichmentOwner = "local:default";
constexpr std::string_view kTarget = "orlix_desktop::commands::extraction";
// The "0/0" holds only for a gate with a daily limit of zero, so this text goes together with
// `use_budget(0)`.
constexpr std::string_view kExhausted =
    "Daily API budget exceeded (0/0 units). Resets tomorrow or increase in Settings.";

// The model's analysis of a note, as the extraction reply holds it.
json::Value analysis(std::string_view content_type) {
  // The smallest complete answer. Workout data, facts and a project hint are absent, and a test
  // adds just the keys whose handling it checks.
  return json::Value{{"title", "AI title"},     {"summary", "AI summary"}, {"content_type", content_type},
                     {"tags", json::Value::array()}, {"action_items", json::Value::array()},
                     {"people", json::Value::array()}, {"sentiment", "neutral"}};
}

net::testing::TestHttpReply reply(const json::Value& value) { return FakeLanguageModelServer::text_reply(value.dump()); }

// Tests script the model's replies, build a job with `job()` and run the enrichment on their own
// thread, so the database, the events and the counters can be read as soon as it returns. The
// exception is the reset after a budget failure or a failed analysis, which comes later from a
// timer and is awaited through `wait_for_resets`. `job()` copies the pointers it finds, so a
// change of gate must come before it.
class NoteEnrichmentTest : public orlix::testing::FitnessAppTest {
 protected:
  // The timers' thread sleeps on the fixture's clock: the runtime ends it before the clock goes.
  ~NoteEnrichmentTest() override { app.core.shutdown(); }

  NoteEnrichmentTest() {
    auto gemini = ai::testing::make_test_client(model);
    // The embedder's loader holds its own reference to the runner and not to the fixture, so the
    // processor can be shared with a job or with the application's state.
    processor = std::make_shared<const ai::AiProcessor>(
        gemini,
        [runner = runner]() -> Result<std::shared_ptr<ai::Embedder>> {
          auto loaded = runner->load_embedding_model({});
          if (!loaded) return error::Error::ai_processing(loaded.error());
          return std::make_shared<ai::Embedder>(std::move(*loaded));
        },
        app.clock);
  }

  // All four notes are pending at revision 3, the revision `job()` expects. Several are needed
  // because the tests with a table of cases take a fresh note for each one. Note 3 is the one
  // already typed as a meeting.
  void SetUp() override {
    exec(R"sql(
      INSERT INTO recordings (id, file_path, duration_ms, file_size_bytes) VALUES (1, '/a.wav', 1000, 32000);
      INSERT INTO transcriptions (id, recording_id, text, provider, confidence, owner_key)
        VALUES (1, 1, 'transcript', 'local', 1, 'local:default');
      INSERT INTO notes (id, transcription_id, title, owner_key, note_type, content_revision, processing_status)
        VALUES (1, 1, 'Voice note', 'local:default', 'voice', 3, 'pending'),
               (2, 1, 'Voice note', 'local:default', 'voice', 3, 'pending'),
               (3, 1, 'Voice note', 'local:default', 'meeting', 3, 'pending'),
               (4, 1, 'Voice note', 'local:default', 'voice', 3, 'pending');
    )sql");
    // The job reports its outcome to this agent task, and `task_row` reads it back. The task is
    // created through the repository, so its id is known only afterwards.
    auto task = db::AgentTaskRepository(app.clock).create(conn(), "note_processing", "{}", "extract-v1.9", 1,
                                                          std::nullopt);
    ASSERT_TRUE(task);
    task_id = task->id;
  }

  void use_budget(std::uint32_t daily_limit) {
    // Replaces the gate as a whole, which also starts its usage at zero. A job built earlier would
    // keep the old gate.
    gate = std::make_shared<agent::ApiGate>(agent::BudgetConfig{.daily_limit = daily_limit}, gate_clock, app.clock);
  }

  enrichment::NoteEnrichmentJob job(std::int64_t note_id, std::string transcript,
                        db::NoteType capture_type = db::NoteType::Voice) {
    const auto& state = app.handle.state;
    // The transcript is used both as the text to analyse and as the input written to the
    // interaction log. The counters and the lock are shared with the fixture, so a test can change
    // them while the job runs.
    return enrichment::NoteEnrichmentJob{
        .agent_task_id = task_id,
        .owner_key = kEnrichmentOwner,
        .delivery_fence = app::CaptureDeliveryFence(state->capture().current_capture_owner_context(), state, app.events),
        .transcript = transcript,
        .default_list = "groceries",
        .log_input = transcript,
        .metrics = metrics,
        .api_gate = gate,
        .privacy_generation = privacy,
        .privacy_lock = privacy_lock,
        .cancel_generation = cancel,
        .db = state->db(),
        .note_id = note_id,
        .ai_processor = processor,
        .user_id = 1,
        .capture_note_type = capture_type,
        .expected_content_revision = 3,
        .processing_started_at = app.clock.now(),
        .log_retention_days = 30,
        .interaction_logs = [state](std::uint32_t days) { return state->agent().lifecycle_manager(days); },
        .clock = &app.clock,
        .steady_clock = &steady,
        .timers = timers,
        .reset_note_to_idle = [this](std::int64_t id) {
          // The call can come from a thread of the pool, so both vectors are written under the
          // mutex that the waiting test holds when it reads them. The time is taken from the
          // manual clock, which makes the delay exact.
          std::lock_guard lock(resets_mu);
          resets.push_back(id);
          reset_at.push_back(steady.now());
          reset_seen.notify_all();
        }};
  }

  // Joins the columns into one string, so a single comparison covers them all. A missing error is
  // written as "-", because joining NULL in SQL would make the whole row NULL.
  std::string note_row(std::int64_t id) {
    return text("SELECT title || '|' || note_type || '|' || processing_status || '|' || "
                "COALESCE(processing_error, '-') FROM notes WHERE id = " + std::to_string(id));
  }
  // A missing key and missing metadata both give the text "NULL". Other values arrive as SQLite
  // prints them, so a JSON true reads as "1".
  std::string meta(std::int64_t id, std::string_view path) {
    return text("SELECT COALESCE(json_extract(metadata, '$." + std::string(path) + "'), 'NULL') FROM notes "
                "WHERE id = " + std::to_string(id));
  }
  std::string task_row() {
    // The last column is the cost, "-" until the task has been completed with one.
    return text("SELECT status || '|' || COALESCE(error_message, '-') || '|' || COALESCE(actual_cost, '-') "
                "FROM agent_tasks WHERE id = " + std::to_string(task_id));
  }
  std::string tags_of(std::int64_t id) {
    // The inner query sorts the names before they are joined, so the result does not depend on the
    // order in which the tags were saved.
    return text("SELECT COALESCE(group_concat(name, ','), '') FROM (SELECT tags.name FROM note_tags JOIN tags ON "
                "tags.id = note_tags.tag_id WHERE note_tags.note_id = " + std::to_string(id) + " ORDER BY tags.name)");
  }
  std::vector<std::string> event_names() {
    std::vector<std::string> names;
    for (const auto& e : app.events.events()) names.push_back(e.name);
    return names;
  }
  // "note-ai-complete" with the note id as its last event, and the agent state's reset for the note.
  void expect_notified(std::int64_t id) {
    const auto events = app.events.events();
    // Stops the helper before `back()` is called on an empty list, which would be undefined.
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().name, "note-ai-complete");
    EXPECT_EQ(events.back().payload, json::Value(id));
    EXPECT_EQ(wait_for_resets(1), std::vector<std::int64_t>{id});
  }
  // The resets once `count` have come (the failure notice's comes from a timer on the task pool), bounded
  // generously.
  std::vector<std::int64_t> wait_for_resets(std::size_t count) {
    std::unique_lock lock(resets_mu);
    // The predicate is tested before any waiting, so a count of 0 returns at once with what has
    // come so far; tests use that to show that there is no reset yet. After 30 seconds the list is
    // returned as it is, and the caller's comparison fails instead of hanging.
    reset_seen.wait_for(lock, 30s, [&] { return resets.size() >= count; });
    return resets;
  }
  std::string interaction_log() {
    auto logs = app.handle.state->agent().lifecycle_manager(30);
    if (!logs) return "";
    std::string all;
    // One day's logs are enough, since a test writes and reads on the same clock.
    for (const auto& day : logs->get_recent_logs(1)) all += day;
    return all;
  }

  FakeLanguageModelServer model;
  std::shared_ptr<ai::testing::FakeModelRunner> runner = std::make_shared<ai::testing::FakeModelRunner>();
  std::shared_ptr<const ai::AiProcessor> processor;
  time::testing::ManualSteadyClock steady;      // the task's timings and its failure notice
  time::testing::ManualSteadyClock gate_clock;  // the gate's request refills
  std::shared_ptr<agent::ApiGate> gate =
      std::make_shared<agent::ApiGate>(agent::BudgetConfig{.daily_limit = 100}, gate_clock, app.clock);
  // Reads the manual clock while being constructed, so `steady` must be declared above it.
  std::shared_ptr<agent::AgentMetrics> metrics = std::make_shared<agent::AgentMetrics>(steady.now());
  std::shared_ptr<std::atomic<std::uint64_t>> privacy = std::make_shared<std::atomic<std::uint64_t>>(0);
  std::shared_ptr<std::atomic<std::uint64_t>> cancel = std::make_shared<std::atomic<std::uint64_t>>(0);
  std::shared_ptr<app::RwLock<std::monostate>> privacy_lock = std::make_shared<app::RwLock<std::monostate>>();
  std::int64_t task_id = 0;
  // The timers run on the application's pool but sleep on `steady`, so a delay passes only when a
  // test moves that clock.
  std::shared_ptr<app::SteadyTimers> timers = std::make_shared<app::SteadyTimers>(app.runtime, steady);
  std::mutex resets_mu;
  std::condition_variable reset_seen;
  std::vector<std::int64_t> resets;                     // guarded by resets_mu
  std::vector<time::SteadyClock::time_point> reset_at;  // guarded by resets_mu
  log::testing::LogCapture logs{std::string(kTarget)};
};

// One scripted reply must be enough for the whole run. The checks then follow the steps: the note
// with its embedding and metadata, the tags, the agent task, the budget, the interaction log, the
// metrics and finally the event.
TEST_F(NoteEnrichmentTest, TheAnalysisIsStoredAndEveryFollowingStepRuns) {
  auto answer = analysis("task");
  answer["action_items"] = {{{"text", "Call the bank"}, {"due_date", "2025-04-01"}, {"priority", "high"}}};
  answer["tags"] = {{{"name", "finance"}, {"confidence", 0.9}, {"category", "topic"}}};
  model.script({reply(answer)});
  enrichment::enrich_note_in_background(job(1, "Call the bank tomorrow"));

  EXPECT_EQ(note_row(1), "AI title|task|completed|-");
  EXPECT_EQ(text("SELECT length(embedding) FROM notes WHERE id = 1"), "1536");
  EXPECT_EQ(meta(1, "pipelineVersion"), "extract-v1.9");
  EXPECT_EQ(meta(1, "processingStartedAt"), "2025-03-31T10:00:00+00:00");
  // The action item is stored twice, once as the model gave it and once as a task proposal with
  // camel-case keys such as "dueDate".
  EXPECT_EQ(meta(1, "actionItems[0].text"), "Call the bank");
  EXPECT_EQ(meta(1, "taskProposals[0].dueDate"), "2025-04-01");
  EXPECT_EQ(meta(1, "template"), "NULL") << "a task note is not formatted";
  EXPECT_EQ(model.request_count(), 1u);
  EXPECT_EQ(tags_of(1), "finance");
  EXPECT_EQ(task_row(), "completed|-|1");
  // The output is compared as text, so a change in its keys or their order shows up here. The
  // transcription is null and is not copied into the task.
  EXPECT_EQ(text("SELECT output_json FROM agent_tasks WHERE id = " + std::to_string(task_id)),
            R"({"note_id":1,"transcription":null,"metadata":{"content_type":"task","summary":"AI summary",)"
            R"("tags":["finance"],"title":"AI title"}})");
  // One model call costs one unit, the same 1 that stands as the cost in the task row.
  EXPECT_EQ(gate->used_today(), 1u);
  EXPECT_NE(interaction_log().find("AI summary"), std::string::npos);
  EXPECT_EQ(metrics->snapshot(steady.now()).tasks_completed, 1u);
  EXPECT_EQ(logs.count("Saved 1 tags to note 1"), 1u);
  expect_notified(1);
}

TEST_F(NoteEnrichmentTest, AnExhaustedBudgetFailsTheNoteAndResetsThreeSecondsAfterTheEvent) {
  use_budget(0);
  const auto started = steady.now();
  enrich_note_in_background(job(1, "Call the bank"));  // returns while the failure stays on show
  // The title and the type are unchanged, and the gate's own message becomes the error shown on
  // the note.
  EXPECT_EQ(note_row(1), "Voice note|voice|failed|" + std::string(kExhausted));
  EXPECT_EQ(task_row(), "failed|" + std::string(kExhausted) + "|-");
  EXPECT_EQ(event_names(), std::vector<std::string>{"note-ai-complete"});
  // The event has already gone out here, so this separates the two signals: the window is told at
  // once and the state goes idle later.
  EXPECT_TRUE(wait_for_resets(0).empty()) << "the state stays on the failed note for a moment";
  EXPECT_EQ(timers->pending(), 1u);
  // Waiting for the sleeper first makes sure that the step below wakes a thread that is already
  // asleep on this clock.
  steady.wait_for_sleepers(1);  // the timers' thread
  steady.advance(enrichment::kFailureNoticeDelay);
  EXPECT_EQ(wait_for_resets(1), std::vector<std::int64_t>{1});
  {
    std::lock_guard lock(resets_mu);
    // The three seconds are written out here and not taken from the constant used above, so
    // changing the constant makes this comparison fail.
    EXPECT_EQ(reset_at, std::vector<time::SteadyClock::time_point>{started + 3s});
  }
  // The gate is asked before the model, so a blocked note causes no request at all.
  EXPECT_EQ(model.request_count(), 0u);
  EXPECT_EQ(metrics->snapshot(steady.now()).tasks_failed, 1u);
  EXPECT_EQ(logs.count("AI budget/rate limit blocked note 1: " + std::string(kExhausted)), 1u);
}

// Quitting while a failed note's notice is still on show returns at once and holds no thread of the pool for
// the notice; the reset never comes.
TEST_F(NoteEnrichmentTest, AShutdownDuringTheFailureNoticeReturnsAtOnce) {
  use_budget(0);
  steady.close_when(app.runtime.stop_token());  // as the state's clock does
  std::promise<void> ended;
  // The enrichment runs on the pool, as it would in the application, and the promise reports when
  // it returns. If it slept through the notice itself, the wait below would time out, because
  // nothing in this test advances the clock.
  app.runtime.run_blocking([&] {
    enrich_note_in_background(job(1, "Call the bank"));
    ended.set_value();
  });
  ASSERT_EQ(ended.get_future().wait_for(30s), std::future_status::ready)
      << "the enrichment task ends with the event, before the notice's three seconds";
  EXPECT_EQ(event_names(), std::vector<std::string>{"note-ai-complete"});
  // The timer is still pending at this moment, so a shutdown that waited for it would exceed the
  // bound.
  EXPECT_LT(app.timed_shutdown(), orlix::testing::TestApp::kPromptShutdown);
  EXPECT_TRUE(wait_for_resets(0).empty());
  EXPECT_EQ(timers->pending(), 0u) << "the shutdown dropped the notice's timer";
}

TEST_F(NoteEnrichmentTest, AFailedAnalysisFailsTheNoteWithItsError) {
  // The clock moves by itself for whoever sleeps on it, so the delayed reset that
  // `expect_notified` waits for comes without a step from the test.
  steady.set_auto_advance(true);
  runner->fail_loads_with("no model here");
  enrichment::enrich_note_in_background(job(1, "Call the bank"));
  EXPECT_EQ(text("SELECT processing_status FROM notes WHERE id = 1"), "failed");
  // Searches for the text instead of comparing the whole message, since the loader's error is
  // wrapped on its way to the note.
  EXPECT_NE(text("SELECT processing_error FROM notes WHERE id = 1").find("no model here"), std::string::npos);
  EXPECT_EQ(text("SELECT status FROM agent_tasks WHERE id = " + std::to_string(task_id)), "failed");
  // The embedding model is loaded before the language model is asked, so a failed load costs no
  // request.
  EXPECT_EQ(model.request_count(), 0u);
  expect_notified(1);
}

// A privacy change or a cancel seen after the analysis: nothing is stored, the note is completed.
class StoppedDuringAnalysisTest : public NoteEnrichmentTest {
 protected:
  // The counter belongs to the job as well, and it changes between the start and the end of the
  // analysis. The reply itself is valid, so only the comparison of the counter can keep it from
  // being stored.
  void run_with(std::shared_ptr<std::atomic<std::uint64_t>> counter) {
    model.script({reply(analysis("task"))});
    runner->on_load([counter] { counter->fetch_add(1); });  // the embedder loads inside the analysis
    enrichment::enrich_note_in_background(job(1, "Call the bank"));
    // The note ends as completed with its old title and no error, because the transcript is still
    // usable and the stop was wanted.
    EXPECT_EQ(note_row(1), "Voice note|voice|completed|-");
    EXPECT_EQ(meta(1, "pipelineVersion"), "NULL");
    EXPECT_EQ(logs.count("Processing cancelled during AI enrichment for note 1; skipping persist"), 1u);
    // The agent task is neither completed nor failed by this ending, while the metrics do count it
    // among the failed ones.
    EXPECT_EQ(task_row(), "running|-|-");
    EXPECT_EQ(metrics->snapshot(steady.now()).tasks_failed, 1u);
    expect_notified(1);
  }
};

// The two counters are watched separately, so each gets its own run with the same expectations.
TEST_F(StoppedDuringAnalysisTest, APrivacyChangeSkipsThePersist) { run_with(privacy); }
TEST_F(StoppedDuringAnalysisTest, ACancelSkipsThePersist) { run_with(cancel); }

// A journal entry and an idea are both stored with the type "note", and that type gets the second
// model call that formats the text. A task keeps its own type and needs only the analysis.
TEST_F(NoteEnrichmentTest, OnlyPlainNotesAreFormattedForReading) {
  const struct {
    const char* content_type;
    std::int64_t note;
    const char* note_type;
    bool formatted;
  } cases[] = {
      {"journal", 1, "note", true},
      {"idea", 2, "note", true},
      {"task", 4, "task", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content_type);
    // The model's count runs on through all the cases, so each one measures the difference.
    const std::size_t before = model.request_count();
    model.script({reply(analysis(c.content_type))});
    if (c.formatted) {
      // Queued behind the analysis, because the model hands out its replies in order. The task
      // case queues none.
      model.script({reply({{"content_type", "note"}, {"formatted_text", "Today was calm."}, {"confidence", 0.9}})});
    }
    enrichment::enrich_note_in_background(job(c.note, "Today was calm."));
    EXPECT_EQ(model.request_count() - before, c.formatted ? 2u : 1u);
    EXPECT_EQ(text("SELECT note_type FROM notes WHERE id = " + std::to_string(c.note)), c.note_type);
    EXPECT_EQ(meta(c.note, "template"), c.formatted ? "note" : "NULL");
    EXPECT_EQ(meta(c.note, "formattedText"), c.formatted ? "Today was calm." : "NULL");
    EXPECT_EQ(meta(c.note, "templateConfidence"), c.formatted ? "0.9" : "NULL");
  }
  // Two units for each formatted note and one for the task: 2 + 2 + 1 = 5.
  EXPECT_EQ(gate->used_today(), 5u);
  // "Today was calm." has 15 characters on both sides. The manual clock does not move, so the
  // elapsed time is 0, and the rates are reported as 0.0 instead of being divided by it.
  EXPECT_EQ(logs.count("AI keyboard format complete for note 1: template=Note, input_chars=15, output_chars=15, "
                       "elapsed_ms=0, input_chars_per_s=0.0, output_chars_per_s=0.0, confidence=0.90"),
            1u);
}

// Both answers name an exercise, and they differ only in the blocks. Without blocks the transcript
// is parsed for a circuit, the source becomes "fallback" and the workout is marked for review.
// Blocks from the model are kept and need no mark.
TEST_F(NoteEnrichmentTest, AWorkoutWithoutBlocksTakesTheCircuitOfItsTranscript) {
  const struct {
    const char* name;
    std::int64_t note;
    bool model_blocks;
    const char* source;
    const char* review;
  } cases[] = {
      {"blocks from the model", 1, true, "ai", "NULL"},
      {"blocks from the transcript", 2, false, "fallback", "1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto answer = analysis("workout");
    answer["workout_data"] = {{"exercises", {{{"name", "Squat"}, {"sets", 3}, {"reps", 5}}}},
                              {"blocks", json::Value::array()}};
    if (c.model_blocks) {
      answer["workout_data"]["blocks"] = {
          {{"label", "Legs"}, {"rounds", 2}, {"items", {{{"exercise", "Squat"}, {"reps", 5}}}}}};
    }
    model.script({reply(answer)});
    // The events of the first case would otherwise stand in front of the second's, and the exact
    // list below would not match.
    app.events.clear();
    enrichment::enrich_note_in_background(job(c.note, "AMRAP 3 rounds of 10 push-ups and 15 squats"));
    EXPECT_EQ(note_row(c.note), "AI title|workout|completed|-");
    EXPECT_EQ(meta(c.note, "workoutSource"), c.source);
    EXPECT_EQ(meta(c.note, "workoutReview"), c.review);
    EXPECT_EQ(meta(c.note, "workout.blocks[0].label"), c.model_blocks ? "Legs" : "Circuit");
    // The workout is stored as a session of its own next to the metadata, one for each note.
    EXPECT_EQ(text("SELECT COUNT(*) FROM workout_sessions WHERE note_id = " + std::to_string(c.note)), "1");
    // The order matters: the completion event is the last one, so a window that waits for it finds
    // the workouts already announced.
    EXPECT_EQ(event_names(), (std::vector<std::string>{"workouts-updated", "note-ai-complete"}));
  }
}

// Two replies are needed, the analysis and then the summary. The note takes its title, sentiment
// and items from the second, so "Sprint review" replaces "AI title" and "mixed" replaces
// "neutral".
TEST_F(NoteEnrichmentTest, AMeetingIsStoredFromItsSummary) {
  model.script({reply(analysis("meeting")),
                reply({{"title", "Sprint review"},
                       {"topics", {"velocity"}},
                       {"key_points", {"on track"}},
                       {"participants", {"Nora"}},
                       {"decisions", {"ship friday"}},
                       {"summary", "We reviewed the sprint."},
                       {"action_items", {{{"owner", "Nora"}, {"task", "Tag the release"}, {"priority", "high"}}}},
                       {"sentiment", "mixed"}})});
  enrichment::enrich_note_in_background(job(3, "Sprint review with Nora", db::NoteType::Meeting));
  EXPECT_EQ(note_row(3), "Sprint review|meeting|completed|-");
  EXPECT_EQ(meta(3, "sentiment"), "mixed");
  EXPECT_EQ(meta(3, "participants[0]"), "Nora");
  EXPECT_EQ(meta(3, "actionItems[0].task"), "Tag the release");
  EXPECT_EQ(meta(3, "pipelineVersion"), "extract-v1.9");
  // One unit for the analysis and two for the summary.
  EXPECT_EQ(gate->used_today(), 3u);
  EXPECT_EQ(event_names(), std::vector<std::string>{"note-ai-complete"}) << "a meeting never reports a workout";
}

TEST_F(NoteEnrichmentTest, AMeetingWhoseSummaryIsRefusedKeepsItsTranscriptButGetsTheRest) {
  use_budget(2);  // the analysis takes one unit; the summary would need two
  // The project must exist beforehand, since the hint is matched against the names of stored
  // projects.
  auto apollo = db::ProjectRepository(app.clock).create(conn(), 1, kEnrichmentOwner, {.name = "Apollo"});
  ASSERT_TRUE(apollo);
  auto answer = analysis("meeting");
  answer["project_hint"] = "Apollo";
  answer["facts"] = {{{"subject", "Car"}, {"predicate", "Colour"}, {"value", "red"}, {"confidence", 0.6}}};
  answer["tags"] = {{{"name", "planning"}, {"confidence", 0.8}, {"category", "topic"}}};
  model.script({reply(answer)});
  // The note is captured as plain voice. It is the analysis that calls it a meeting, which leads
  // to the summary and so to the refusal with one unit left.
  enrichment::enrich_note_in_background(job(1, "Planning meeting about Apollo"));

  EXPECT_EQ(note_row(1), "Voice note|voice|completed|-");
  // The metadata stays empty because a meeting is stored from its summary. The project, the facts,
  // the tags and the log come from the analysis and do not depend on it.
  EXPECT_EQ(text("SELECT COALESCE(metadata, 'NULL') FROM notes WHERE id = 1"), "NULL");
  EXPECT_EQ(text("SELECT project_id FROM notes WHERE id = 1"), std::to_string(apollo->id));
  // The subject and the predicate are lower-cased, "Car" to "car", while the value keeps its form.
  // That gives facts about one thing the same key.
  EXPECT_EQ(text("SELECT subject || '|' || predicate || '|' || value FROM facts"), "car|colour|red");
  EXPECT_EQ(tags_of(1), "planning");
  EXPECT_NE(interaction_log().find("AI summary"), std::string::npos);
  EXPECT_EQ(model.request_count(), 1u);
  // The refused summary does not fail the task, and only the unit really spent is charged.
  EXPECT_EQ(task_row(), "completed|-|1");
  expect_notified(1);
}

// Each limit is tried just below and exactly on it, and the value on the limit is kept: 0.5 for
// tags, 0.6 for facts and 0.4 for list operations.
TEST_F(NoteEnrichmentTest, TagsFactsAndListOperationsNeedTheirConfidence) {
  auto answer = analysis("task");
  answer["tags"] = {{{"name", "doubtful"}, {"confidence", 0.49}, {"category", "topic"}},
                    {{"name", "Kept"}, {"confidence", 0.5}, {"category", "topic"}}};
  answer["facts"] = {{{"subject", "dog"}, {"predicate", "name"}, {"value", "Rex"}, {"confidence", 0.59}},
                     {{"subject", "cat"}, {"predicate", "name"}, {"value", "Tom"}, {"confidence", 0.6}}};
  // The confidence belongs to the whole detection and not to one operation, so a low value drops
  // all the operations of the reply together.
  const auto detection = [](float confidence, std::string_view item) {
    return reply({{"operations", {{{"action", "add_item"}, {"list", "groceries"}, {"item", item}}}},
                  {"confidence", confidence}});
  };
  model.script({reply(answer), detection(0.39F, "eggs")});
  // The first detection is below its limit and the second on it. They use different items, so the
  // list shows which one was applied.
  enrichment::enrich_note_in_background(job(1, "add eggs to the groceries list"));
  model.script({reply(answer), detection(0.4F, "milk")});
  enrichment::enrich_note_in_background(job(2, "add milk to the groceries list"));

  EXPECT_EQ(tags_of(1), "Kept");
  // Limited to the first note, because the second run is given the same facts.
  EXPECT_EQ(text("SELECT group_concat(value, ',') FROM facts WHERE source_note_id = 1"), "Tom");
  EXPECT_EQ(text("SELECT COALESCE(group_concat(text, ','), '') FROM list_items"), "milk");
  // Two notes with an analysis and a detection each.
  EXPECT_EQ(gate->used_today(), 4u) << "each detection spends its unit whatever its confidence";
}

// Reads the result back through the application's own commands instead of the tables, so it also
// covers the way from the enrichment's write to what a window receives.
TEST_F(NoteEnrichmentTest, ASpokenListItemReachesTheListCommands) {
  model.script({reply(analysis("task")),
                reply({{"operations",
                        {{{"action", "add_item"}, {"list", "groceries"}, {"item", "milk"}, {"list_type", "shopping"}}}},
                       {"confidence", 0.9}})});
  enrichment::enrich_note_in_background(job(1, "add milk to my shopping list"));

  const auto lists = json::Value::parse(app.respond("list_lists", "{}").body);
  ASSERT_EQ(lists.size(), 3u);
  EXPECT_EQ(lists[0]["list"]["name"], "groceries");
  EXPECT_EQ(lists[0]["totalItems"], 1);
  const auto groceries = json::Value::parse(app.respond("get_list", R"({"id":1})").body);
  ASSERT_EQ(groceries["items"].size(), 1u);
  EXPECT_EQ(groceries["items"][0]["text"], "milk");
  // The item remembers the note it was spoken in, which lets a list lead back to its source.
  EXPECT_EQ(groceries["items"][0]["noteId"], 1);
  EXPECT_EQ(groceries["items"][0]["completed"], false);
}

// The model calls it a workout but names no exercise, and the transcript has none either, so
// storing it is refused. The tag has a confidence of 0.9 and would pass its limit, so its absence
// proves that the later steps were skipped.
TEST_F(NoteEnrichmentTest, AFailedStoreFailsTheNoteAndStillTellsTheWindow) {
  auto answer = analysis("workout");
  answer["workout_data"] = {{"exercises", json::Value::array()}, {"blocks", json::Value::array()}};
  answer["tags"] = {{{"name", "gym"}, {"confidence", 0.9}, {"category", "topic"}}};
  model.script({reply(answer)});
  enrichment::enrich_note_in_background(job(1, "Went to the gym"));
  EXPECT_EQ(note_row(1), "Voice note|voice|failed|Workout contains no valid exercises");
  EXPECT_EQ(task_row(), "failed|Workout contains no valid exercises|-");
  EXPECT_EQ(logs.count("Failed to update note 1 with AI data: Workout contains no valid exercises"), 1u);
  EXPECT_EQ(tags_of(1), "") << "the steps after the store do not run";
  // The clock is not moved here, so the reset comes at once, unlike the one after an exhausted
  // budget.
  expect_notified(1);
}

// `SetUp` creates notes 1 to 4, so 99 does not exist and the very first write fails. The model is
// not asked, but the event and the reset still come, or the window would wait for a note that
// never finishes.
TEST_F(NoteEnrichmentTest, ANoteThatCannotBeMarkedStillEndsItsPipeline) {
  enrichment::enrich_note_in_background(job(99, "Call the bank"));
  EXPECT_EQ(logs.count("Failed to set note 99 to processing: Not found: Note not found"), 1u);
  EXPECT_EQ(model.request_count(), 0u);
  EXPECT_EQ(metrics->snapshot(steady.now()).tasks_failed, 1u);
  expect_notified(99);
}

TEST_F(NoteEnrichmentTest, WithAProcessorInTheSlotTheStopsHandOffRunsTheEnrichment) {
  *app.handle.state->ai_processor()->write() = processor;
  model.script({reply(analysis("task"))});
  const auto& state = app.handle.state;
  // The hand-off builds the enrichment's own job from this one, taking the processor from the
  // state's slot and not from the fixture.
  enrichment::CaptureEnrichmentJob capture{.note_id = 1,
                               .transcript = "Call the bank tomorrow",
                               .stored_text = "Call the bank tomorrow",
                               .owner_key = kEnrichmentOwner,
                               .owner = state->capture().current_capture_owner_context(),
                               .scope = enrichment::ProcessingScope{.owner_key = kEnrichmentOwner,
                                                        .privacy_generation = privacy,
                                                        .privacy_lock = privacy_lock},
                               .config = state->agent().config_copy(),
                               .user_id = 1,
                               .agent_task_id = task_id};
  // The route is chosen by the same function the stop uses, so the test would notice if this
  // combination of flags led elsewhere.
  const auto route = enrichment::choose_capture_enrichment_route(true, false, false);
  ASSERT_EQ(route, CaptureEnrichmentRoute::AiProcessor);
  enrichment::hand_off_capture_enrichment(app.handle, route, std::move(capture));
  // The work runs on another thread after the hand-off. The event is sent last, so the rows below
  // are final once it has arrived.
  ASSERT_TRUE(app.events.wait_for("note-ai-complete"));
  EXPECT_EQ(note_row(1), "AI title|task|completed|-");
  EXPECT_EQ(task_row(), "completed|-|1");
  EXPECT_EQ(model.request_count(), 1u);
}

// The stop's inline route (no processor, no token) stores the rules' record of a 1 MiB transcript that reads as
// a workout, whatever its shape, and completes the note soon: the workout parse reads the first characters.
TEST_F(NoteEnrichmentTest, TheInlineRouteCompletesAMebibyteTranscriptOfAnyShape) {
  const auto& state = app.handle.state;
  std::int64_t id = 0;
  for (const auto& [name, transcript] : orlix::testing::long_workout_transcripts()) {
    SCOPED_TRACE(name);
    // Each shape takes the next note inserted in `SetUp`, so there can be no more shapes than the
    // four notes.
    ++id;
    CaptureEnrichmentJob capture{.note_id = id,
                                 .transcript = transcript,
                                 .stored_text = transcript,
                                 .owner_key = kEnrichmentOwner,
                                 .owner = state->capture().current_capture_owner_context(),
                                 .scope = ProcessingScope{.owner_key = kEnrichmentOwner,
                                                          .privacy_generation = privacy,
                                                          .privacy_lock = privacy_lock},
                                 .config = state->agent().config_copy(),
                                 .user_id = 1};
    // Real time and not the manual clock, because the cost of the parsing itself is measured.
    const auto started = std::chrono::steady_clock::now();
    hand_off_capture_enrichment(app.handle, CaptureEnrichmentRoute::Inline, std::move(capture));
    // A generous bound: the fault was a stall of minutes, the goal is a moment.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
    // The inline route works on the calling thread, so the row can be read without waiting for an
    // event. The type and title may differ between shapes, and only the status and the missing
    // error are compared.
    EXPECT_NE(note_row(id).find("|completed|-"), std::string::npos) << note_row(id);
  }
}

}  // namespace
}  // namespace orlix::enrichment
