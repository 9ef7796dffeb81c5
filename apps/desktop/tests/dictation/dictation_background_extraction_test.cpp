// The background extraction of a saved dictation note: the cascade scripted through the shared fake backend
// (signed in) or left to the rules (signed out), the workout and tag steps, the project and task steps, and the
// guarded final write, on the test app's manual clock.
#include "dictation/dictation_background_extraction.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "dictation/dictation_app_test.h"
#include "dictation/dictation_note.h"
#include "dictation/dictation_task_proposals.h"
#include "dictation/dictation_workout_reconciliation.h"
#include "orlix/db/repository/notes.h"
#include "orlix/db/repository/projects.h"
#include "orlix/tasks/repository/task_repo.h"

namespace orlix::testing {
namespace {

// Each test makes a note, scripts or holds the backend reply, calls run(), then reads the row,
// metadata, tags, tasks and events back. run() calls the extraction directly, so its effects can
// be checked as soon as it returns. Tests that need the backend call sign_in() before make_note(),
// so that the note and the job carry the same owner key.
class DictationExtractionTest : public DictationAppTest {
 public:
  // Read from the store on each call, because the key belongs to whoever is signed in at that
  // moment.
  std::string owner() { return store().local_owner_key(); }

  // A keyboard dictation note of the current owner, pending, with a recording of `duration_ms`.
  std::int64_t make_note(std::string_view transcript, std::int64_t duration_ms = 4000) {
    audio::RecordingResultDto recording{.wav_path = "/nowhere/d.wav",
                                        .duration_ms = static_cast<std::uint64_t>(duration_ms)};
    const dictation::DictationFormatOutcome format{.formatted_text = std::string(transcript)};
    const std::string key = owner();
    auto id = dictation::save_dictation_note(state(), {.recording = recording,
                                                       .transcript = transcript,
                                                       .language = "en",
                                                       .provider = "Cloud-Gladia",
                                                       .owner_key = key,
                                                       .format = format,
                                                       .context = std::nullopt,
                                                       .status = db::ProcessingStatus::Pending});
    // EXPECT rather than ASSERT, since ASSERT needs a function returning void. A failed save marks
    // the test failed and the caller goes on with id 0.
    EXPECT_TRUE(id) << (id ? "" : id.error().text());
    return id ? *id : 0;
  }

  // Freezes what the run later compares against: the owner key, the delivery fence and the value
  // of the privacy generation. A change made after this call, for example from a hold_next hook,
  // makes the job stale. A change made before it would simply become part of the job.
  dictation::DictationExtractionJob job(std::int64_t note_id, std::string transcript) {
    return {.note_id = note_id,
            .transcript = std::move(transcript),
            .owner_key = owner(),
            .fence = app::CaptureDeliveryFence(state().capture().current_capture_owner_context(),
                                                    app().handle.state, app().fakes.events),
            .privacy_generation_at_capture = state().capture().privacy_generation()->load()};
  }
  // Signing in announces the account ("tasks-updated" among them): the events of a run are its own only.
  void run(std::int64_t note_id, std::string transcript) {
    app().events.clear();
    dictation::run_dictation_background_extraction(app().handle, job(note_id, std::move(transcript)));
  }

