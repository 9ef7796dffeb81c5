// Running a note's enrichment again (reprocess_note), the retry of notes whose enrichment fell back to the rules
// (retry_degraded_extractions), the tags an AI pass adds without removing the user's, and a note's clips
// transcribed again (retranscribe_note), through the dispatcher on a migrated database, signed out or signed in
// against the shared fake backend.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <stop_token>
#include <limits>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "auth_store/auth_store.h"
#include "auth_store/test_jwt.h"
#include "capture/capture_app_test.h"
#include "enrichment/ai_note_tags.h"
#include "enrichment/note_reprocessing.h"
#include "capture/note_retranscription.h"
#include "orlix/audio/engine/wav_reader.h"
#include "orlix/audio/testing/wav_file_builder.h"
#include "orlix/db/bound_query.h"
#include "support/fake_backend.h"
#include "support/long_transcripts.h"

namespace orlix::testing {
namespace {

using net::testing::RecordedHttpRequest;
using net::testing::TestHttpReply;

TestHttpReply json_reply(std::string body) {
  return {.status = 200, .headers = {{"Content-Type", "application/json"}}, .body = std::move(body)};
}

// Both arguments are pasted into the JSON as they are. `tags` must be a whole array, and `extra`
// must begin with a comma because it lands between the tags and the closing brace. Doubled braces
// are fmt's escape for single ones.
TestHttpReply extract_reply(std::string_view tags = "[]", std::string_view extra = "") {
  return json_reply(fmt::format(R"({{"title":"Cloud title","summary":"Cloud summary","content_type":"task",)"
                                R"("prompt_version":"cloud-v7","tags":{}{}}})",
                                tags, extra));
}

// The signed-in test finds these values again in the note's metadata: `formatted` as formattedText
// and `detected_mode` as template.
TestHttpReply format_reply() {
  return json_reply(R"({"formatted":"- formatted","detected_mode":"notes","confidence":0.8})");
}

// The reprocessing tests' app: no local model and no live slot, with the shared fake backend as the backend.
class ReprocessingTest : public CaptureAppTest {
 protected:
  // These flags belong to the base fixture and are set in the constructor, ahead of SetUp and of
  // the test body.
  ReprocessingTest() {
    with_model_ = false;
    with_live_transcription_ = false;
  }
  // The app shuts down while the fake backend still answers.
  ~ReprocessingTest() override { app_.reset(); }
  // The check is needed because app_ can be empty after a reset. The per-clip test also calls this
  // by hand at the end of a pass, so it can run twice on one app.
  void TearDown() override {
    if (app_) app_->steady.close();
  }
  auth::AuthStore& store() { return *state().auth_store(); }

  // The session sync has to be opened first; the token is then published for the same session id,
  // sess_1. Tests that skip this helper run signed out.
  void sign_in() {
    ASSERT_EQ(call("begin_clerk_session_sync", R"({"sessionId":"sess_1"})"), "ok:1");
    publish_token(auth::testing::session_token("user_1", "sess_1", 3600));
  }
  // A token the page publishes for the hosted session (a renewal when one was published before).
  void publish_token(const std::string& token) {
    // The generation is read at the moment of publishing, so a renewal is filed under the session
    // the store holds now.
    EXPECT_TRUE(store().set_clerk_session(token, std::nullopt, store().clerk_session_generation()));
  }
  // One test calls this twice, to publish the token and later to compare the header sent, and
  // relies on both calls giving the same string. The 7200 sets it apart from the first token's
  // 3600.
  std::string renewed_token() { return auth::testing::session_token("user_1", "sess_1", 7200); }

  // A note `id` with its own recording and main transcription (same id), created `minutes` after 09:00.
  void seed_note(std::int64_t id, std::string_view transcript, std::string_view type = "voice",
                 std::string_view metadata = "", int minutes = 0, std::string_view owner = "local:default") {
    // The minutes are padded to two digits and must stay between 0 and 59 to form a valid time.
    // They decide which notes count as newest.
    const std::string created = fmt::format("2025-03-30T09:{:02}:00+00:00", minutes);
    // Empty metadata becomes SQL NULL, not an empty string. The quotes are added here, so the
    // statement below inserts {5} without any. Neither the metadata nor the transcript may contain
    // a single quote.
    const std::string meta_sql = metadata.empty() ? "NULL" : "'" + std::string(metadata) + "'";
    exec(fmt::format(R"sql(
      INSERT INTO recordings (id, file_path, duration_ms, file_size_bytes, owner_key, created_at)
        VALUES ({0}, '/r{0}.wav', 1000, 100, '{4}', '{3}');
      INSERT INTO transcriptions (id, recording_id, text, provider, language, confidence, owner_key)
        VALUES ({0}, {0}, '{1}', 'whisper_local', 'en', 1, '{4}');
      INSERT INTO notes (id, transcription_id, title, summary, note_type, owner_key, metadata, created_at,
                         processing_status)
        VALUES ({0}, {0}, 'User title', 'User summary', '{2}', '{4}', {5}, '{3}', 'completed');
    )sql",
                     id, transcript, type, created, owner, meta_sql));
  }
  // A clip linked to note `note_id` at `linked_at`, with its own recording and transcription `clip_id`.
  void link_clip(std::int64_t note_id, std::int64_t clip_id, std::string_view clip_text, std::string_view linked_at) {
    // The clip id serves as both recording and transcription id. Notes use their own id for the
    // same two tables, so a clip id must differ from the note ids as well as from other clips.
    exec(fmt::format(R"sql(
      INSERT INTO recordings (id, file_path, duration_ms, file_size_bytes, owner_key)
        VALUES ({1}, '/c{1}.wav', 1000, 100, 'local:default');
      INSERT INTO transcriptions (id, recording_id, text, provider, owner_key)
        VALUES ({1}, {1}, '{2}', 'whisper_local', 'local:default');
      INSERT INTO note_recordings (note_id, recording_id, transcription_id, created_at)
        VALUES ({0}, {1}, {1}, '{3}');
    )sql",
                     note_id, clip_id, clip_text, linked_at));
  }

  // Members are destroyed before the base class that holds app_, which is why the destructor
  // resets app_ itself. The URL override comes second because it asks backend_ for its address
  // while being built.
  FakeBackend backend_;
  ScopedEnv backend_url_{"ORLIX_BACKEND_URL", backend_.base_url()};
};

constexpr std::string_view kTasks = "todo: call the plumber by friday. I will send the report.";

