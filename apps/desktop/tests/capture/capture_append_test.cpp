// stop_and_append on the fakes: the refusals that leave the recording running, the stored capture and the note's
// rebuilt transcript, redact mode, the live text, a privacy change during the transcription, and the three
// enrichment routes of the appended note: the rules inline, the backend's cascade in the background, and the AI
// processor's task with its gate, formatting, list operations, interaction log and agent task.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "auth_store/auth_store.h"
#include "capture/capture_app_test.h"
#include "enrichment/append_ai_task.h"
#include "capture/audio_liveness.h"
#include "orlix/ai/processor.h"
#include "orlix/ai/testing/fake_language_model_server.h"
#include "orlix/ai/testing/language_model_test_client.h"
#include "orlix/ai/testing/fake_model_runner.h"
#include "orlix/db/bound_query.h"
#include "orlix/db/repository/note_recordings.h"
#include "orlix/db/transaction.h"
#include "support/fake_backend.h"

namespace orlix::testing {
namespace {

using namespace std::chrono_literals;
using ai::testing::FakeLanguageModelServer;

constexpr std::string_view kNoSpeech = "No speech detected. Try speaking closer to the microphone.";
// The extraction reply of the AI tests. Its values are checked further down: the title and summary
// in the note's row, "idea" in the task's output, and the summary's ten characters in a log line.
constexpr std::string_view kExtraction =
    R"({"title":"Appended","summary":"Both parts","content_type":"idea","tags":[],"action_items":[],"people":[],)"
    R"("sentiment":"neutral"})";

// The append tests' app, on notes seeded as completed with one recording each.
class AppendTest : public CaptureAppTest {
 protected:
  // The note's own transcript.
  std::string transcript(std::int64_t note_id) {
    // Goes through the note's own transcription_id, so it reads the merged text; the words of
    // single recordings hang on note_recordings instead.
    return text(fmt::format(
        "SELECT transcriptions.text FROM notes JOIN transcriptions ON transcriptions.id = notes.transcription_id "
        "WHERE notes.id = {}",
        note_id));
  }
  // `flags` is a JSON object holding just the settings to change. The reply carries a value after
  // "ok:", hence the comparison of three characters.
  void set_privacy(std::string_view flags) {
    ASSERT_EQ(call("update_privacy_config", R"({"input":)" + std::string(flags) + "}").substr(0, 3), "ok:");
  }
  // A completed note of `owner_key` whose one recording's transcript is `words`.
  std::int64_t seed_note(std::string_view words, db::NoteType type = db::NoteType::Voice,
                         std::string owner_key = "local:default") {
    // Writes straight to the database, so a test needs no earlier capture. The default owner is
    // the one signed-out commands act for; a signed-in test must pass its own key or the append
    // answers "Note not found".
    auto conn = state().db()->acquire();
    EXPECT_TRUE(conn);
    // One transaction: the start-up's resumption of interrupted enrichments must never see the note pending.
    auto seeding = db::Transaction::begin_batch(**conn);
    EXPECT_TRUE(seeding);
    // Creates the recording, transcription and note rows together. The WAV is a path and no file
    // is written, and the duration of 1000 ms later places the following clip on the time line.
    auto rows = db::NoteRecordingRepository(state().clock())
                    .create_pending_capture(**conn, {.owner_key = std::move(owner_key),
                                                     .file_path = (app().dir.path() / fmt::format("seed-{}.wav", ++seeded_)).string(),
                                                     .duration_ms = 1000,
                                                     .file_size_bytes = 32044,
                                                     .note_type = type});
    EXPECT_TRUE(rows);
    // Turns the pending rows into a finished note. `words` is pasted into the SQL as it is, so it
    // must not hold a single quote.
    EXPECT_TRUE((*conn)->execute_script(fmt::format(
        "UPDATE transcriptions SET text = '{}' WHERE id = {}; UPDATE notes SET processing_status = 'completed', "
        "title = 'First' WHERE id = {};",
        words, rows->transcription.id, rows->note.id)));
    EXPECT_TRUE(seeding->commit());
    return rows->note.id;
  }
  // A capture that is running, whose stop gives one second of audio and whose transcript is `words`.
  void start_capture(std::string_view words = "beta") {
    // This overload hides the base's, whose first argument is the command's JSON; here the first
    // argument is the transcript.
    CaptureAppTest::start_capture();
    // The leading blank must be trimmed, since the tests expect "beta". The segment's end of 900
    // outlasts the one-second clip: the time line test sees it cut at the clip's end.
    whisper_->set_run({.segments = {{" " + std::string(words), 0, 900}}, .language = "en"});
  }
  // Gives the raw "ok:..." or "err:..." text, for tests that expect a refusal or want to look at
  // the reply themselves.
  std::string append(std::int64_t note_id) { return call("stop_and_append", fmt::format(R"({{"noteId":{}}})", note_id)); }
  // A stop_and_append that must succeed; its reply is shown when it does not.
  ::testing::AssertionResult appended(std::int64_t note_id) {
    // An AssertionResult lets ASSERT_TRUE stop the test itself and still print the reply; an
    // ASSERT inside a void helper would leave just the helper.
    const auto reply = append(note_id);
    if (reply.starts_with("ok:")) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "stop_and_append answered " << reply;
  }
  // Waits until a log line starting with `start` was written.
  void wait_for_log(std::string_view start) {
    // Real time, not the app's manual clocks, which move only when a test moves them. The 30
    // seconds bound a hang and do not slow a passing run.
    const auto limit = std::chrono::steady_clock::now() + 30s;
    while (!logged(start)) {
      ASSERT_LT(std::chrono::steady_clock::now(), limit) << "never logged: " << start;
      std::this_thread::yield();
    }
  }
  // Waits until the agent state is idle again (the background routes end with the note's reset).
  void wait_for_idle() {
    // Idle is also the state before a pipeline starts, so call this after something proves the
    // work began or ended, such as the note-ai-complete event, which precedes the return to idle.
    const auto limit = std::chrono::steady_clock::now() + 30s;
    while (state().agent().current_state().kind() != agent::AgentStateKind::Idle) {
      ASSERT_LT(std::chrono::steady_clock::now(), limit) << "the note's pipeline never ended";
      std::this_thread::yield();
    }
  }