  // The backend's next extraction reply: `fields` over a plain "idea" record.
  void script_extraction(nlohmann::json fields) {
    // A complete reply with no tags and no action items, so a test names only the fields it is
    // about. update() replaces whole top-level values: passing "tags" swaps the empty array for
    // the given one and leaves the title as it is.
    nlohmann::json body{{"title", "Cloud title"},   {"summary", "Cloud summary"}, {"content_type", "idea"},
                        {"prompt_version", "cloud-v7"}, {"tags", nlohmann::json::array()},
                        {"action_items", nlohmann::json::array()}};
    // `script_extraction({})` arrives here as JSON null, not as an empty object, and update()
    // throws on an argument that is no object. The check lets `{}` mean the plain record.
    if (fields.is_object()) body.update(fields);
    backend_.script("POST", "/api/cloud/extract",
                    {{.status = 200, .headers = {{"Content-Type", "application/json"}}, .body = body.dump()}});
  }
  // `columns` is pasted in as SQL, so several values can be joined with '|' and compared as one
  // string. In SQL a NULL operand makes the whole joined value NULL, so a column that may be NULL
  // needs a COALESCE.
  std::string note(std::int64_t id, std::string_view columns) {
    return text(fmt::format("SELECT {} FROM notes WHERE id = {}", columns, id));
  }
  // Entries have the form "note-ai-complete:<id>". run() clears the events first, so in a test
  // with several runs this counts the last one only.
  std::vector<std::string> completions() { return events_of({"note-ai-complete"}); }
  // The titles of the live tasks in id order, such as "A|B". The inner query does the sorting
  // before the titles are joined. group_concat over no rows gives NULL, which COALESCE turns into
  // "", so "no tasks" compares as an empty string.
  std::string tasks_of(std::int64_t id) {
    return text(fmt::format("SELECT COALESCE(group_concat(title, '|'), '') FROM (SELECT title FROM tasks WHERE "
                            "note_id = {} AND deleted_at IS NULL ORDER BY id)",
                            id));
  }
};

// Signed in on purpose: the cloud would be available, so the empty request list shows that the
// blank transcript itself stops the extraction. The title still comes from the text the note was
// saved with, "hello".
TEST_F(DictationExtractionTest, ABlankTranscriptCompletesAtOnceWithoutExtraction) {
  sign_in();
  const auto id = make_note("hello");
  run(id, " \n\t ");
  EXPECT_EQ(note(id, "processing_status || '|' || title"), "completed|hello");
  EXPECT_EQ(completions(), (std::vector<std::string>{"note-ai-complete:" + std::to_string(id)}));
  EXPECT_TRUE(backend_.requests("/api/cloud/extract").empty());
}

TEST_F(DictationExtractionTest, AStartedRunEndsOnTheBlockingPool) {
  const auto id = make_note("call the dentist");
  dictation::start_dictation_background_extraction(app().handle, job(id, "call the dentist"));
  // The run goes on after the start call returns, so the row may be read only once the event has
  // arrived. ASSERT ends the test here rather than reading a note still in progress.
  ASSERT_TRUE(app().events.wait_for("note-ai-complete"));
  EXPECT_EQ(note(id, "processing_status || '|' || json_extract(metadata, '$.extractionSource')"),
            "completed|heuristic");
}

// The one test that compares the whole metadata block, so a key added, renamed or dropped by the
// extraction has to be changed here too. The other tests look at single keys.
TEST_F(DictationExtractionTest, AFullRunWritesTheNoteTagsAndTheMetadataBlock) {
  sign_in();
  const auto id = make_note("remember the roadmap idea");
  // Two old keys with different fates: "kept" is unknown to the extraction and survives, while
  // "projectResolvedId" is dropped, because this run resolves no project for the hint "Roadmap".
  exec(fmt::format("UPDATE notes SET metadata = '{{\"kept\":1,\"projectResolvedId\":99}}' WHERE id = {}", id));
  // A tag the user linked that the extraction names too weakly is unlinked.
  exec("INSERT INTO tags (name, color, created_at) VALUES ('low', '#000000', '2025-01-01T00:00:00+00:00')");
  exec(fmt::format("INSERT INTO note_tags (note_id, tag_id) SELECT {}, id FROM tags WHERE name = 'low'", id));
  // Three names lead to one linked tag. " work " is the same tag as "Work" once trimmed and
  // compared without case, and "low" at 0.49 is too weak. The metadata's detectedTags still lists
  // all three, trimmed: "Work", "work", "low".
  script_extraction({{"tags",
                      {{{"name", "Work"}, {"confidence", 0.9}, {"category", "topic"}},
                       {{"name", " work "}, {"confidence", 0.8}, {"category", "topic"}},
                       {{"name", "low"}, {"confidence", 0.49}, {"category", "topic"}}}},
                     {"project_hint", "Roadmap"}});
  run(id, "remember the roadmap idea");

  // The revision stays 0: the extraction's own write does not count as an edit of the content. The
  // type stays "keyboard" because "idea" does not change it.
  EXPECT_EQ(note(id, "title || '|' || summary || '|' || note_type || '|' || processing_status || '|' || "
                     "content_revision"),
            "Cloud title|Cloud summary|keyboard|completed|0");
  EXPECT_EQ(tags_of(id), "Work");
  // The manual clock does not move during the run, so the start and completion stamps are both
  // this text and processingDurationMs is 0.
  const std::string now = time::format_timestamp(clock_.now(), time::UtcDesignator::PlusZero);
  EXPECT_EQ(note(id, "metadata"),
            R"({"actionItems":[],"detectedContentType":"idea","detectedTags":["Work","work","low"],)"
            R"("extractionSource":"cloud","kept":1,"noteDurationMs":4000,"pipelineVersion":"extract-v1.9",)"
            R"("processingCompletedAt":")" + now + R"(","processingDurationMs":0,"processingStartedAt":")" + now +
                R"(","projectHint":"Roadmap","rawText":"remember the roadmap idea","taskAutoSyncEnabled":false,)"
                R"("taskAutoSyncLongMeetingEligible":false,"taskAutoSyncMeetingMinDurationMs":600000,)"
                R"("taskAutoSyncReason":"disabled","taskAutoSyncRequested":false,"taskProposals":[],)"
                R"("workout":null,"workoutReview":false,"workoutSessionParserFallback":false,)"
                R"("workoutSessionSets":0,"workoutSessionSynced":false,"workoutSessionsDeletedBeforeSync":0,)"
                R"("workoutSource":"cloud"})");
  EXPECT_EQ(completions().size(), 1U);
}