// The fake backend is up the whole time, so the empty request list at the end shows that a
// signed-out run relies on the rules alone. Absent metadata reads as "NULL" through meta().
TEST_F(ReprocessingTest, SignedOutTheRulesRecordIsStoredAndTheNoteReturned) {
  seed_note(1, kTasks);
  const auto r = app().respond("reprocess_note", R"({"id":1})");
  ASSERT_TRUE(r.ok) << r.body;
  const auto reply = nlohmann::json::parse(r.body);
  EXPECT_EQ(reply["id"], 1);
  EXPECT_EQ(reply["title"], text("SELECT title FROM notes WHERE id = 1"));
  EXPECT_NE(reply["title"], "User title") << "the extraction's title replaces the user's";
  EXPECT_EQ(reply["recordingCount"], 1) << "a note without linked clips counts one recording";
  EXPECT_EQ(meta(1, "analysisProvider"), "heuristic");
  EXPECT_EQ(meta(1, "analysisModel"), "NULL");
  EXPECT_EQ(meta(1, "pipelineVersion"), "heuristic-v1");
  EXPECT_EQ(meta(1, "formatProvider"), "NULL");
  EXPECT_EQ(meta(1, "transcriptionProvider"), "whisper_local");
  EXPECT_EQ(meta(1, "rawText"), kTasks);
  EXPECT_EQ(text("SELECT processing_status FROM notes WHERE id = 1"), "completed");
  EXPECT_TRUE(backend_.requests().empty());
  // The order is part of the contract with the page: the analysis phase, the completed phase, and
  // last the completion event carrying the note id.
  EXPECT_EQ(events_of({"note-ai-progress", "note-ai-complete"}),
            (std::vector<std::string>{
                R"(note-ai-progress:{"currentClip":null,"detail":"Extracting summary, tags, and actions","noteId":1,"phase":"analysis","totalClips":null})",
                R"(note-ai-progress:{"currentClip":null,"detail":"AI processing complete","noteId":1,"phase":"completed","totalClips":null})",
                "note-ai-complete:1"}));
}

// Three refusals: an empty transcript, a note of another owner and an unknown id. The last two
// answer with the same words, so the reply does not tell them apart.
TEST_F(ReprocessingTest, EarlyFailuresLeaveTheNoteAsItWas) {
  seed_note(1, "");
  seed_note(2, "budget", "voice", "", 1, "auth:someone-else");
  EXPECT_EQ(call("reprocess_note", R"({"id":1})"), "err:Note has no transcription text to process");
  EXPECT_EQ(call("reprocess_note", R"({"id":2})"), "err:Note not found");
  EXPECT_EQ(call("reprocess_note", R"({"id":99})"), "err:Note not found");
  // A refusal at this stage leaves the status at "completed", whereas a failure while storing
  // marks the note "failed".
  EXPECT_EQ(text("SELECT group_concat(processing_status) FROM notes"), "completed,completed");
  EXPECT_EQ(events_of({"note-ai-complete"}).size(), 0u);
}

TEST_F(ReprocessingTest, LinkedClipsMakeTheWorkingText) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> clips;  // text, link time, in insertion order
    // What the metadata's rawText holds, what the note's own transcription row holds afterwards,
    // and how the log line ends.
    std::string raw_text, main_text, clips_log;
  };
  const Case cases[] = {
      {"inserted b then a, linked a then b",
       {{"b", "2025-03-30T09:05:00+00:00"}, {"a", "2025-03-30T09:01:00+00:00"}},
       "a\n\nb",
       "a\n\nb",
       "clips=2"},
      {"all blank", {{"  ", "2025-03-30T09:01:00+00:00"}, {"", "2025-03-30T09:02:00+00:00"}}, "own text", "own text",
       "clips=1"},
      {"one clip replaces a different own text", {{"clip text", "2025-03-30T09:01:00+00:00"}}, "clip text",
       "clip text", "clips=1"},
  };
  // Each case has its own note, with clips numbered from its hundreds: 101 and 102 for note 1, 201
  // and 202 for note 2, 301 for note 3. No clip can collide with a note's rows.
  std::int64_t id = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    seed_note(id, "own text");
    std::int64_t clip_id = id * 100;
    // Clip ids follow the order of insertion, not of linking. In the first case "b" is 101 and "a"
    // is 102, yet "a" was linked four minutes earlier and leads the merged text.
    for (const auto& [clip_text, at] : c.clips) link_clip(id, ++clip_id, clip_text, at);
    const auto r = app().respond("reprocess_note", fmt::format(R"({{"id":{}}})", id));
    ASSERT_TRUE(r.ok) << r.body;
    EXPECT_EQ(meta(id, "rawText"), c.raw_text);
    // The merged text is also written back to the note's own transcription row, so "own text"
    // survives only where the clips are blank.
    EXPECT_EQ(text(fmt::format("SELECT text FROM transcriptions WHERE id = {}", id)), c.main_text);
    EXPECT_TRUE(logged(fmt::format("Reprocessing note {} with merged transcript: {}", id, c.clips_log)));
    ++id;
  }
}

// A note made by a stop links its first clip to its own transcription row, which the merge writes the joined
// text back into: the next run must not read that text as the first clip's words.
TEST_F(ReprocessingTest, RepeatedRunsOverAFirstClipSharingTheNotesRowGiveTheSameText) {
  seed_note(1, "first clip");
  // Written out here because link_clip would create a separate recording and transcription, while
  // this case needs the clip to point at row 1 itself.
  exec("INSERT INTO note_recordings (note_id, recording_id, transcription_id, created_at)"
       " VALUES (1, 1, 1, '2025-03-30T09:01:00+00:00');");
  link_clip(1, 101, "second clip", "2025-03-30T09:05:00+00:00");
  link_clip(1, 102, "third clip", "2025-03-30T09:09:00+00:00");
  // One run would not show the trouble. If the second read the joined row as the first clip, it
  // would store first, second, third, second, third, and the text would grow with every further
  // run.
  for (int run = 1; run <= 3; ++run) {
    SCOPED_TRACE(run);
    const auto r = app().respond("reprocess_note", R"({"id":1})");
    ASSERT_TRUE(r.ok) << r.body;
    EXPECT_EQ(text("SELECT text FROM transcriptions WHERE id = 1"), "first clip\n\nsecond clip\n\nthird clip");
    EXPECT_EQ(meta(1, "rawText"), "first clip\n\nsecond clip\n\nthird clip");
  }
}