  // Raised before use, so the first file is seed-1.wav and no two notes of a test share a path.
  int seeded_ = 0;
};

// --- the command ---

TEST_F(AppendTest, TheNewCaptureJoinsTheNotesTranscriptOldestFirst) {
  const auto id = seed_note("alpha");
  start_capture("beta");
  // Drops what the start of the capture emitted; the exact lists at the end then cover the stop
  // and the append alone.
  app().events.clear();
  app().fakes.indicators.clear();
  const auto reply = ok_value("stop_and_append", fmt::format(R"({{"noteId":{}}})", id));
  EXPECT_EQ(reply["noteId"], id);
  EXPECT_EQ(reply["transcription"]["text"], "beta") << "the reply describes the new capture alone";
  EXPECT_EQ(reply["transcription"]["provider"], "WhisperLocal");
  EXPECT_EQ(reply["durationMs"], 1000);
  EXPECT_FALSE(reply["transcription"]["segments"].empty());
  // Clips are joined by one blank line, the older one first.
  EXPECT_EQ(transcript(id), "alpha\n\nbeta");
  EXPECT_TRUE(logged(fmt::format("Merged 2 recording transcriptions into note {}", id)));
  EXPECT_EQ(text("SELECT COUNT(*) FROM note_recordings WHERE note_id = " + std::to_string(id)), "2");
  // The highest id is the recording just made. Its row holds its own words and, as the closing 1
  // says, its segments.
  EXPECT_EQ(text("SELECT text || '|' || provider || '|' || (word_timestamps IS NOT NULL) FROM transcriptions "
                 "WHERE recording_id = (SELECT MAX(id) FROM recordings)"),
            "beta|WhisperLocal|1");
  EXPECT_EQ(text("SELECT file_path FROM recordings ORDER BY id DESC LIMIT 1"), reply["filePath"].get<std::string>());
  EXPECT_FALSE(std::filesystem::exists(reply["filePath"].get<std::string>() + ".recovery.json"))
      << "stored and linked: nothing is left for the next start to recover";
  // The capture joined the seeded note and left no note of its own behind.
  EXPECT_EQ(text("SELECT COUNT(*) FROM notes"), "1");

  // Signed out, no processor: the rules enrich the merged text before the reply.
  EXPECT_EQ(text("SELECT processing_status FROM notes"), "completed");
  // The rules leave their mark in the metadata; other tests read this value to tell which route
  // enriched a note.
  EXPECT_EQ(meta(id, "analysisProvider"), "heuristic");
  EXPECT_EQ(text("SELECT COUNT(*) FROM agent_tasks"), "0");
  const auto n = std::to_string(id);
  // The whole order is fixed: the completion event falls between "processing" and "idle" because
  // the rules run inside the command.
  EXPECT_EQ(events_of({"agent-state", "recording-state", "note-ai-complete"}),
            (std::vector<std::string>{R"(agent-state:"transcribing")", R"(recording-state:"processing")",
                                      R"(agent-state:"processing")", "note-ai-complete:" + n, R"(agent-state:"idle")",
                                      R"(recording-state:"idle")"}));
  // Compared whole, repeats included: the processing tooltip is set twice and the menu once.
  EXPECT_EQ(app().fakes.indicators.calls(),
            (std::vector<std::string>{"tooltip:ORLIX \u2014 Processing", "tooltip:ORLIX \u2014 Processing",
                                      "menu:processing", "tooltip:ORLIX", "menu:idle"}));
  // The owner remembered for the capture is dropped with it, so the next capture starts without
  // one.
  EXPECT_FALSE(state().capture().capture_owner_context());
}

TEST_F(AppendTest, EachAppendRebuildsTheTranscriptFromTheClipsAsTheyWereSpoken) {
  // The test clock stands still: every link carries the same time, and the order they were made in holds.
  const auto id = seed_note("alpha");
  // It takes a second append to show the rebuild: starting from the already merged "alpha\n\nbeta"
  // and adding the clips again would repeat words.
  start_capture("beta");
  ASSERT_TRUE(appended(id));
  start_capture("gamma");
  ASSERT_TRUE(appended(id));
  EXPECT_EQ(transcript(id), "alpha\n\nbeta\n\ngamma") << "the first clip's words are not repeated";
  // Reads the linked rows in the order they were made. The first still says "alpha" while the
  // note's text has three parts, so the merged text lives in a row of its own.
  EXPECT_EQ(text(fmt::format("SELECT group_concat(t.text, '|') FROM (SELECT transcriptions.text FROM note_recordings "
                             "JOIN transcriptions ON transcriptions.id = note_recordings.transcription_id WHERE "
                             "note_recordings.note_id = {} ORDER BY note_recordings.id) AS t",
                             id)),
            "alpha|beta|gamma")
      << "each recording keeps its own words";
}

// The timed transcript follows the text: every clip's segments, cut at its end (each capture here lasts one
// second) and moved by the clips before it.
TEST_F(AppendTest, TheNotesSegmentsCoverEveryClipOnOneTimeLine) {
  const auto id = seed_note("alpha");
  // The seed stores no segments, so one is written by hand. This must come before the first
  // append, while the note still points at the seeded recording's transcription.
  exec(fmt::format(R"(UPDATE transcriptions SET word_timestamps = '[{{"start_ms":0,"end_ms":800,"text":"alpha",)"
                   R"("speaker":null,"confidence":0.9}}]' WHERE id = (SELECT transcription_id FROM notes WHERE id = {}))",
                   id));
  start_capture("beta");
  ASSERT_TRUE(appended(id));
  start_capture("gamma");
  ASSERT_TRUE(appended(id));
  const auto segments = ok_value("get_note_segments", fmt::format(R"({{"noteId":{}}})", id));
  std::vector<std::string> placed;
  for (const auto& segment : segments) {
    placed.push_back(fmt::format("{}-{}:{}", segment["startMs"].get<std::uint64_t>(),
                                 segment["endMs"].get<std::uint64_t>(), segment["text"].get<std::string>()));
  }
  // The seed lasts 1000 ms, so beta moves from 0 to 1000 and its end, cut at 1000, lands on 2000.
  // Gamma moves by 1000 + 1000. Alpha keeps its end at 800: a short segment is not stretched to
  // fill its clip.
  EXPECT_EQ(placed, (std::vector<std::string>{"0-800:alpha", "1000-2000:beta", "2000-3000:gamma"}));
}

TEST_F(AppendTest, AClipWithoutSegmentsLaysTheWholeTextOut) {
  const auto id = seed_note("alpha");  // stored without segments
  start_capture("beta");
  ASSERT_TRUE(appended(id));
  // Beta has segments, yet the merged row stores none: a partial time line would leave alpha's
  // words out.
  EXPECT_EQ(text(fmt::format("SELECT COALESCE(word_timestamps, 'NULL') FROM transcriptions WHERE id = (SELECT "
                             "transcription_id FROM notes WHERE id = {})",
                             id)),
            "NULL");
  std::string words;
  // The command still answers with segments, laid out from the text. Where they are split is left
  // open, so the pieces are joined and searched for both words.
  for (const auto& segment : ok_value("get_note_segments", fmt::format(R"({{"noteId":{}}})", id))) {
    words += segment["text"].get<std::string>() + " ";
  }
  EXPECT_NE(words.find("alpha"), std::string::npos) << words;
  EXPECT_NE(words.find("beta"), std::string::npos) << words;
}

TEST_F(AppendTest, RefusalsBeforeTheStopLeaveTheRecordingRunning) {
  const auto mine = seed_note("alpha");
  // A note that exists but belongs to a signed-in account, while this test runs signed out. The
  // answer is the same as for an id that does not exist.
  const auto foreign = seed_note("other", db::NoteType::Voice, "auth:https://clerk.example:someone_else");
  struct Case {
    std::string name;
    std::string args;
    std::string reply;
  };
  const Case cases[] = {
      {"unknown_note", R"({"noteId":999})", "err:Note not found"},
      {"another_owners_note", fmt::format(R"({{"noteId":{}}})", foreign), "err:Note not found"},
      {"missing_id", "{}",
       "err:invalid args `noteId` for command `stop_and_append`: command stop_and_append missing required key noteId"},
  };
  // One capture serves the whole table, so it has to survive three refusals in a row and still be
  // appended at the end.
  start_capture();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(call("stop_and_append", c.args), c.reply);
    EXPECT_TRUE(audio().capture_active()) << "still recording";
  }
  EXPECT_EQ(text("SELECT COUNT(*) FROM recordings"), "2") << "only the two seeded ones";
  EXPECT_EQ(transcript(foreign), "other");
  EXPECT_TRUE(append(mine).starts_with("ok:")) << "the capture can still be appended";
}

TEST_F(AppendTest, NothingRecordingIsNoActiveRecording) {
  const auto id = seed_note("alpha");
  // The note is valid here, so the missing recording alone explains the refusal.
  EXPECT_EQ(append(id), "err:Audio error: No active recording");
}

TEST_F(AppendTest, ASilentCaptureIsRejectedAndTheNoteStaysAsItWas) {
  const auto id = seed_note("alpha");
  start_capture();
  // The recogniser is still scripted to say "beta", so the refusal comes from the audio and not
  // from an empty transcript.
  audio().set_keep_only_header(true);
  EXPECT_EQ(append(id), "err:" + std::string(kNoSpeech));
  EXPECT_EQ(transcript(id), "alpha");
  EXPECT_EQ(text("SELECT COUNT(*) FROM note_recordings"), "1");
  EXPECT_EQ(state().agent().current_state().kind(), agent::AgentStateKind::Idle);
  // The page hears that recording ended although the command failed; without this last event it
  // would go on showing "processing".
  EXPECT_EQ(events_of({"recording-state"}).back(), R"(recording-state:"idle")");
}

TEST_F(AppendTest, RedactModeStoresNeitherTheNewWordsNorTheirSegments) {
  // Set before the capture, so the whole append runs under one unchanged policy.
  set_privacy(R"({"redactMode":true})");
  const auto id = seed_note("alpha");
  start_capture("beta");
  const auto reply = ok_value("stop_and_append", fmt::format(R"({{"noteId":{}}})", id));
  // The caller still gets the real words; the mode concerns what is stored.
  EXPECT_EQ(reply["transcription"]["text"], "beta");
  EXPECT_EQ(text("SELECT text || '|' || COALESCE(word_timestamps, 'NULL') FROM transcriptions WHERE recording_id = "
                 "(SELECT MAX(id) FROM recordings)"),
            "[REDACTED]|NULL");
  // Alpha was seeded through SQL and so kept its words. The merge joins the stored texts as they
  // are and does not redact older clips.
  EXPECT_EQ(transcript(id), "alpha\n\n[REDACTED]");
}

TEST_F(AppendTest, TheLiveTextIsStoredWithoutSegments) {
  const auto id = seed_note("alpha");
  start_capture();
  // The recogniser would answer "beta"; the live session's text takes its place, and it comes
  // without timings.
  live_->start_session(std::string("from the live session"));
  const auto reply = ok_value("stop_and_append", fmt::format(R"({{"noteId":{}}})", id));
  EXPECT_EQ(reply["transcription"]["provider"], "Gladia-Live");
  EXPECT_TRUE(reply["transcription"]["segments"].empty());
  EXPECT_EQ(text("SELECT provider || '|' || COALESCE(word_timestamps, 'NULL') FROM transcriptions WHERE "
                 "recording_id = (SELECT MAX(id) FROM recordings)"),
            "Gladia-Live|NULL");
  EXPECT_EQ(transcript(id), "alpha\n\nfrom the live session");
}

TEST_F(AppendTest, APrivacyChangeDuringTheTranscriptionStoresNothing) {
  const auto id = seed_note("alpha");
  start_capture();
  // A shared counter, captured by value in the hook. Raising it stands for a change of the privacy
  // settings.
  auto counter = state().capture().privacy_generation();
  // The hook fires inside the recognition, after the stop has been accepted and before anything is
  // stored, which is the gap this test is about.
  whisper_->set_on_recognize([counter] { counter->fetch_add(1); });
  EXPECT_EQ(append(id),
            "err:Privacy settings changed while processing. The saved audio remains queued for a safe retry.");
  // The one recording is the seed: the finished transcript was thrown away and no row was written.
  EXPECT_EQ(text("SELECT COUNT(*) FROM recordings"), "1");
  EXPECT_EQ(transcript(id), "alpha");
  EXPECT_EQ(state().agent().current_state().kind(), agent::AgentStateKind::Idle);
}

// A cancel of the call stops its local run, as the stop's own call does: nothing is stored, and the capture's
// audio and sidecar stay for the next start to recover.
TEST_F(AppendTest, ACancelOfTheCallStopsItsLocalRunAndKeepsTheAudio) {
  const auto id = seed_note("alpha");
  start_capture();
  std::promise<void> began;
  auto run_began = began.get_future();
  // The promise can be set once, so the test relies on a single recognition. `began` is captured
  // by reference and outlives the run, which has ended by the time the reply is ready.
  whisper_->set_on_recognize([&began] { began.set_value(); });
  whisper_->hold_runs_until_stopped();
  std::stop_source cancel;
  // send() returns a future where call() would block, which leaves this thread free to cancel in
  // mid-run.
  auto reply = app().send("stop_and_append", fmt::format(R"({{"noteId":{}}})", id), cancel.get_token());
  // The cancel waits for the run to begin; an earlier one could end the command at a different
  // step and prove nothing about the recogniser.
  ASSERT_EQ(run_began.wait_for(30s), std::future_status::ready) << "the local run never began";
  cancel.request_stop();
  ASSERT_EQ(reply.wait_for(30s), std::future_status::ready) << "the run went on after the cancel";
  EXPECT_EQ(describe(reply.get()), "err:Transcription error: Local transcription was stopped");
  EXPECT_EQ(transcript(id), "alpha");
  EXPECT_EQ(text("SELECT COUNT(*) FROM recordings"), "1");
  EXPECT_EQ(state().agent().current_state().kind(), agent::AgentStateKind::Idle);
  std::size_t kept = 0;
  // The seed's path lies outside "audio" and was never written, so whatever is found here belongs
  // to the capture. Each matching name adds one to the count.
  for (const auto& entry : std::filesystem::directory_iterator(app().dir.path() / "audio")) {
    const std::string name = entry.path().filename().string();
    kept += name.ends_with(".wav") || name.ends_with(".recovery.json");
  }
  EXPECT_EQ(kept, 2u) << "the capture's WAV and its sidecar";
}

TEST_F(AppendTest, ARecordingRowThatCannotBeStoredKeepsTheAudioAndItsSidecar) {
  const auto id = seed_note("alpha");
  start_capture();
  // Created after the seeding, which inserts a recording itself and would be refused as well.
  // ABORT fails the insert as a database error would.
  exec("CREATE TRIGGER refuse_recordings BEFORE INSERT ON recordings BEGIN SELECT RAISE(ABORT, 'disk full'); END;");
  const auto reply = append(id);
  // Just the start is compared, because the database's own message follows it.
  EXPECT_TRUE(reply.starts_with("err:Failed to save recording: ")) << reply;
  EXPECT_EQ(transcript(id), "alpha");
  bool sidecar_left = false;
  for (const auto& entry : std::filesystem::directory_iterator(app().dir.path() / "audio")) {
    if (entry.path().string().ends_with(".recovery.json")) sidecar_left = true;
  }
  EXPECT_TRUE(sidecar_left) << "the next start recovers the audio";
}

// --- routes ---

TEST_F(AppendTest, OfflineOnlyRunsTheRulesWithoutATaskOrTheBackend) {
  FakeBackend backend;
  // The address is in the environment before sign_in() builds the app on first use.
  ScopedEnv backend_url{"ORLIX_BACKEND_URL", backend.base_url()};
  sign_in();
  set_privacy(R"({"offlineOnly":true})");
  // The note is seeded under the owner of the signed-in session; under the default key the append
  // would not find it.
  const auto id = seed_note("alpha", db::NoteType::Voice, state().capture().current_capture_owner_context().owner_key);
  start_capture("buy milk");
  ASSERT_TRUE(appended(id));
  EXPECT_EQ(text("SELECT processing_status FROM notes"), "completed");
  EXPECT_EQ(meta(id, "analysisProvider"), "heuristic");
  EXPECT_EQ(text("SELECT COUNT(*) FROM agent_tasks"), "0");
  // Being signed in with a reachable backend makes the empty lists meaningful: neither an
  // extraction nor a token refresh was sent.
  EXPECT_TRUE(backend.requests("/api/cloud/extract").empty());
  EXPECT_TRUE(backend.requests("/api/auth/refresh").empty());
}

// Signed-in appends without an AI processor, where the backend extracts after the reply. The tests
// hold that request back to make something happen while it is under way.
class CloudAppendTest : public AppendTest {
 protected:
  // This class's members are destroyed before the base's app_, so the clock is closed while the
  // backend still stands. app_ is tested directly because app() would start an app just to close
  // it.
  void TearDown() override {
    if (app_) app_->steady.close();
  }
  // Signing in comes first: the owner key is taken from the session, and the note must carry it to
  // be found.
  std::int64_t signed_in_note() {
    sign_in();
    return seed_note("alpha", db::NoteType::Voice, state().capture().current_capture_owner_context().owner_key);
  }
  static net::testing::TestHttpReply extraction_reply() {
    return {.status = 200,
            .headers = {{"Content-Type", "application/json"}},
            .body = R"({"title":"Errands","summary":"s","content_type":"task","prompt_version":"cloud-v7"})"};
  }
  // Declared before backend_url_, whose initialiser asks it for its address.
  FakeBackend backend_;
  ScopedEnv backend_url_{"ORLIX_BACKEND_URL", backend_.base_url()};
};

TEST_F(CloudAppendTest, SignedInWithoutAProcessorTheBackendExtractsAfterTheReply) {
  const auto id = signed_in_note();
  // The backend's transcript and the recogniser's script both say "beta", so the merged text is
  // the same whichever one serves the capture.
  backend_.script("POST", "/api/cloud/transcribe", {{.body = FakeBackend::transcript_stream("beta")}});
  backend_.script("POST", "/api/cloud/extract", {extraction_reply()});
  backend_.script("POST", "/api/cloud/format",
                  {{.status = 200,
                    .headers = {{"Content-Type", "application/json"}},
                    .body = R"({"formatted":"Alpha. Beta.","detected_mode":"notes","confidence":0.8})"}});
  std::promise<void> replied;
  auto reply_seen = replied.get_future().share();
  // The backend holds the extraction until the append has replied. If the command waited for the
  // extraction, the two would wait for each other and the test would hang.
  backend_.hold_next("POST", "/api/cloud/extract", [reply_seen] { reply_seen.wait(); });
  start_capture();
  const auto reply = append(id);
  replied.set_value();
  ASSERT_TRUE(reply.starts_with("ok:")) << reply;
  // The event comes before the state returns to idle, so both are awaited before the rows are
  // read.
  ASSERT_TRUE(app().events.wait_for("note-ai-complete"));
  wait_for_idle();
  EXPECT_EQ(text("SELECT title || '|' || processing_status FROM notes"), "Errands|completed");
  const auto extracts = backend_.requests("/api/cloud/extract");
  ASSERT_EQ(extracts.size(), 1u);
  // The extraction gets the whole merged transcript, not just the new clip.
  EXPECT_EQ(nlohmann::json::parse(extracts[0].body)["text"], "alpha\n\nbeta");
  EXPECT_TRUE(logged(fmt::format("Append path cloud-fallback extraction produced payload note_id={} source=cloud", id)));
  EXPECT_EQ(text("SELECT COUNT(*) FROM agent_tasks"), "0");
}

TEST_F(CloudAppendTest, APrivacyChangeDuringTheExtractionDropsThePayloadButNotTheEvent) {
  const auto id = signed_in_note();
  backend_.script("POST", "/api/cloud/extract", {extraction_reply()});
  auto privacy = state().capture().privacy_generation();
  // The extraction runs after the reply; a change before the reply would refuse the append itself.
  std::promise<void> replied;
  auto reply_seen = replied.get_future().share();
  // Waits for the reply and then raises the counter, so the change falls between the sent request
  // and its answer.
  backend_.hold_next("POST", "/api/cloud/extract", [reply_seen, privacy] {
    reply_seen.wait();
    privacy->fetch_add(1);
  });
  start_capture();
  const auto reply = append(id);
  replied.set_value();
  ASSERT_TRUE(reply.starts_with("ok:")) << reply;
  ASSERT_TRUE(app().events.wait_for("note-ai-complete"));
  wait_for_idle();
  // The title is still the seed's, so nothing of "Errands" was stored, yet the note leaves its
  // pending state and does not hang.
  EXPECT_EQ(text("SELECT title || '|' || processing_status FROM notes"), "First|completed");
  // The rules do not step in for the dropped payload either.
  EXPECT_EQ(meta(id, "analysisProvider"), "NULL");
  // The backend call itself sees the change ("stopped"), or the result is dropped after it ("discarded").
  EXPECT_TRUE(logged("Append extraction stopped after a privacy-policy change") ||
              logged("Append extraction result discarded after a privacy-policy change"));
}

TEST_F(CloudAppendTest, AnAccountSwitchDuringTheExtractionSuppressesTheEvent) {
  const auto id = signed_in_note();
  backend_.script("POST", "/api/cloud/extract", {extraction_reply()});
  auto store = state().auth_store();
  // As above: the switch comes while the extraction is under way, after the reply.
  std::promise<void> replied;
  auto reply_seen = replied.get_future().share();
  // The session changes while the request is open, so the result arrives for an account that is no
  // longer the current one.
  backend_.hold_next("POST", "/api/cloud/extract", [reply_seen, store] {
    reply_seen.wait();
    (void)store->begin_clerk_session_sync("sess_2");
  });
  start_capture();
  const auto reply = append(id);
  replied.set_value();
  ASSERT_TRUE(reply.starts_with("ok:")) << reply;
  // No event will come to wait for, so the log line marks the moment it was withheld; checking for
  // its absence earlier would prove nothing.
  wait_for_log("Suppressed capture event after account switch event=note-ai-complete");
  EXPECT_TRUE(events_of({"note-ai-complete"}).empty());
  // The note is finished all the same; the switch silences the announcement, not the stored state.
  EXPECT_EQ(text("SELECT processing_status FROM notes"), "completed");
}

// --- the AI processor's task ---

class AiAppendTest : public AppendTest {
 protected:
  // Puts a processor on the fake model server into the app's shared slot. It starts the app, so
  // knobs such as agent_toml_ must be set earlier. With embedder_loads false the factory fails,
  // and the note's processing with it.
  void install_processor(bool embedder_loads = true) {
    auto gemini = ai::testing::make_test_client(model_);
    auto runner = runner_;
    *state().ai_processor()->write() = std::make_shared<const ai::AiProcessor>(
        gemini,
        [runner, embedder_loads]() -> Result<std::shared_ptr<ai::Embedder>> {
          if (!embedder_loads) return error::Error::ai_processing("embedder unavailable");
          auto loaded = runner->load_embedding_model({});
          if (!loaded) return error::Error::ai_processing(loaded.error());
          return std::make_shared<ai::Embedder>(std::move(*loaded));
        },
        clock_);
  }
  // Appends to a seeded note and waits for the task's end.
  void append_and_wait(std::int64_t id, std::string_view words = "beta") {
    // Returns once the state is idle, after the task has written its rows, so callers can read the
    // database at once. Any model replies must be scripted before the call.
    start_capture(words);
    ASSERT_TRUE(appended(id));
    ASSERT_TRUE(app().events.wait_for("note-ai-complete"));
    wait_for_idle();
  }
  // Reads the first row without a filter, so it suits tests with a single task. COALESCE is needed
  // because joining a NULL message would turn the whole row into NULL.
  std::string task_row() { return text("SELECT agent_id || '|' || status || '|' || COALESCE(error_message, '') FROM agent_tasks"); }
  std::vector<std::string> log_files() {
    std::vector<std::string> out;
    const auto dir = app().layout().logs_dir;
    // A directory that was never created counts as no entries, since iterating over it would
    // throw.
    if (!std::filesystem::exists(dir)) return out;
    for (const auto& e : std::filesystem::directory_iterator(dir)) out.push_back(e.path().string());
    return out;
  }