TEST_F(DictationExtractionTest, SignedOutTheRulesExtractAndAMetadataTextThatIsNoObjectIsReplaced) {
  const auto id = make_note("call the dentist tomorrow");
  // Valid JSON, but an array, so there are no keys to merge into. The run writes a new object
  // instead of failing.
  exec(fmt::format("UPDATE notes SET metadata = '[1,2]' WHERE id = {}", id));
  run(id, "call the dentist tomorrow");
  EXPECT_EQ(meta(id, "extractionSource"), "heuristic");
  EXPECT_EQ(note(id, "json_type(metadata) || '|' || processing_status"), "object|completed");
  EXPECT_EQ(completions().size(), 1U);
}

TEST_F(DictationExtractionTest, ARefusedFinalWriteLeavesTheNoteFailedWithTheStoreError) {
  const auto id = make_note("call the dentist tomorrow");
  // The trigger refuses only updates that set the status to 'completed'. The later write that
  // marks the note 'failed' and stores the error still passes, which is what the test reads.
  exec("CREATE TRIGGER refuse_ai_result BEFORE UPDATE ON notes WHEN NEW.processing_status = 'completed' "
       "BEGIN SELECT RAISE(ABORT, 'ai write refused'); END;");
  run(id, "call the dentist tomorrow");
  EXPECT_EQ(note(id, "processing_status || '|' || title"), "failed|call the dentist tomorrow");
  const std::string error = note(id, "processing_error");
  EXPECT_TRUE(error.starts_with("Failed to persist dictation AI output: Database error: ")) << error;
  EXPECT_NE(error.find("ai write refused"), std::string::npos) << error;
  // A failed run still announces its end, so a listener waiting for the note is not left hanging.
  EXPECT_EQ(completions().size(), 1U);
}