TEST_F(ReprocessingTest, SpeakerNamesAreAppliedExceptOnMeetings) {
  // A name the user gave wins over one the AI guessed: speaker 1 becomes Ana, not Bot. Speaker 2
  // has only a guess, so Bea is used.
  const std::string names = R"({"aiSpeakerNames":{"1":"Bot","2":"Bea"},"speakerNames":{"1":"Ana"}})";
  seed_note(1, "Speaker 1: hello\nSpeaker 2: hi", "voice", names);
  seed_note(2, "Speaker 1: hello\nSpeaker 2: hi", "meeting", names, 1);
  // Success is checked by the first three characters, because the rest of the reply is the whole
  // note.
  ASSERT_EQ(call("reprocess_note", R"({"id":1})").substr(0, 3), "ok:");
  ASSERT_EQ(call("reprocess_note", R"({"id":2})").substr(0, 3), "ok:");
  EXPECT_EQ(meta(1, "rawText"), "Ana: hello\nBea: hi");
  EXPECT_EQ(meta(2, "rawText"), "Speaker 1: hello\nSpeaker 2: hi");
}

// Signed out, the rules run but give no operational recap. On a voice note the new title would
// replace the user's; on a meeting the title, summary, objective, tasks and formatted text stay as
// they were.
TEST_F(ReprocessingTest, AMeetingWithoutANewRecapKeepsItsOwn) {
  seed_note(1, "We met about the launch. todo: send the deck.", "meeting",
            R"({"meetingSchemaVersion":"operational-v4","objective":"Launch","pipelineVersion":"cloud-v7",)"
            R"("actionItems":[{"text":"ship it","priority":"high"}],"taskProposals":[{"text":"ship it","priority":"high"}],)"
            R"("formattedText":"Recap"})");
  ASSERT_EQ(call("reprocess_note", R"({"id":1})").substr(0, 3), "ok:");
  EXPECT_EQ(text("SELECT title || '|' || summary FROM notes WHERE id = 1"), "User title|User summary");
  EXPECT_EQ(meta(1, "objective"), "Launch");
  EXPECT_EQ(meta(1, "meetingSchemaVersion"), "operational-v4");
  EXPECT_EQ(meta(1, "formattedText"), "Recap");
  EXPECT_EQ(meta(1, "pipelineVersion"), "cloud-v7");
  EXPECT_EQ(meta(1, "actionItems[0].text"), "ship it");
  EXPECT_EQ(meta(1, "taskProposals[0].text"), "ship it");
  // The provider does change, although pipelineVersion still names the run that produced the kept
  // recap.
  EXPECT_EQ(meta(1, "analysisProvider"), "heuristic");
  EXPECT_TRUE(logged("Meeting reprocess did not return an operational recap; preserving the existing recap"));
}

TEST_F(ReprocessingTest, SignedInTheBackendExtractsAndFormatsAndTagsAreSynced) {
  sign_in();
  seed_note(1, kTasks);
  // "old" is linked but not proposed below, so a full reprocess has to unlink it. The degraded
  // retry keeps such a tag.
  exec("INSERT INTO tags (id, name) VALUES (1, 'old'); INSERT INTO note_tags (note_id, tag_id) VALUES (1, 1);");
  backend_.script("POST", "/api/cloud/extract",
                  {extract_reply(R"([{"name":"errands","confidence":0.9,"category":"topic"}])")});
  backend_.script("POST", "/api/cloud/format", {format_reply()});
  const auto r = app().respond("reprocess_note", R"({"id":1})");
  ASSERT_TRUE(r.ok) << r.body;
  EXPECT_EQ(meta(1, "analysisProvider"), "cloud_proxy");
  EXPECT_EQ(meta(1, "analysisModel"), "cloud-proxy");
  EXPECT_EQ(meta(1, "formatProvider"), "cloud_proxy");
  EXPECT_EQ(meta(1, "formatModel"), "cloud-proxy");
  EXPECT_EQ(meta(1, "formattedText"), "- formatted");
  EXPECT_EQ(meta(1, "template"), "notes");
  EXPECT_EQ(tags_of(1), "errands");
  EXPECT_EQ(nlohmann::json::parse(r.body)["tags"], nlohmann::json::array({"errands"}));
  // The backend's content_type also replaces the note's type: seeded as voice, it ends as task.
  EXPECT_EQ(text("SELECT title || '|' || note_type FROM notes WHERE id = 1"), "Cloud title|task");
  const auto extracts = backend_.requests("/api/cloud/extract");
  ASSERT_EQ(extracts.size(), 1u);
  const auto body = nlohmann::json::parse(extracts[0].body);
  // The date sent is the day the note was created, not the day of the run, so words such as
  // "friday" are read from the note's own time.
  EXPECT_EQ(body["reference_date"], "2025-03-30");
}

// A transcript that reads as a workout and goes on for 1 MiB (a stuck transcription, a paste): the rules answer
// it soon whatever its shape, the workout parse reading only the transcript's first characters.
TEST_F(ReprocessingTest, AMebibyteTranscriptOfAnyShapeIsAnswered) {
  std::int64_t id = 0;
  for (const auto& c : long_workout_transcripts()) {
    SCOPED_TRACE(c.name);
    seed_note(++id, c.text);
    const auto started = std::chrono::steady_clock::now();
    const auto r = app().respond("reprocess_note", fmt::format(R"({{"id":{}}})", id));
    // A generous bound: the fault was a stall of minutes, the goal is a moment.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
    // The reply may carry the whole transcript, so a failure message is limited to its first 200
    // characters.
    ASSERT_TRUE(r.ok) << r.body.substr(0, 200);
    EXPECT_EQ(text(fmt::format("SELECT processing_status FROM notes WHERE id = {}", id)), "completed");
  }
}