  FakeLanguageModelServer model_;
  std::shared_ptr<ai::testing::FakeModelRunner> runner_ = std::make_shared<ai::testing::FakeModelRunner>();
};

TEST_F(AiAppendTest, AVoiceNoteIsProcessedFormattedStoredAndItsTaskCompleted) {
  install_processor();
  const auto id = seed_note("alpha");
  // Replies are served in this order, and extraction is asked before formatting; swapped, each
  // step would get the other's JSON.
  model_.script({FakeLanguageModelServer::text_reply(kExtraction),
                 FakeLanguageModelServer::text_reply(
                     R"({"content_type":"note","formatted_text":"Alpha. Beta.","confidence":0.9})")});
  append_and_wait(id);
  EXPECT_EQ(model_.request_count(), 2u) << "extraction and formatting; no list words";
  EXPECT_EQ(text("SELECT title || '|' || summary || '|' || processing_status FROM notes"),
            "Appended|Both parts|completed");
  EXPECT_EQ(meta(id, "pipelineVersion"), "extract-v1.9");
  EXPECT_EQ(meta(id, "rawText"), "alpha\n\nbeta");
  EXPECT_EQ(meta(id, "template"), "note");
  EXPECT_EQ(meta(id, "formattedText"), "Alpha. Beta.");
  // The cost of 2 matches the two requests, and so does the budget gate's count below.
  EXPECT_EQ(text("SELECT agent_id || '|' || status || '|' || actual_cost || '|' || json_extract(input_json, "
                 "'$.transcription') || '|' || json_extract(output_json, '$.metadata.content_type') FROM agent_tasks"),
            "note_append|completed|2|alpha\n\nbeta|idea");
  EXPECT_EQ(state().agent().api_gate()->used_today(), 2u);
  EXPECT_EQ(state().agent().metrics()->snapshot(state().steady_clock().now()).tasks_completed, 1u);
  EXPECT_EQ(log_files().size(), 1u) << "one interaction-log entry";
  // "alpha", two line breaks and "beta" make 5 + 2 + 4 = 11 characters.
  EXPECT_TRUE(logged(fmt::format("AI processing complete for note {}: input_chars=11, summary_chars=10", id)));
}

TEST_F(AiAppendTest, AMeetingNoteIsNotFormatted) {
  install_processor();
  const auto id = seed_note("alpha", db::NoteType::Meeting);
  // One reply is enough: a meeting gets the extraction and no formatting request, so no template
  // is stored.
  model_.script({FakeLanguageModelServer::text_reply(kExtraction)});
  append_and_wait(id);
  EXPECT_EQ(model_.request_count(), 1u);
  EXPECT_EQ(meta(id, "template"), "NULL");
  EXPECT_EQ(meta(id, "pipelineVersion"), "extract-v1.9");
}

TEST_F(AiAppendTest, ListOperationsApplyFromConfidenceFourTenths) {
  install_processor();
  const auto id = seed_note("alpha", db::NoteType::Meeting);
  // The limit is inclusive: 0.39 adds nothing, 0.4 adds the item. A meeting note skips formatting,
  // so the second reply goes to the list request.
  for (const auto& [confidence, items] : {std::pair{"0.39", "0"}, std::pair{"0.4", "1"}}) {
    SCOPED_TRACE(confidence);
    exec("DELETE FROM list_items; DELETE FROM lists;");
    // Otherwise the first round's note-ai-complete would satisfy the second round's wait before
    // its task had finished.
    app().events.clear();
    model_.script({FakeLanguageModelServer::text_reply(kExtraction),
                   FakeLanguageModelServer::text_reply(
                       fmt::format(R"({{"operations":[{{"action":"add_item","list":"groceries","item":"milk"}}],)"
                                   R"("confidence":{}}})",
                                   confidence))});
    // These words are what brings on the list request; a plain "beta" leads to none.
    append_and_wait(id, "add milk to the shopping list");
    EXPECT_EQ(text("SELECT COUNT(*) FROM list_items"), items);
  }
  // Two rounds of extraction and list request: the low confidence discards the operations after
  // the model has answered, it does not save the call.
  EXPECT_EQ(model_.request_count(), 4u);
}

TEST_F(AiAppendTest, AnUsedUpBudgetFailsTheNoteAndTheTask) {
  // Must precede install_processor(), which starts the app and with it the reading of this
  // configuration.
  agent_toml_ = "[budget]\ndaily_limit = 1\n";
  install_processor();
  // Uses up the single unit, so the gate stands at 1 of 1 before the task asks.
  state().agent().api_gate()->record_usage(1);
  const auto id = seed_note("alpha");
  append_and_wait(id);
  const std::string budget = "Daily API budget exceeded (1/1 units). Resets tomorrow or increase in Settings.";
  EXPECT_EQ(text("SELECT processing_status || '|' || processing_error FROM notes"), "failed|" + budget);
  EXPECT_EQ(task_row(), "note_append|failed|" + budget);
  // The gate is asked before the model, so an exhausted budget costs no request.
  EXPECT_EQ(model_.request_count(), 0u);
  EXPECT_EQ(state().agent().metrics()->snapshot(state().steady_clock().now()).tasks_failed, 1u);
}

TEST_F(AiAppendTest, AFailedProcessingKeepsTheStateTwoSecondsAfterTheEvent) {
  install_processor(/*embedder_loads=*/false);
  const auto id = seed_note("alpha");
  start_capture();
  // The capture's liveness watch ends with its window: once it has slept and left the clock, the task is its
  // one sleeper.
  app().steady.wait_for_sleepers(1);
  app().steady.advance(capture::kAudioLivenessWindow);
  app().steady.wait_for_sleepers_at_most(0);
  ASSERT_TRUE(appended(id));
  ASSERT_TRUE(app().events.wait_for("note-ai-complete"));
  // The task now sleeps out its pause. Advancing the clock before it sleeps would move time past a
  // pause that has not begun.
  app().steady.wait_for_sleepers(1);
  EXPECT_EQ(state().agent().current_state().kind(), agent::AgentStateKind::Processing);
  // One millisecond short of the pause the state must still hold, and the next one ends it;
  // together the two steps pin the exact length.
  app().steady.advance(enrichment::kAppendAiFailurePause - 1ms);
  EXPECT_EQ(state().agent().current_state().kind(), agent::AgentStateKind::Processing);
  app().steady.advance(1ms);
  wait_for_idle();
  EXPECT_EQ(text("SELECT processing_status FROM notes"), "failed");
  // Searched for rather than compared whole, as the stored message may wrap the embedder's own
  // text.
  EXPECT_TRUE(text("SELECT processing_error FROM notes").find("embedder unavailable") != std::string::npos);
  EXPECT_TRUE(task_row().starts_with("note_append|failed|"));
}

// Quitting while a failed task keeps its state on view ends the pause at once.
TEST_F(AiAppendTest, AShutdownEndsTheFailurePauseAtOnce) {
  install_processor(/*embedder_loads=*/false);
  const auto id = seed_note("alpha");
  start_capture();
  app().steady.wait_for_sleepers(1);  // the liveness watch, ended by its window
  app().steady.advance(capture::kAudioLivenessWindow);
  app().steady.wait_for_sleepers_at_most(0);
  ASSERT_TRUE(appended(id));
  ASSERT_TRUE(app().events.wait_for("note-ai-complete"));
  app().steady.wait_for_sleepers(1);
  // Nobody advances the steady clock from here on, so the pause cannot run out by itself; a
  // shutdown that waited for it would miss the limit.
  EXPECT_LT(app().timed_shutdown(), TestApp::kPromptShutdown);
}

TEST_F(AiAppendTest, RedactModeKeepsTheWordsOutOfMetadataLogAndTask) {
  set_privacy(R"({"redactMode":true})");
  install_processor();
  const auto id = seed_note("alpha", db::NoteType::Meeting);
  // The model is still asked in redact mode; what changes is what is kept of the words afterwards.
  model_.script({FakeLanguageModelServer::text_reply(kExtraction)});
  append_and_wait(id);
  // The metadata leaves the raw text out altogether, whereas the task's input below keeps the
  // field with a placeholder.
  EXPECT_EQ(meta(id, "rawText"), "NULL");
  EXPECT_EQ(meta(id, "pipelineVersion"), "extract-v1.9");
  EXPECT_TRUE(log_files().empty());
  EXPECT_EQ(text("SELECT json_extract(input_json, '$.transcription') FROM agent_tasks"), "[REDACTED]");
}

TEST_F(AiAppendTest, ConfirmApiCallsRunsTheRulesWithoutATask) {
  set_privacy(R"({"confirmApiCalls":true})");
  // The processor is in place, so the setting alone accounts for the missing task and the unused
  // model.
  install_processor();
  const auto id = seed_note("alpha");
  start_capture();
  ASSERT_TRUE(appended(id));
  // No waiting is needed: the rules have finished by the time the append replies.
  EXPECT_EQ(meta(id, "analysisProvider"), "heuristic");
  EXPECT_EQ(text("SELECT COUNT(*) FROM agent_tasks"), "0");
  EXPECT_EQ(model_.request_count(), 0u);
}

}  // namespace
}  // namespace orlix::testing