TEST_F(DictationExtractionTest, ANoteDeletedDuringTheExtractionGetsNoStatusWrite) {
  sign_in();
  const auto id = make_note("some text");
  script_extraction({});
  // The hook runs while the backend holds the request, after the run has set the note to
  // 'processing'. The deleted row therefore keeps that status: the final write no longer touches
  // it, though the completion event is still sent.
  backend_.hold_next("POST", "/api/cloud/extract",
                     [&] { exec(fmt::format("UPDATE notes SET deleted_at = '2025-01-01T00:00:00+00:00' WHERE id = {}",
                                            id)); });
  run(id, "some text");
  EXPECT_EQ(note(id, "processing_status || '|' || title"), "processing|some text");
  EXPECT_EQ(completions().size(), 1U);
}

TEST_F(DictationExtractionTest, AUserEditDuringTheRunLimitsTheWriteToStatusAndEmbedding) {
  sign_in();
  const auto id = make_note("some text");
  script_extraction({});
  // The edit lands between the start of the run and its final write. The ASSERTs inside the lambda
  // leave only the lambda, not the test; a failed edit would then also show in the metadata
  // compared below.
  backend_.hold_next("POST", "/api/cloud/extract", [&] {
    auto conn = state().db()->acquire();
    ASSERT_TRUE(conn);
    ASSERT_TRUE(db::NoteRepository().update_metadata(**conn, owner(), id, R"({"mine":true})"));
  });
  run(id, "some text");
  // The user's metadata and the old title win over "Cloud title", yet the status must still reach
  // 'completed', or the note would look unfinished for good.
  EXPECT_EQ(note(id, "title || '|' || metadata || '|' || processing_status"), R"(some text|{"mine":true}|completed)");
  EXPECT_TRUE(logged("Skipping stale dictation AI fields after a user edit"));
  EXPECT_EQ(completions().size(), 1U);
}

// In both cases the fields of the reply are discarded and the note is still completed. They differ
// only in the event: after an account switch the completion is withheld, after a privacy change it
// is delivered.
TEST_F(DictationExtractionTest, AnAccountSwitchDeliversNothingAndAPrivacyChangeStillCompletes) {
  struct Case {
    const char* name;
    bool switch_account;
    std::size_t delivered;
  };
  const Case kCases[] = {{"account switch", true, 0}, {"privacy change", false, 1}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Each case needs an app of its own, since the first one leaves the store signed out.
    app_.reset();
    sign_in();
    const auto id = make_note("some text");
    const std::string metadata_before = note(id, "metadata");
    script_extraction({});
    // Both changes happen after run() has built its job, so the job holds the fence and the
    // privacy generation from before. Made any earlier, they would go unnoticed.
    backend_.hold_next("POST", "/api/cloud/extract", [&] {
      if (c.switch_account) {
        store().clear();  // signed out while the backend works
      } else {
        state().capture().privacy_generation()->fetch_add(1);
      }
    });
    run(id, "some text");
    EXPECT_EQ(text(fmt::format("SELECT title || '|' || processing_status FROM notes WHERE id = {}", id)),
              "some text|completed");
    EXPECT_EQ(note(id, "metadata"), metadata_before);
    EXPECT_EQ(completions().size(), c.delivered);
  }
}