// A cancel that arrives while the run is in its backend stage ends the run there: the rules that follow see the
// stop, nothing is stored and the note keeps its status and its content.
TEST_F(ReprocessingTest, ACancelDuringTheRunStoresNothing) {
  sign_in();
  // Starts as a workout and is filled up to at least 1 MiB (1 << 20 bytes), so rules that ignored
  // the stop would have a very long text ahead of them.
  std::string transcript = "bench press 3 sets of 10 reps at 80 kg ";
  while (transcript.size() < (1u << 20)) transcript += "a-";
  seed_note(1, transcript);
  std::stop_source cancel;
  // The stop is requested from inside the held extract call. Requested earlier, it would test a
  // run that was cancelled before it began.
  backend_.hold_next("POST", "/api/cloud/extract", [&] { cancel.request_stop(); });
  const auto reply = enrichment::reprocess_note_scoped(app().handle, 1, std::nullopt, enrichment::UserContent::Replace,
                                                       enrichment::ReprocessText::FromClips, cancel.get_token());
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().text(), enrichment::kReprocessCancelledText);
  EXPECT_EQ(text("SELECT title || '|' || processing_status FROM notes WHERE id = 1"), "User title|completed");
  EXPECT_EQ(meta(1, "analysisProvider"), "NULL");
  // The run ended before its formatting stage, so that request was not sent at all.
  EXPECT_TRUE(backend_.requests("/api/cloud/format").empty());
}

// Covers both outcomes of a renewal. The extract call is refused once and then succeeds with the
// new token; the format call is refused both times, which costs the note its formatting but not
// the run.
TEST_F(ReprocessingTest, AnExpiredSessionIsRenewedOncePerStage) {
  sign_in();
  app().steady.set_auto_advance(true);  // a wait for a renewed token ends at its deadline at once
  seed_note(1, kTasks);
  int extracts = 0;
  backend_.server().route("POST", "/api/cloud/extract", [&](const RecordedHttpRequest&) {
    if (++extracts == 1) {
      // The new token is published before the 401 goes out, so it is already there when the client
      // looks for a renewal.
      publish_token(renewed_token());
      return TestHttpReply{.status = 401};
    }
    return extract_reply();
  });
  backend_.server().route("POST", "/api/cloud/format", [&](const RecordedHttpRequest&) {
    // The 9000 makes this token differ from the one the extract stage renewed to; the same token
    // again would not be a renewal.
    publish_token(auth::testing::session_token("user_1", "sess_1", 9000));
    return TestHttpReply{.status = 401};
  });
  ASSERT_EQ(call("reprocess_note", R"({"id":1})").substr(0, 3), "ok:");
  EXPECT_EQ(extracts, 2);
  EXPECT_EQ(meta(1, "analysisProvider"), "cloud_proxy");
  // One attempt and one retry. A second refusal ends the stage even though another token was
  // published.
  EXPECT_EQ(backend_.requests("/api/cloud/format").size(), 2u);
  EXPECT_TRUE(logged("Reprocess formatter cloud call failed for note 1: Session expired"));
  EXPECT_EQ(meta(1, "formatProvider"), "NULL");
  // The renewed token serves every later call of the run.
  const auto mints = backend_.requests("/api/cloud/token");
  // The first mint used the original session token and the second the renewed one. Later mints may
  // follow, so this is a lower bound that makes index 1 valid.
  ASSERT_GE(mints.size(), 2u);
  EXPECT_EQ(net::find_header(mints[1].headers, "Authorization"), "Bearer " + renewed_token());
}

TEST_F(ReprocessingTest, AnAccountSwitchDuringTheBackendCallStoresNothing) {
  sign_in();
  seed_note(1, kTasks);
  backend_.script("POST", "/api/cloud/extract", {extract_reply()});
  // The account is cleared while the request is in flight. The backend still answers with a good
  // extraction, so it is the check of the owner afterwards that keeps the result out of the note.
  backend_.hold_next("POST", "/api/cloud/extract", [this] { store().clear(); });
  EXPECT_EQ(call("reprocess_note", R"({"id":1})"),
            "err:Capture saved to its original account. Sign back in to view it.");
  // Unlike a cancel, this marks the note as failed and stores the message, while the user's title
  // stays.
  EXPECT_EQ(text("SELECT processing_status || '|' || processing_error || '|' || title FROM notes WHERE id = 1"),
            "failed|Capture saved to its original account. Sign back in to view it.|User title");
  EXPECT_EQ(meta(1, "analysisProvider"), "NULL");
  EXPECT_EQ(events_of({"note-ai-complete"}).size(), 0u);
}

TEST_F(ReprocessingTest, AFailedStoreFailsTheNoteAndEndsTheProgress) {
  seed_note(1, kTasks);
  // The trigger fires only for updates that set the title. Storing the result is refused, but the
  // later update of the status to "failed" still goes through.
  exec("CREATE TRIGGER no_title BEFORE UPDATE OF title ON notes BEGIN SELECT RAISE(ABORT, 'disk is full'); END;");
  const auto r = app().respond("reprocess_note", R"({"id":1})");
  ASSERT_FALSE(r.ok);
  EXPECT_TRUE(r.body.starts_with("Failed to update note and Fitness history: ")) << r.body;
  EXPECT_EQ(text("SELECT processing_status FROM notes WHERE id = 1"), "failed");
  const auto events = events_of({"note-ai-progress", "note-ai-complete"});
  ASSERT_EQ(events.size(), 3u);
  EXPECT_NE(events[1].find(R"("phase":"failed")"), std::string::npos) << events[1];
  // The completion event follows a failure at this stage too; without it a page waiting on the
  // note would keep showing progress.
  EXPECT_EQ(events[2], "note-ai-complete:1");
}

TEST_F(ReprocessingTest, AddingAiTagsNeverRemovesNorDuplicatesTheUsersTags) {
  seed_note(1, "x");
  seed_note(2, "x", "voice", "", 1);
  exec("INSERT INTO tags (id, name) VALUES (1, 'WORK'); INSERT INTO note_tags (note_id, tag_id) VALUES (1, 1);");
  {
    auto conn = state().db()->acquire();
    ASSERT_TRUE(conn);
    const db::TagRepository tags;
    // Each proposal fails for its own reason: " work " equals WORK once trimmed and folded, 0.49
    // is under the limit, the third name is blank, and NaN is not at least 0.5. A test written as
    // "skip if below 0.5" would let NaN through, since any ordering comparison with it is false.
    const std::vector<ai::Tag> proposed = {{.name = " work ", .confidence = 0.9F},
                                           {.name = "low", .confidence = 0.49F},
                                           {.name = "   ", .confidence = 0.9F},
                                           {.name = "nan", .confidence = std::numeric_limits<float>::quiet_NaN()}};
    EXPECT_EQ(enrichment::add_ai_note_tags(**conn, tags, 1, proposed), 0u);
    // Both sit exactly on the limit of 0.5, which passes. Sync would fold the two names into one
    // link.
    const std::vector<ai::Tag> both = {{.name = "Work", .confidence = 0.5F}, {.name = "work", .confidence = 0.5F}};
    EXPECT_EQ(enrichment::add_ai_note_tags(**conn, tags, 2, both), 2u);
  }
  EXPECT_EQ(tags_of(1), "WORK");
  EXPECT_EQ(tags_of(2), "Work,work") << "each proposal is compared with the note's earlier tags only";
}

// --- the degraded retry ---

constexpr std::string_view kDegraded = R"({"analysisProvider":"heuristic","pipelineVersion":"heuristic-v1"})";

TEST_F(ReprocessingTest, DegradedRetryUpgradesTheTenNewestKeepingTheUsersContent) {
  sign_in();
  app().steady.set_auto_advance(true);
  // Note i is created i minutes after nine, so note 12 is the newest and notes 3 to 12 are the ten
  // that get retried.
  for (int i = 1; i <= 12; ++i) seed_note(i, kTasks, "voice", kDegraded, i);
  exec("INSERT INTO tags (id, name) VALUES (1, 'mine'); INSERT INTO note_tags (note_id, tag_id) VALUES (12, 1);");
  // One reply for each note expected to run. "maybe" lies just under the linking limit but is
  // still recorded among the detected tags.
  std::vector<TestHttpReply> replies(
      10, extract_reply(R"([{"name":"errands","confidence":0.9,"category":"topic"},)"
                        R"({"name":"maybe","confidence":0.49,"category":"topic"}])"));
  backend_.script("POST", "/api/cloud/extract", replies);
  EXPECT_EQ(call("retry_degraded_extractions"), "ok:10");
  EXPECT_EQ(text("SELECT group_concat(id) FROM notes WHERE metadata LIKE '%\"analysisProvider\":\"cloud_proxy\"%'"),
            "3,4,5,6,7,8,9,10,11,12");
  // The retry keeps the user's title and summary, although the backend answered with its own; a
  // plain reprocess would have replaced them.
  EXPECT_EQ(text("SELECT title || '|' || summary FROM notes WHERE id = 12"), "User title|User summary");
  // "errands" was added beside the user's own "mine", which a sync would have removed.
  EXPECT_EQ(tags_of(12), "errands,mine");
  EXPECT_EQ(meta(12, "detectedTags"), R"(["errands","maybe"])");
  EXPECT_TRUE(logged("Re-running AI extraction for 10 degraded notes"));
  EXPECT_TRUE(logged("Degraded queue: 10/10 notes upgraded to AI extraction"));
}

// Checks two separate blocks: first no session, then a session with offline-only mode on. In both
// the retry answers 0 before it touches a note, so there is no log line, progress event or
// request.
TEST_F(ReprocessingTest, DegradedRetryWithoutAnAiPathDoesNothing) {
  seed_note(1, kTasks, "voice", kDegraded);
  EXPECT_EQ(call("retry_degraded_extractions"), "ok:0") << "signed out and no processor";
  sign_in();
  ASSERT_EQ(call("update_privacy_config", R"({"input":{"offlineOnly":true}})").substr(0, 3), "ok:");
  EXPECT_EQ(call("retry_degraded_extractions"), "ok:0");
  EXPECT_FALSE(logged("Re-running AI extraction"));
  EXPECT_EQ(meta(1, "analysisProvider"), "heuristic");
  EXPECT_EQ(events_of({"note-ai-progress"}).size(), 0u);
  EXPECT_TRUE(backend_.requests("/api/cloud/extract").empty());
}

TEST_F(ReprocessingTest, DegradedRetryCountsOnlyRunsThatSucceeded) {
  sign_in();
  // An empty transcript makes each of the three runs fail before it needs the backend, so no reply
  // is scripted.
  for (int i = 1; i <= 3; ++i) seed_note(i, "", "voice", kDegraded, i);
  EXPECT_EQ(call("retry_degraded_extractions"), "ok:0");
  EXPECT_EQ(logged_count("Degraded re-run failed for note "), 3u);
  EXPECT_TRUE(logged("Degraded re-run failed for note 3: Note has no transcription text to process"));
  // With nothing upgraded, the closing tally is not logged.
  EXPECT_FALSE(logged("Degraded queue:"));
}


// --- retranscription ---

// A transcript event of the backend with one segment from 0 to `end_ms`.
std::string transcript_event(std::string_view text, int end_ms = 100) {
  // The blank line at the end closes the event in the stream; without it the reader would go on
  // waiting for more data. The text is pasted into the JSON twice without escaping, so it must
  // hold no quotes or backslashes.
  return fmt::format("event: transcript\ndata: {{\"is_final\":true,\"text\":\"{0}\",\"language\":\"fr\","
                     "\"confidence\":0.5,\"segments\":[{{\"start_ms\":0,\"end_ms\":{1},\"text\":\"{0}\","
                     "\"speaker\":null,\"confidence\":0.9}}]}}\n\n",
                     text, end_ms);
}

// Describes a linked clip for seed_clips. The name gives the file name and the old text ("old a"
// for "a"). The stored duration is independent of the audio: each file holds 1600 samples, a tenth
// of a second at 16 kHz, which lets a test tell which of the two a result was computed from.
struct Clip {
  const char* name;
  std::int16_t level;               // every sample of the clip
  std::int64_t duration_ms;         // as stored
  const char* linked_at;
  // When false, the database rows are still made but no file is written, as for a clip whose audio
  // is gone.
  bool on_disk = true;
  // A format_tag of 3 makes seed_clips write float samples; other values give 16-bit integers at
  // the clip's level.
  audio::testing::WavFileLayout layout = {.sample_rate_hz = 16000};
};