TEST_F(DictationExtractionTest, NoteTypesFollowTheContentOnlyForVoiceKeyboardAndPlainNotes) {
  sign_in();
  struct Case {
    const char* stored_type;
    const char* content_type;
    const char* expected_type;
  };
  // Read as stored type, detected type, expected type. "voice", "keyboard" and "note" give way to
  // "meeting" and "task", but "journal" leaves "keyboard" as it is. A note already typed "task" or
  // "workout" keeps its type whatever is detected.
  const Case kCases[] = {
      {"keyboard", "meeting", "meeting"}, {"voice", "task", "task"},     {"note", "meeting", "meeting"},
      {"keyboard", "journal", "keyboard"}, {"task", "meeting", "task"},  {"workout", "task", "workout"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.stored_type) + " + " + c.content_type);
    const auto id = make_note("some text");
    exec(fmt::format("UPDATE notes SET note_type = '{}' WHERE id = {}", c.stored_type, id));
    script_extraction({{"content_type", c.content_type}});
    run(id, "some text");
    EXPECT_EQ(note(id, "note_type"), c.expected_type);
  }

  // A note already stored as a meeting is guarded further: its title, summary and metadata stay
  // untouched as well, and only the status moves on.
  const auto meeting = make_note("some text");
  exec(fmt::format("UPDATE notes SET note_type = 'meeting' WHERE id = {}", meeting));
  // Without the COALESCE a missing summary would make the whole text NULL, and the comparison
  // after the run would no longer see a changed title or metadata.
  const std::string before = note(meeting, "title || '|' || COALESCE(summary, '') || '|' || metadata");
  script_extraction({{"content_type", "task"}});
  run(meeting, "some text");
  EXPECT_EQ(note(meeting, "title || '|' || COALESCE(summary, '') || '|' || metadata"), before);
  EXPECT_EQ(note(meeting, "note_type || '|' || processing_status"), "meeting|completed");
}

// The backend says "other", but the transcript itself parses as sets and repetitions (3x10, 4x8),
// so the parser's result overrides the classification. Because the reply did not support it, the
// workout is flagged for review.
TEST_F(DictationExtractionTest, TheParserPromotesAMissedWorkoutAndStoresItsSession) {
  sign_in();
  constexpr std::string_view kLog = "workout log: bench press 3x10 at 60 kg, squats 4x8 at 80 kg";
  const auto id = make_note(kLog);
  script_extraction({{"content_type", "other"}});
  run(id, std::string(kLog));
  EXPECT_EQ(meta(id, "detectedContentType"), "workout");
  EXPECT_EQ(meta(id, "workoutSource"), "parser");
  EXPECT_EQ(meta(id, "workoutReview"), "1");
  EXPECT_EQ(meta(id, "workoutSessionParserFallback"), "1");
  EXPECT_EQ(meta(id, "workoutSessionSynced"), "1");
  EXPECT_NE(meta(id, "workoutSessionSets"), "0");
  // The scripted reply has no tags, so both come from the promotion to a workout.
  EXPECT_EQ(tags_of(id), "fitness,workout");
  EXPECT_EQ(note(id, "note_type"), "workout");
  EXPECT_EQ(text(fmt::format("SELECT COUNT(*) FROM workout_sessions WHERE note_id = {}", id)), "1");
  EXPECT_EQ(events_of({"workouts-updated"}).size(), 1U);
}

TEST_F(DictationExtractionTest, WorkoutClassificationsWithoutMetricsAreWithdrawn) {
  sign_in();
  const auto id = make_note("some text");
  // "Squat" has a name but no measured value, so the workout is not believed. The record has an
  // action item and becomes a "task". The tags that speak of training go too, matched trimmed and
  // without case (" Gym ", "TRAINING"), while "legs" stays.
  script_extraction({{"content_type", "workout"},
                     {"workout_data", {{"exercises", {{{"name", "Squat"}}}}}},
                     {"action_items", {{{"text", "Call Ana"}, {"priority", "high"}}}},
                     {"tags",
                      {{{"name", " Gym "}, {"confidence", 0.9}, {"category", "topic"}},
                       {{"name", "TRAINING"}, {"confidence", 0.9}, {"category", "topic"}},
                       {{"name", "legs"}, {"confidence", 0.9}, {"category", "topic"}}}}});
  run(id, "some text");
  EXPECT_EQ(meta(id, "detectedContentType"), "task");
  EXPECT_EQ(note(id, "json_type(metadata, '$.workout') || '|' || note_type"), "null|task");
  EXPECT_EQ(tags_of(id), "legs");
  EXPECT_EQ(text("SELECT COUNT(*) FROM workout_sessions"), "0");
  EXPECT_TRUE(logged("Dictation background extraction downgraded workout classification"));
}