// Adds real WAV files and linked clips to the reprocessing fixture. Temporary files are directed
// to a folder of its own, where a test can see whether a merge left anything behind.
class RetranscriptionTest : public ReprocessingTest {
 protected:
  // Note 1 with main transcription 1 ("old main") and one linked clip per entry, ids 11, 12, ... in order.
  void seed_clips(const std::vector<Clip>& clips) {
    // The main recording's file is not written and is not linked to the note, so a fresh
    // transcript can come only from the linked clips. The status column is left to its default.
    exec(R"sql(
      INSERT INTO recordings (id, file_path, duration_ms, file_size_bytes, owner_key) VALUES (1, '/main.wav', 1, 1, 'local:default');
      INSERT INTO transcriptions (id, recording_id, text, provider, language, confidence, owner_key)
        VALUES (1, 1, 'old main', 'whisper_local', 'en', 0.25, 'local:default');
      INSERT INTO notes (id, transcription_id, title, summary, note_type, owner_key, created_at)
        VALUES (1, 1, 'User title', 'User summary', 'voice', 'local:default', '2025-03-30T09:00:00+00:00');
    )sql");
    std::int64_t id = 10;
    for (const auto& c : clips) {
      ++id;
      // The file must lie in the app's recordings folder, because a clip stored elsewhere is
      // treated as having no audio.
      const auto path = state().recordings_dir() / (std::string(c.name) + ".wav");
      if (c.on_disk) {
        // A constant level marks every sample with its clip, so the order of a merge can be read
        // from the samples.
        const std::vector<std::int16_t> samples(1600, c.level);
        if (c.layout.format_tag == 3) {
          const std::vector<float> floats(1600, 0.25F);
          audio::testing::write_wav_file(path, c.layout, audio::testing::float_bytes(floats));
        } else {
          audio::testing::write_wav_file(path, c.layout, audio::testing::pcm16_bytes(samples));
        }
      }
      // Ids follow the order of the list, starting at 11, while linked_at sets the order of
      // playing. In kThreeClips "a" has id 11 but comes second.
      exec(fmt::format(R"sql(
        INSERT INTO recordings (id, file_path, duration_ms, file_size_bytes, owner_key)
          VALUES ({0}, '{1}', {2}, 100, 'local:default');
        INSERT INTO transcriptions (id, recording_id, text, provider, owner_key)
          VALUES ({0}, {0}, 'old {3}', 'whisper_local', 'local:default');
        INSERT INTO note_recordings (note_id, recording_id, transcription_id, created_at)
          VALUES (1, {0}, {0}, '{4}');
      )sql",
                       id, path.string(), c.duration_ms, c.name, c.linked_at));
    }
  }
  std::string transcription(std::int64_t id, std::string_view column) {
    // SQL NULL is returned as the text NULL, so a missing value can be compared like any other.
    return text(fmt::format("SELECT COALESCE({}, 'NULL') FROM transcriptions WHERE id = {}", column, id));
  }
  // No audio file of ours is left in the temporary folder (the test app's own folder may be there).
  // The backend's answers to the reprocessing that follows a retranscription (its waits run on the manual clock).
  void script_enrichment() {
    backend_.script("POST", "/api/cloud/extract", {extract_reply()});
    backend_.script("POST", "/api/cloud/format", {format_reply()});
  }
  bool temp_dir_is_empty() {
    // Only regular files directly in the folder count; subfolders are passed over.
    for (const auto& entry : std::filesystem::directory_iterator(temp_dir_.path())) {
      if (entry.is_regular_file()) return false;
    }
    return true;
  }

  // Declared before the TMPDIR override, which reads this path while being built.
  TempDir temp_dir_;
  ScopedEnv tmpdir_{"TMPDIR", temp_dir_.path().string()};
};

// Linked B, then A, then C.
const std::vector<Clip> kThreeClips = {{"a", 0x0A0A, 2000, "2025-03-30T09:02:00+00:00"},
                                       {"b", 0x0B0B, 1000, "2025-03-30T09:01:00+00:00"},
                                       {"c", 0x0C0C, 500, "2025-03-30T09:03:00+00:00"}};

// Three clips that share one format become a single upload, and its transcript goes to the note's
// own row. The clips' rows keep their old text, because one merged transcript cannot be divided
// among them.
TEST_F(RetranscriptionTest, ClipsAreMergedInLinkOrderIntoOneJob) {
  sign_in();
  seed_clips(kThreeClips);
  // The segment ends at 3000 ms, inside the 3500 ms of merged audio, so nothing is cut in this
  // case.
  backend_.script("POST", "/api/cloud/transcribe", {{.body = transcript_event("all three", 3000)}});
  backend_.script("POST", "/api/cloud/extract", {extract_reply()});
  backend_.script("POST", "/api/cloud/format", {format_reply()});
  const auto r = app().respond("retranscribe_note", R"({"id":1})");
  ASSERT_TRUE(r.ok) << r.body;

  const auto uploads = backend_.requests("/api/cloud/transcribe");
  ASSERT_EQ(uploads.size(), 1u);
  EXPECT_EQ(transcription(1, "text"), "all three");
  EXPECT_EQ(transcription(1, "provider"), "gladia");
  EXPECT_EQ(transcription(1, "language"), "fr");
  EXPECT_EQ(transcription(11, "text"), "old a") << "a merged job leaves the clips' own rows alone";
  EXPECT_EQ(meta(1, "transcriptionProvider"), "gladia");
  EXPECT_EQ(meta(1, "analysisProvider"), "cloud_proxy");
  EXPECT_EQ(nlohmann::json::parse(r.body)["transcriptionText"], "all three");
  EXPECT_TRUE(temp_dir_is_empty());

  std::vector<std::string> phases;
  for (const auto& e : events_of({"note-ai-progress", "note-ai-complete"})) phases.push_back(e);
  // Two transcribing events, one that announces the analysis, the two of the reprocessing that
  // follows, and the completion. totalClips falls from 3 to 1 once the clips have been merged into
  // one job.
  ASSERT_EQ(phases.size(), 6u);
  EXPECT_EQ(phases[0], R"(note-ai-progress:{"currentClip":0,"detail":"Preparing audio retranscription","noteId":1,"phase":"transcribing","totalClips":3})");
  EXPECT_EQ(phases[1], R"(note-ai-progress:{"currentClip":1,"detail":"Merged 3 clips into one retranscription","noteId":1,"phase":"transcribing","totalClips":1})");
  EXPECT_EQ(phases[2], R"(note-ai-progress:{"currentClip":null,"detail":"Running AI extraction and formatting","noteId":1,"phase":"analysis","totalClips":null})");
  EXPECT_NE(phases[3].find("Extracting summary, tags, and actions"), std::string::npos);
  EXPECT_NE(phases[4].find(R"("phase":"completed")"), std::string::npos);
  EXPECT_EQ(phases[5], "note-ai-complete:1");
}

// A model can place segments past the audio; the stored time line ends with the merged recording (3.5 s here).
TEST_F(RetranscriptionTest, SegmentsPastTheMergedAudioAreCutAtItsEnd) {
  sign_in();
  seed_clips(kThreeClips);
  backend_.script("POST", "/api/cloud/transcribe", {{.body = transcript_event("all three", 21800)}});
  script_enrichment();
  const auto r = app().respond("retranscribe_note", R"({"id":1})");
  ASSERT_TRUE(r.ok) << r.body;
  // The end is the sum of the stored durations, 1000 + 2000 + 500 = 3500 ms. The files themselves
  // hold far less sound, so the limit comes from the rows.
  EXPECT_EQ(text("SELECT json_extract(word_timestamps, '$[0].end_ms') FROM transcriptions WHERE id = 1"), "3500");
}

TEST_F(RetranscriptionTest, ClipsThatCannotBeMergedAreTranscribedOneByOneOnOneTimeLine) {
  // Either difference is enough to prevent a merge: another sample rate, or float samples beside
  // integer ones.
  const Clip odd_ones[] = {{"a", 0x0A0A, 2000, "2025-03-30T09:02:00+00:00", true, {.sample_rate_hz = 48000}},
                           {"a", 0x0A0A, 2000, "2025-03-30T09:02:00+00:00", true,
                            {.format_tag = 3, .sample_rate_hz = 16000, .bits_per_sample = 32}}};
  for (const auto& a : odd_ones) {
    SCOPED_TRACE(a.layout.format_tag == 3 ? "a float clip" : "a 48 kHz clip");
    // seed_clips inserts note 1 again on the second pass, so that pass must not meet the rows of
    // the first.
    app_.reset();
    // Replies are handed out by order of request: b, a, c, the link order. The shared counter can
    // be raised inside a non-mutable lambda and starts at 0 on each pass; std::min holds further
    // calls at the last text.
    backend_.server().route("POST", "/api/cloud/transcribe", [n = std::make_shared<int>(0)](const RecordedHttpRequest&) {
      const char* texts[] = {"fresh b", "fresh a", "fresh c"};
      return TestHttpReply{.body = transcript_event(texts[std::min((*n)++, 2)])};
    });
    sign_in();
    backend_.script("POST", "/api/cloud/extract", {extract_reply()});
    backend_.script("POST", "/api/cloud/format", {format_reply()});
    seed_clips({a, kThreeClips[1], kThreeClips[2]});
    const auto r = app().respond("retranscribe_note", R"({"id":1})");
    ASSERT_TRUE(r.ok) << r.body;
    EXPECT_EQ(transcription(1, "text"), "fresh b\n\nfresh a\n\nfresh c");
    // Every reply starts its segment at 0, and the note's time line shifts it by the stored
    // lengths of the clips before it: b at 0, a at 1000, c at 1000 + 2000 = 3000.
    EXPECT_EQ(text("SELECT group_concat(json_extract(value, '$.start_ms')) FROM transcriptions, "
                   "json_each(transcriptions.word_timestamps) WHERE transcriptions.id = 1"),
              "0,1000,3000");
    EXPECT_EQ(transcription(11, "text"), "fresh a");
    EXPECT_EQ(text("SELECT json_extract(word_timestamps, '$[0].start_ms') FROM transcriptions WHERE id = 11"), "0")
        << "a clip's own row keeps its own time line";
    EXPECT_TRUE(logged("Merged note retranscribe unavailable, falling back to per-clip retranscription"));
    EXPECT_EQ(events_of({"note-ai-progress"})[1],
              R"(note-ai-progress:{"currentClip":1,"detail":"Clip 1/3","noteId":1,"phase":"transcribing","totalClips":3})");
    EXPECT_TRUE(temp_dir_is_empty());
    // Closes this pass's clock before the next pass replaces the app; the framework's own TearDown
    // covers only the app that is left at the end.
    TearDown();
  }
}

TEST_F(RetranscriptionTest, AMissingClipKeepsItsOldText) {
  sign_in();
  seed_clips({{"a", 0x0A0A, 2000, "2025-03-30T09:02:00+00:00", false}, kThreeClips[1]});
  backend_.script("POST", "/api/cloud/transcribe", {{.body = transcript_event("fresh b")}});
  script_enrichment();
  ASSERT_EQ(call("retranscribe_note", R"({"id":1})").substr(0, 3), "ok:");
  // A missing file also rules out the merge. The clip that has audio is transcribed alone, and the
  // other contributes its old text at its place in the link order.
  EXPECT_EQ(transcription(1, "text"), "fresh b\n\nold a");
  // The length counts the separator: "fresh b" is 7, the two line breaks 2 and "old a" 5, which
  // makes 14.
  EXPECT_TRUE(logged("Re-transcribed note 1: 2 clips, 14 chars, 1 errors"));
}

// A clip whose stored path leads out of the recordings folder (a synced row) is a clip without audio: its file is
// never read nor sent, and its old text stays, as for a missing clip.
TEST_F(RetranscriptionTest, AClipOutsideTheRecordingsFolderIsNeverRead) {
  sign_in();
  seed_clips({{"a", 0x0A0A, 2000, "2025-03-30T09:02:00+00:00", true}, kThreeClips[1]});
  TempDir outside;
  const auto foreign = outside.path() / "a.wav";
  // The file is moved, not deleted, so it still exists and could be read at the stored path. Its
  // location alone must rule it out.
  std::filesystem::rename(state().recordings_dir() / "a.wav", foreign);
  exec("UPDATE recordings SET file_path = '" + foreign.string() + "' WHERE id = 11");
  backend_.script("POST", "/api/cloud/transcribe", {{.body = transcript_event("fresh b")}});
  script_enrichment();
  ASSERT_EQ(call("retranscribe_note", R"({"id":1})").substr(0, 3), "ok:");
  EXPECT_EQ(transcription(1, "text"), "fresh b\n\nold a");
  EXPECT_EQ(backend_.requests("/api/cloud/transcribe").size(), 1u) << "only the clip inside was sent";
}

TEST_F(RetranscriptionTest, WithNoClipTranscribedTheTranscriptIsKept) {
  // With neither file on disk there is nothing to send. The old clip texts must not be merged and
  // passed off as a new transcript, so the run fails and "old main" stays.
  seed_clips({{"a", 0x0A0A, 2000, "2025-03-30T09:02:00+00:00", false},
              {"b", 0x0B0B, 1000, "2025-03-30T09:01:00+00:00", false}});
  const std::string message =
      "No linked audio clip could be freshly transcribed. Download any encrypted original audio, check the cloud "
      "connection, and retry. The existing transcript was kept.";
  EXPECT_EQ(call("retranscribe_note", R"({"id":1})"), "err:" + message);
  EXPECT_EQ(transcription(1, "text") + "|" + transcription(1, "provider"), "old main|whisper_local");
  // The same message goes to the caller and into the note, where it remains after the reply is
  // gone.
  EXPECT_EQ(text("SELECT processing_status || '|' || processing_error FROM notes WHERE id = 1"), "failed|" + message);
  const auto events = events_of({"note-ai-progress", "note-ai-complete"});
  ASSERT_EQ(events.size(), 5u);
  EXPECT_NE(events[3].find(R"("phase":"failed")"), std::string::npos);
  EXPECT_EQ(events[4], "note-ai-complete:1");
}