TEST_F(DictationExtractionTest, BlocksComeFromTheTranscriptAndAFailedSaveWritesNoSets) {
  sign_in();
  constexpr std::string_view kCircuit = "3 rounds of 10 push-ups and 15 squats";
  // Exercises only, with no blocks: the single block found in the stored metadata must come from
  // the "3 rounds of" in the transcript, which is why the source reads "fallback".
  const nlohmann::json workout{
      {"exercises", {{{"name", "Push-up"}, {"reps", 10}}, {{"name", "Squat"}, {"reps", 15}}}}};
  const auto stored = make_note(kCircuit);
  script_extraction({{"content_type", "workout"}, {"workout_data", workout}});
  run(stored, std::string(kCircuit));
  EXPECT_EQ(meta(stored, "workoutSource"), "fallback");
  EXPECT_EQ(meta(stored, "workoutReview"), "1");
  EXPECT_EQ(note(stored, "json_array_length(metadata, '$.workout.blocks')"), "1");
  EXPECT_EQ(meta(stored, "workoutSessionSynced"), "1");
  EXPECT_EQ(events_of({"workouts-updated"}).size(), 1U);

  // Created only after the first run, whose session must be stored. From here on each insert of a
  // session fails, which must cost the note its session but not its completion.
  exec("CREATE TRIGGER refuse_sessions BEFORE INSERT ON workout_sessions BEGIN SELECT RAISE(ABORT, 'no'); END;");
  const auto failed = make_note(kCircuit);
  script_extraction({{"content_type", "workout"}, {"workout_data", workout}});
  run(failed, std::string(kCircuit));
  EXPECT_EQ(meta(failed, "workoutSessionSynced"), "0");
  EXPECT_EQ(meta(failed, "workoutSessionSets"), "0");
  EXPECT_EQ(meta(failed, "workoutReview"), "1");
  EXPECT_EQ(note(failed, "processing_status"), "completed");
  // run() cleared the event of the first note, so an empty list speaks for the failed save alone.
  EXPECT_TRUE(events_of({"workouts-updated"}).empty());
  EXPECT_TRUE(logged("Failed to sync dictation workout session"));
}