// One clip needs no merge, so the transcript belongs to that clip as well as to the note. Rows 1
// and 11 are both updated, whereas a merged job changes only row 1.
TEST_F(RetranscriptionTest, OneClipIsTranscribedAloneAndBothRowsUpdated) {
  sign_in();
  seed_clips({kThreeClips[0]});
  backend_.script("POST", "/api/cloud/transcribe", {{.body = transcript_event("fresh a")}});
  script_enrichment();
  ASSERT_EQ(call("retranscribe_note", R"({"id":1})").substr(0, 3), "ok:");
  EXPECT_EQ(transcription(1, "text"), "fresh a");
  EXPECT_EQ(transcription(11, "text") + "|" + transcription(11, "provider"), "fresh a|gladia");
  EXPECT_FALSE(logged("Re-transcribing merged note audio"));
}

TEST_F(RetranscriptionTest, RedactModeStoresNoWords) {
  sign_in();
  ASSERT_EQ(call("update_privacy_config", R"({"input":{"redactMode":true}})").substr(0, 3), "ok:");
  seed_clips({kThreeClips[0]});
  // The word "secret" occurs in this reply and in neither enrichment reply, so finding it in the
  // note later would mean the transcript had leaked.
  backend_.script("POST", "/api/cloud/transcribe", {{.body = transcript_event("secret words")}});
  script_enrichment();
  ASSERT_EQ(call("retranscribe_note", R"({"id":1})").substr(0, 3), "ok:");
  for (std::int64_t id : {1, 11}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(transcription(id, "text"), "[REDACTED]");
    // Word timings carry the spoken words too, so they are left out entirely, for the note's row
    // and the clip's.
    EXPECT_EQ(transcription(id, "word_timestamps"), "NULL");
  }
  EXPECT_EQ(meta(1, "rawText"), "NULL");
  EXPECT_EQ(text("SELECT instr(metadata, 'secret') FROM notes WHERE id = 1"), "0");
}

TEST_F(RetranscriptionTest, EarlyFailures) {
  seed_clips({});
  // Read before the calls because seed_clips does not set the status; the test needs it unchanged,
  // whatever the default is.
  const std::string status = text("SELECT processing_status FROM notes WHERE id = 1");
  EXPECT_EQ(call("retranscribe_note", R"({"id":1})"), "err:No recordings linked to this note");
  EXPECT_EQ(call("retranscribe_note", R"({"id":2})"), "err:Note not found");
  EXPECT_EQ(text("SELECT processing_status FROM notes WHERE id = 1"), status);
  EXPECT_TRUE(events_of({"note-ai-progress"}).empty());
}

// Calls the merge directly to check what the whole command hides: the order of the samples, the
// file's permissions and its lifetime, and the results for one clip and for a missing file.
TEST_F(RetranscriptionTest, AMergedFileIsPrivateAndGoneWithItsGuard) {
  seed_clips(kThreeClips);
  std::vector<db::NoteRecordingWithData> clips;
  {
    auto conn = state().db()->acquire();
    ASSERT_TRUE(conn);
    auto listed = db::NoteRecordingRepository().list_with_data(**conn, 1);
    ASSERT_TRUE(listed);
    clips = std::move(*listed);
  }
  // Puts the clips in link order, b, a, c, which is the order the samples are checked in below.
  // From here on index 2 is clip c.
  std::stable_sort(clips.begin(), clips.end(), [](const auto& x, const auto& y) { return x.created_at < y.created_at; });
  clips[2].duration_ms = -40;  // a negative stored duration counts as 0
  std::filesystem::path kept;
  {
    auto merged = capture::build_merged_note_recording_wav(1, clips);
    ASSERT_TRUE(merged) << merged.error().text();
    // The result has two levels: an error when merging failed, and an empty value when there was
    // nothing to merge. Both must be checked before the file is used.
    ASSERT_TRUE(*merged);
    // The path is copied out because the guard deletes the file at the end of this block, and the
    // test then looks for it.
    kept = (*merged)->file.path();
    EXPECT_EQ(kept.parent_path(), temp_dir_.path());
    EXPECT_TRUE(kept.filename().string().starts_with("orlix_note_1_retranscribe_"));
    EXPECT_EQ(std::filesystem::status(kept).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // 1000 for b, 2000 for a and 0 for the negative duration of c. Added as stored, the -40 would
    // have shortened the total.
    EXPECT_EQ((*merged)->duration_ms, 3000u);
    auto reader = audio::WavSampleReader::open(kept);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->info().sample_rate_hz, 16000u);
    std::vector<std::int32_t> samples(4800);
    // Three clips of 1600 samples each. The joins are at 1600 and 3200, so the three checks below
    // read the first sample of each clip.
    ASSERT_EQ(*reader->read_int(samples), 4800u);
    EXPECT_EQ(samples[0], 0x0B0B) << "linked first";
    EXPECT_EQ(samples[1600], 0x0A0A);
    EXPECT_EQ(samples[3200], 0x0C0C);
  }
  EXPECT_FALSE(std::filesystem::exists(kept));
  // A single clip is not an error: the call succeeds with an empty value, and the caller
  // transcribes the clip's own file.
  auto single = capture::build_merged_note_recording_wav(1, std::span(clips).first(1));
  ASSERT_TRUE(single);
  EXPECT_FALSE(*single);
  // Clip c comes last, so the merge meets the missing file after two clips that are present.
  std::filesystem::remove(clips[2].file_path);
  auto missing = capture::build_merged_note_recording_wav(1, clips);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), capture::CaptureFailureKind::NotFound);
  EXPECT_EQ(missing.error().text(), "Audio file not found: " + clips[2].file_path);
  EXPECT_TRUE(temp_dir_is_empty()) << "a failed merge leaves no partial file";
}

}  // namespace
}  // namespace orlix::testing