TEST(DictationStructuredMetrics, OnlyMeasuredExercisesRoundsAndItemsCount) {
  struct Case {
    const char* name;
    std::optional<ai::WorkoutData> workout;
    bool structured;
  };
  // The false cases mark the edges: a blank name cancels the reps beside it, and a height alone is
  // no metric. Notes on a named exercise do count, and a block counts through its rounds alone or
  // through a value on one of its items.
  const Case kCases[] = {
      {"no workout", std::nullopt, false},
      {"names only", ai::WorkoutData{.exercises = {{.name = "Squat"}}}, false},
      {"a blank name with reps", ai::WorkoutData{.exercises = {{.name = " ", .reps = 5}}}, false},
      {"height does not count", ai::WorkoutData{.exercises = {{.name = "Box jump", .height_meters = 0.6F}}}, false},
      {"reps", ai::WorkoutData{.exercises = {{.name = "Squat", .reps = 5}}}, true},
      {"notes", ai::WorkoutData{.exercises = {{.name = "Squat", .notes = "slow"}}}, true},
      {"rounds", ai::WorkoutData{.blocks = {{.rounds = 3}}}, true},
      {"an item's calories", ai::WorkoutData{.blocks = {{.items = {{.exercise = "Row", .calories = 20}}}}}, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(dictation::workout_data_has_structured_metrics(c.workout), c.structured);
  }
}

// The phrase in the transcript is enough to create the tasks: the reason is "explicit_request"
// although taskAutoSyncEnabled stays 0.
TEST_F(DictationExtractionTest, AnExplicitRequestMakesTasksWithTheirPayload) {
  sign_in();
  constexpr std::string_view kText = "ajoute dans mes tâches appeler Ana";
  const auto id = make_note(kText);
  {
    auto conn = state().db()->acquire();
    ASSERT_TRUE(conn);
    ASSERT_TRUE(db::ProjectRepository().create(**conn, state().user().id, owner(), {.name = "Roadmap 2026"}));
  }
  // The first two items both reduce to "appeler ana", so three items give two tasks and the first
  // one's priority, "high", is kept. 2026-02-30 is no calendar date and is dropped, so that task
  // has no due date. The hint "roadmap" finds the project "Roadmap 2026" by part of its name and
  // without case.
  script_extraction({{"project_hint", "roadmap"},
                     {"action_items",
                      {{{"text", " Appeler  Ana "}, {"priority", "high"}, {"due_date", "2026-02-30"}},
                       {{"text", "appeler ana"}, {"priority", "low"}},
                       {{"text", "Send the deck"}, {"priority", "medium"}, {"due_date", "2026-03-02"},
                        {"assignee", "Bo"}}}}});
  run(id, std::string(kText));
  EXPECT_EQ(meta(id, "taskAutoSyncReason"), "explicit_request");
  EXPECT_EQ(meta(id, "taskAutoSyncEnabled"), "0");
  EXPECT_EQ(meta(id, "taskProposalsAutoSynced"), "1");
  EXPECT_EQ(meta(id, "taskProposalsSyncedCount"), "2");
  // Synced items are no longer proposals (0), but all three stay listed as action items, the
  // duplicate included. The note's project_id column must agree with the project id in its
  // metadata.
  EXPECT_EQ(note(id, "json_array_length(metadata, '$.taskProposals') || '|' || "
                     "json_array_length(metadata, '$.actionItems') || '|' || project_id"),
            "0|3|" + meta(id, "projectResolvedId"));
  // A title is trimmed at its ends and keeps its inner double space. The collapsed, lower-cased
  // form serves only to find duplicates.
  EXPECT_EQ(tasks_of(id), "Appeler  Ana|Send the deck");
  const std::string project = meta(id, "projectResolvedId");
  // The first task has neither assignee nor due date, and its payload asks for a review; the
  // second, read below, has both and does not.
  EXPECT_EQ(text(fmt::format("SELECT priority || '|' || review_status || '|' || action_type || '|' || source_text "
                             "|| '|' || COALESCE(due_date, 'none') || '|' || project_id || '|' || action_payload FROM "
                             "tasks WHERE note_id = {} ORDER BY id LIMIT 1",
                             id)),
            fmt::format(R"(high|approved|task|Appeler  Ana|none|{}|{{"flags":{{"hasAssignee":false,)"
                        R"("hasDueDate":false,"needsReview":true,"priority":"high","projectResolved":true}},)"
                        R"("note":{},"projectHint":"roadmap","source":"dictation_auto_sync"}})",
                        project, id));
  EXPECT_EQ(text(fmt::format("SELECT due_date || '|' || assignee || '|' || json_extract(action_payload, "
                             "'$.flags.needsReview') FROM tasks WHERE note_id = {} ORDER BY id DESC LIMIT 1",
                             id)),
            "2026-03-02|Bo|0");
  // One event for the whole batch, not one for each of the two tasks.
  EXPECT_EQ(events_of({"tasks-updated"}).size(), 1U);
}

TEST_F(DictationExtractionTest, ThePolicyFollowsMeetingLengthSettingAndItems) {
  sign_in();
  struct Case {
    const char* name;
    const char* content_type;
    std::int64_t duration_ms;
    std::optional<std::string> setting;
    bool with_item;
    std::string reason;
    std::string tasks;
  };
  // The meeting limit is inclusive: 10 * 60 * 1000 = 600000 ms syncs, 599999 does not. The setting
  // syncs notes of other types too, but with no items there is nothing to sync and the reason
  // turns to "manual_review".
  const Case kCases[] = {
      {"a meeting of ten minutes", "meeting", 600000, std::nullopt, true, "long_meeting", "Call Ana"},
      {"one millisecond short", "meeting", 599999, std::nullopt, true, "disabled", ""},
      {"the setting on", "idea", 1000, "true", true, "legacy_setting", "Call Ana"},
      {"no items and the setting on", "idea", 1000, "true", false, "manual_review", ""},
      {"no items", "idea", 1000, std::nullopt, false, "disabled", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // The cases share one database, so a value set by an earlier case would otherwise carry over
    // into the next.
    exec("DELETE FROM settings WHERE key = 'dictationAutoSyncTaskProposals'");
    if (c.setting) set_setting("dictationAutoSyncTaskProposals", *c.setting);
    const auto id = make_note("some text", c.duration_ms);
    nlohmann::json items = nlohmann::json::array();
    if (c.with_item) items.push_back({{"text", "Call Ana"}, {"priority", "medium"}});
    script_extraction({{"content_type", c.content_type}, {"action_items", items}});
    run(id, "some text");
    EXPECT_EQ(meta(id, "taskAutoSyncReason"), c.reason);
    EXPECT_EQ(meta(id, "noteDurationMs"), std::to_string(c.duration_ms));
    EXPECT_EQ(tasks_of(id), c.tasks);
    const bool synced = !c.tasks.empty();
    // An item is either a task or still a proposal. One proposal is left only when there was an
    // item and the policy did not sync it.
    EXPECT_EQ(note(id, "json_array_length(metadata, '$.taskProposals')"), synced || !c.with_item ? "0" : "1");
    // Without a sync the key is not written at all, which reads as "NULL" and not as "0".
    EXPECT_EQ(meta(id, "taskProposalsAutoSynced"), synced ? "1" : "NULL");
  }
}

// A sync can succeed without creating anything: the flag is 1, the count 0. The stored "CALL ana"
// and the extracted "Call   Ana" both reduce to "call ana", so the item counts as present and its
// proposal is cleared.
TEST_F(DictationExtractionTest, ItemsAllAlreadyStoredSyncNothingAndAnnounceNothing) {
  sign_in();
  const auto id = make_note("create tasks please");
  {
    auto conn = state().db()->acquire();
    ASSERT_TRUE(conn);
    ASSERT_TRUE(tasks::TaskRepository().create_with_owner(**conn, {.title = "CALL ana", .note_id = id}, owner(),
                                                          state().user().id));
  }
  script_extraction({{"action_items", {{{"text", "Call   Ana"}, {"priority", "medium"}}}}});
  run(id, "create tasks please");
  EXPECT_EQ(meta(id, "taskProposalsAutoSynced"), "1");
  EXPECT_EQ(meta(id, "taskProposalsSyncedCount"), "0");
  EXPECT_EQ(note(id, "json_array_length(metadata, '$.taskProposals')"), "0");
  EXPECT_EQ(tasks_of(id), "CALL ana");
  EXPECT_TRUE(events_of({"tasks-updated"}).empty());
}

TEST(DictationTaskRequests, PhrasesAreFoundInTheAsciiLowerCasedTranscript) {
  struct Case {
    const char* text;
    bool requested;
  };
  // Only ASCII letters are lowered. "ADD TO TASKS" therefore matches, while the capital É in
  // "CRÉE" stays as it is and does not match "crée". "add a task" is close in meaning but is not
  // one of the phrases.
  const Case kCases[] = {{"Please ADD TO TASKS the review", true}, {"Crée une tâche pour lundi", true},
                         {"CRÉE une tâche", false},                 {"", false},
                         {"add a task", false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(dictation::transcript_requests_task_auto_sync(c.text), c.requested);
  }
  // Trims the ends, turns each run of spaces and tabs into one space and lowers the case.
  EXPECT_EQ(dictation::normalize_task_title_for_dedupe("  Call \t ANA  now "), "call ana now");
}

}  // namespace
}  // namespace orlix::testing
