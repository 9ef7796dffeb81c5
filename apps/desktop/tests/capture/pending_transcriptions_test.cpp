// The pending-transcription queue on a migrated temporary database with WAV files and the fake recogniser:
// what one pass selects, transcribes, removes, leaves waiting and counts; then the two routes that finish a
// retried note (the direct AI processor against the fake language model, and the extraction cascade), with
// their privacy checks and failures.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app/app_state.h"
#include "capture/capture_app_test.h"
#include "capture/pending_transcriptions.h"
#include "enrichment/interrupted_enrichment.h"
#include "enrichment/retried_note_enrichment.h"
#include "orlix/ai/processor.h"
#include "orlix/ai/testing/fake_language_model_server.h"
#include "orlix/ai/testing/language_model_test_client.h"
#include "orlix/ai/testing/fake_model_runner.h"
#include "orlix/core/testing/temp_dir.h"
#include "orlix/db/bound_query.h"
#include "orlix/db/repository/note_recordings.h"
#include "orlix/db/repository/notes.h"

namespace orlix::testing {
namespace {

using namespace std::chrono_literals;
using ai::testing::FakeLanguageModelServer;

// Stores pending captures, runs the queue over them, and reads the outcome from the database, the
// files, the events, the log and the recogniser's requests. The table cases take one pass each
// through the retry command, whose reply counts the notes it settled, whether transcribed or
// removed. Later tests repeat passes or resume enrichments that a quit cut short. The last group
// skips the queue: it builds a pass's state by hand and gives a note with a transcript straight to
// the enrichment. There an installed processor selects the direct route, and without one the
// extraction cascade runs.
constexpr std::string_view kNoSpeech = "No speech detected. Try speaking closer to the microphone.";
constexpr std::string_view kOwner = "local:default";

// One capture makes three rows, and checks need the id of each: the note for status and claims,
// the recording for its path, the transcription for its text.
struct PendingNote {
  std::int64_t note_id = 0;
  std::int64_t recording_id = 0;
  std::int64_t transcription_id = 0;
  std::filesystem::path wav;
};

// The defaults describe an ordinary voice note waiting in the queue. The duration is what the row
// says and is independent of the file, so a test about long audio sets both.
struct PendingOptions {
  std::string owner_key = std::string(kOwner);
  db::NoteType note_type = db::NoteType::Voice;
  std::string metadata = R"({"pendingTranscription":true})";
  std::int64_t duration_ms = 1000;
};

// The app of a queue test: the fake recogniser behind a local model and no live slot, and helpers that store
// pending captures the way a stop leaves them.
class PendingQueueTest : public CaptureAppTest {
 public:
  PendingQueueTest() { with_live_transcription_ = false; }
  std::string pass() { return call("retry_pending_transcriptions"); }
  void privacy(std::string_view input) {
    // The doubled braces are fmt's escape for single ones: {"offlineOnly":true} is sent as
    // {"input":{"offlineOnly":true}}.
    ASSERT_EQ(call("update_privacy_config", fmt::format(R"({{"input":{}}})", input)).substr(0, 3), "ok:");
  }

  std::string note_row(std::int64_t id) {
    // The inner SELECT yields NULL when the note is missing or soft-deleted, and COALESCE turns
    // that into 'gone'. A live note reads like "Hello world|completed".
    return text(fmt::format("SELECT COALESCE((SELECT title || '|' || processing_status FROM notes WHERE id = {} AND "
                            "deleted_at IS NULL), 'gone')",
                            id));
  }
  std::string transcript_of(const PendingNote& n) {
    // An empty answer and 'gone' differ: the first is a row still waiting for its words, the
    // second has no row.
    return text(fmt::format("SELECT COALESCE((SELECT text FROM transcriptions WHERE id = {}), 'gone')",
                            n.transcription_id));
  }
  std::vector<std::string> events_of(std::string_view name) {
    std::vector<std::string> out;
    for (const auto& e : app().events.events()) {
      // Payloads are compared as JSON text, so a note id appears as its bare digits.
      if (e.name == name) out.push_back(e.payload.dump());
    }
    return out;
  }

  std::filesystem::path wav_path(std::string_view name) {
    // Creates the recordings folder but not the file, which is how the missing-audio cases get a
    // path with nothing behind it.
    std::filesystem::create_directories(app().dir.path() / "audio");
    return app().dir.path() / "audio" / std::string(name);
  }
  // A WAV of `seconds` of steady tone at `rate_hz`.
  std::filesystem::path speech_wav(std::string_view name, double seconds = 1.0, std::uint32_t rate_hz = 16000) {
    const auto path = wav_path(name);
    // The sample count is rate times seconds. 31 minutes at 1 kHz is 1,860,000 samples, about 3.7
    // MB, where 16 kHz would take about 60 MB.
    app::testing::write_test_wav(path, std::vector<std::int16_t>(static_cast<std::size_t>(rate_hz * seconds), 700),
                                 rate_hz);
    return path;
  }
  // A file of exactly `bytes` bytes: a bare WAV header, and one data byte when `bytes` is 45.
  std::filesystem::path sized_file(std::string_view name, std::size_t bytes) {
    const auto path = wav_path(name);
    app::testing::write_test_wav(path, {});
    // Growing a file by resize fills it with zeros, so 45 bytes means the 44-byte header and one
    // zero byte.
    std::filesystem::resize_file(path, bytes);
    return path;
  }
  PendingNote pending(const std::filesystem::path& wav, PendingOptions options = {}) {
    auto conn = state().db()->acquire();
    EXPECT_TRUE(conn);
    // Goes through the repository so the note, recording and transcription rows are linked as the
    // app links them. The stored file size is 1000 whatever the file holds, so a case about a bare
    // header depends on the real file.
    auto rows = db::NoteRecordingRepository().create_pending_capture(
        **conn, {.owner_key = options.owner_key,
                 .file_path = wav.string(),
                 .meeting_template = options.note_type == db::NoteType::Meeting
                                         ? std::optional<std::string>("generic")
                                         : std::nullopt,
                 .metadata = options.metadata,
                 .duration_ms = options.duration_ms,
                 .file_size_bytes = 1000,
                 .note_type = options.note_type});
    EXPECT_TRUE(rows) << rows.error().to_string();
    return {rows->note.id, rows->recording.id, rows->transcription.id, wav};
  }
  // The claim taken here is a temporary that ends with the expression, so asking doesn't leave the
  // note claimed.
  bool claimable(std::int64_t note_id) { return state().capture().claim_note_transcription(note_id).has_value(); }
};

struct QueueCase {
  // Becomes part of the test's name, so it may hold only letters, digits and underscores and must
  // be unique in the table.
  std::string_view name;
  std::function<void(PendingQueueTest&)> run;  // builds the queue, runs one pass, checks what it did
};

// The cases are lambdas outside the fixture and take it as an argument, which is why its helpers
// are public.
const QueueCase kQueueCases[] = {
    {"empty_queue_answers_zero_silently",
     [](PendingQueueTest& t) {
       EXPECT_EQ(t.pass(), "ok:0");
       EXPECT_EQ(t.logged_count("Retrying transcription for"), 0u);
     }},
    {"five_notes_three_transcribed_the_cap_once_every_claim_released",
     [](PendingQueueTest& t) {
       std::vector<PendingNote> notes;
       for (int i = 0; i < 5; ++i) notes.push_back(t.pending(t.speech_wav(fmt::format("n{}.wav", i))));
       // The cap stops the pass after three transcriptions. The first three notes created get
       // their words, and the other two keep an empty transcript and their pending state for a
       // later pass.
       EXPECT_EQ(t.pass(), "ok:3");
       EXPECT_EQ(t.whisper_->requests().size(), 3u);
       for (int i = 0; i < 3; ++i) EXPECT_EQ(t.transcript_of(notes[i]), "Hello world.") << i;
       for (int i = 3; i < 5; ++i) {
         EXPECT_EQ(t.transcript_of(notes[i]), "") << i;
         EXPECT_EQ(t.note_row(notes[i].note_id), "Pending transcription...|pending") << i;
       }
       EXPECT_EQ(t.logged_count("Retrying transcription for 5 pending notes"), 1u);
       EXPECT_EQ(t.logged_count("Offline queue pass capped at 3 audio retries"), 1u);
       EXPECT_EQ(t.logged_count("Offline queue: 3/5 notes retried successfully"), 1u);
       // The two notes the cap left out must be free as well, or the next pass would skip them.
       for (const auto& n : notes) EXPECT_TRUE(t.claimable(n.note_id)) << n.note_id;
     }},
    {"a_bare_header_is_no_speech_one_byte_more_is_tried",
     [](PendingQueueTest& t) {
       const auto header = t.pending(t.sized_file("header.wav", 44));
       const auto one_more = t.pending(t.sized_file("one_more.wav", 45));
       // The 1 is the removed header. The other file has half of a 16-bit sample, so its attempt
       // fails and counts for nothing.
       EXPECT_EQ(t.pass(), "ok:1");
       EXPECT_EQ(t.note_row(header.note_id), "gone");
       EXPECT_FALSE(std::filesystem::exists(header.wav));
       // Handed to the recogniser, which finds no whole sample in it: an ordinary failure, still queued.
       EXPECT_EQ(t.note_row(one_more.note_id), "Pending transcription...|pending");
       EXPECT_EQ(t.logged_count(fmt::format("Retry transcription failed for note {}", one_more.note_id)), 1u);
       EXPECT_EQ(t.logged_count("Offline queue pass capped"), 0u);
       EXPECT_EQ(t.logged_count("Removing terminal no-speech note from the offline retry queue"), 1u)
           << "only the header is removed without a transcription";
     }},
    {"a_no_speech_row_never_removes_a_file_outside_the_recordings_folder",
     [](PendingQueueTest& t) {
       // Rows arrive through sync: a path out of the folder, a ".." path and a link out of it name files that
       // are not ours. Each is kept with its row's path; the file inside the folder is still removed.
       orlix::testing::TempDir elsewhere;
       const auto outside = elsewhere.path() / "outside.wav";
       const auto climbed = elsewhere.path() / "climbed.wav";
       const auto linked = elsewhere.path() / "linked.wav";
       for (const auto& f : {outside, climbed, linked}) app::testing::write_test_wav(f, {});
       const auto link = t.wav_path("link.wav");
       // The link's own path is inside the folder, so comparing path text would accept it; its
       // target is what lies outside.
       std::filesystem::create_symlink(linked, link);
       std::filesystem::path dotted = t.wav_path("");
       for (int i = 0; i < 32; ++i) dotted /= "..";  // past the root, which ".." never leaves
       // relative_path() drops the leading root. Appending an absolute path would replace
       // everything built so far, and the ".." steps would be lost.
       dotted /= climbed.relative_path();
       const auto inside = t.sized_file("inside.wav", 44);
       std::vector<PendingNote> kept;
       for (const auto& path : {outside, dotted, link}) kept.push_back(t.pending(path));
       const auto removed = t.pending(inside);
       // Refusing to delete a file doesn't hold up its note: the three refused rows are settled
       // and counted along with the one inside the folder.
       EXPECT_EQ(t.pass(), "ok:4");
       for (const auto& f : {outside, climbed, linked}) EXPECT_TRUE(std::filesystem::exists(f)) << f;
       EXPECT_TRUE(std::filesystem::is_symlink(link));
       for (const auto& n : kept) {
         // The refused recordings keep their path, while the one whose file was deleted has its
         // path emptied. The row thus still says where a surviving file is.
         EXPECT_EQ(t.text(fmt::format("SELECT file_path FROM recordings WHERE id = {}", n.recording_id)),
                   n.wav.string());
       }
       EXPECT_EQ(t.logged_count("Refused to delete recording file outside the recordings folder"), 3u);
       EXPECT_FALSE(std::filesystem::exists(inside));
       EXPECT_EQ(t.text(fmt::format("SELECT file_path FROM recordings WHERE id = {}", removed.recording_id)), "");
     }},
    {"speech_outside_the_recordings_folder_stays_queued_unread",
     [](PendingQueueTest& t) {
       // A row that sync brought may name audio anywhere: it is neither transcribed nor sent, and stays queued.
       orlix::testing::TempDir elsewhere;
       const auto outside = elsewhere.path() / "speech.wav";
       // One second of real samples, so the size of the file gives no reason to drop it; its place
       // alone keeps it from the recogniser.
       app::testing::write_test_wav(outside, std::vector<std::int16_t>(16000, 700), 16000);
       const auto kept = t.pending(outside);
       const auto inside = t.pending(t.speech_wav("inside.wav"));
       EXPECT_EQ(t.pass(), "ok:1");
       EXPECT_EQ(t.whisper_->requests().size(), 1u);
       EXPECT_EQ(t.transcript_of(inside), "Hello world.");
       EXPECT_EQ(t.transcript_of(kept), "");
       EXPECT_EQ(t.logged_count("Pending audio lies outside the recordings folder; leaving it queued"), 1u);
       EXPECT_TRUE(std::filesystem::exists(outside));
     }},
    {"a_stored_no_speech_error_removes_even_long_audio",
     [](PendingQueueTest& t) {
       // The stored error settles the note before any audio is read: the file holds five seconds
       // of tone, yet the recogniser gets no request. This metadata replaces the default and lacks
       // the pendingTranscription flag, and the note is selected all the same.
       const auto n = t.pending(t.speech_wav("long.wav", 5.0),
                                {.metadata = fmt::format(R"({{"transcriptionError":"{}"}})", kNoSpeech)});
       EXPECT_EQ(t.pass(), "ok:1");
       EXPECT_EQ(t.note_row(n.note_id), "gone");
       EXPECT_TRUE(t.whisper_->requests().empty());
       // A removal is announced like a completion.
       EXPECT_EQ(t.events_of("note-ai-complete"), (std::vector<std::string>{std::to_string(n.note_id)}));
     }},
    {"missing_audio_with_a_remote_copy_waits",
     [](PendingQueueTest& t) {
       const auto n = t.pending(t.wav_path("absent.wav"));
       // A remote copy means the audio may still arrive, so the note waits, uncounted and without
       // an event. The next case leaves this column unset, and there the note is removed.
       t.exec(fmt::format("UPDATE recordings SET remote_asset_id = 'asset-1' WHERE id = {}", n.recording_id));
       EXPECT_EQ(t.pass(), "ok:0");
       EXPECT_EQ(t.note_row(n.note_id), "Pending transcription...|pending");
       EXPECT_EQ(t.logged_count("Pending audio is not cached locally yet"), 1u);
       EXPECT_TRUE(t.events_of("note-ai-complete").empty());
     }},
    {"missing_audio_without_a_remote_copy_is_removed",
     [](PendingQueueTest& t) {
       const auto n = t.pending(t.wav_path("absent.wav"));
       EXPECT_EQ(t.pass(), "ok:1");
       EXPECT_EQ(t.note_row(n.note_id), "gone");
       EXPECT_EQ(t.logged_count("Removing unrecoverable pending note whose local-only audio is missing"), 1u);
     }},
    {"the_duration_limit_in_a_local_only_pass_keeps_the_audio_out_of_the_queue",
     [](PendingQueueTest& t) {
       t.privacy(R"({"offlineOnly":true})");
       // 31 minutes at 1 kHz: past the local model's 30-minute window, cheap to write.
       const auto n = t.pending(t.speech_wav("long.wav", 31 * 60, 1000), {.duration_ms = 31 * 60 * 1000});
       // Counted as settled although nothing was transcribed: trying again under the same limit
       // would fail again. The note is marked failed and its audio is kept.
       EXPECT_EQ(t.pass(), "ok:1");
       EXPECT_EQ(t.note_row(n.note_id), "Long recording|failed");
       // SQLite reads JSON true and false as 1 and 0, so "0|1|3" means no longer queued, audio
       // saved locally, and three keys in total, the third being the error checked next.
       EXPECT_EQ(t.text(fmt::format("SELECT json_extract(metadata, '$.pendingTranscription') || '|' || "
                                    "json_extract(metadata, '$.audioSavedLocally') || '|' || "
                                    "(SELECT COUNT(*) FROM json_each(notes.metadata)) FROM notes WHERE id = {}",
                                    n.note_id)),
                 "0|1|3");
       EXPECT_NE(t.meta(n.note_id, "transcriptionError").find("Local Whisper is limited to 30 minutes"),
                 std::string::npos);
       EXPECT_TRUE(std::filesystem::exists(n.wav));
     }},
    {"the_duration_limit_in_a_cloud_pass_is_an_ordinary_failure",
     [](PendingQueueTest& t) {
       // The same recording as in the case before, without offlineOnly. Now the failure may pass,
       // so the note keeps its flag and its place in the queue.
       const auto n = t.pending(t.speech_wav("long.wav", 31 * 60, 1000), {.duration_ms = 31 * 60 * 1000});
       EXPECT_EQ(t.pass(), "ok:0");
       EXPECT_EQ(t.note_row(n.note_id), "Pending transcription...|pending");
       EXPECT_EQ(t.meta(n.note_id, "pendingTranscription"), "1");
       EXPECT_EQ(t.logged_count(fmt::format("Retry transcription failed for note {}", n.note_id)), 1u);
     }},
    {"spaces_only_is_no_speech",
     [](PendingQueueTest& t) {
       // The recogniser does return a segment, but three spaces hold no words. The note and its
       // file are removed just as for a bare header.
       t.whisper_->set_run({.segments = {{"   ", 0, 500}}, .language = "en"});
       const auto n = t.pending(t.speech_wav("quiet.wav"));
       EXPECT_EQ(t.pass(), "ok:1");
       EXPECT_EQ(t.note_row(n.note_id), "gone");
       EXPECT_FALSE(std::filesystem::exists(n.wav));
     }},
    {"a_privacy_move_before_storing_keeps_the_note_pending",
     [](PendingQueueTest& t) {
       const auto n = t.pending(t.speech_wav("n.wav"));
       auto counter = t.state().capture().privacy_generation();
       // The counter moves while the recogniser is running, after the pass took its snapshot. The
       // finished words must then be thrown away, and the note stays pending for a pass under the
       // new settings.
       t.whisper_->set_on_recognize([counter] { counter->fetch_add(1); });
       EXPECT_EQ(t.pass(), "ok:0");
       EXPECT_EQ(t.transcript_of(n), "");
       EXPECT_EQ(t.note_row(n.note_id), "Pending transcription...|pending");
       EXPECT_TRUE(t.events_of("note-ai-complete").empty());
     }},
    {"another_owners_note_is_never_touched",
     [](PendingQueueTest& t) {
       const auto mine = t.pending(t.speech_wav("mine.wav"));
       // A bare header would be removed if the pass looked at it, so an unchanged row shows that
       // the selection goes by owner.
       const auto theirs = t.pending(t.sized_file("theirs.wav", 44), {.owner_key = "auth:other"});
       const std::string before = t.text(fmt::format("SELECT updated_at FROM notes WHERE id = {}", theirs.note_id));
       EXPECT_EQ(t.pass(), "ok:1");
       // Comparing updated_at as well catches a write that puts the same values back.
       EXPECT_EQ(t.text(fmt::format("SELECT processing_status || '|' || updated_at || '|' || metadata FROM notes "
                                    "WHERE id = {}",
                                    theirs.note_id)),
                 "pending|" + before + R"(|{"pendingTranscription":true})");
       EXPECT_TRUE(std::filesystem::exists(theirs.wav));
       EXPECT_EQ(t.events_of("note-ai-complete"), (std::vector<std::string>{std::to_string(mine.note_id)}));
     }},
    {"a_note_claimed_elsewhere_is_skipped_and_stays_claimed",
     [](PendingQueueTest& t) {
       const auto n = t.pending(t.speech_wav("n.wav"));
       // Held by the test for the whole pass, like a transcription of the same note running
       // elsewhere.
       auto held = t.state().capture().claim_note_transcription(n.note_id);
       ASSERT_TRUE(held);
       EXPECT_EQ(t.pass(), "ok:0");
       EXPECT_TRUE(t.whisper_->requests().empty());
       EXPECT_EQ(t.logged_count("Retrying transcription for"), 0u);
       // The pass must not release a claim it didn't take, or two workers could transcribe the
       // same note.
       EXPECT_FALSE(t.claimable(n.note_id));
     }},
    {"the_reply_counts_removals_the_summary_only_successes",
     [](PendingQueueTest& t) {
       (void)t.pending(t.sized_file("header.wav", 44));
       (void)t.pending(t.speech_wav("speech.wav"));
       // The removed header and the transcribed note make 2 in the reply, while the summary line
       // counts the transcription alone as 1 of 2.
       EXPECT_EQ(t.pass(), "ok:2");
       EXPECT_EQ(t.logged_count("Offline queue: 1/2 notes retried successfully"), 1u);
     }},
};

// Adds the table's parameter to the queue fixture, so each case starts with an app and database of
// its own.
class QueuePassTest : public PendingQueueTest, public ::testing::WithParamInterface<QueueCase> {};

TEST_P(QueuePassTest, SettlesWhatItCan) { GetParam().run(*this); }

INSTANTIATE_TEST_SUITE_P(Queue, QueuePassTest, ::testing::ValuesIn(kQueueCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PendingQueueTest, AStoredTranscriptCompletesTheNoteWithTheRulesWhenNoProcessorIsThere) {
  const auto n = pending(speech_wav("n.wav"));
  EXPECT_EQ(pass(), "ok:1");
  EXPECT_EQ(transcript_of(n), "Hello world.");
  // The second part is SQL's 1 for "not null": the word timings were stored beside the text.
  EXPECT_EQ(text(fmt::format("SELECT provider || '|' || (word_timestamps IS NOT NULL) FROM transcriptions WHERE id = {}",
                             n.transcription_id)),
            "WhisperLocal|1");
  EXPECT_EQ(note_row(n.note_id), "Hello world|completed");
  // The flag is taken out of the metadata when the note completes; meta() shows a missing key as
  // "NULL".
  EXPECT_EQ(meta(n.note_id, "pendingTranscription"), "NULL");
  EXPECT_EQ(meta(n.note_id, "analysisProvider"), "heuristic");
  EXPECT_EQ(events_of("note-ai-complete"), (std::vector<std::string>{std::to_string(n.note_id)}));
  // 12 is the length of "Hello world." with its full stop, which the title leaves out.
  EXPECT_EQ(logged_count(fmt::format("Successfully retried note {} (chars=12, ai_applied=true", n.note_id)), 1u);
  EXPECT_EQ(pass(), "ok:0") << "a stored transcript leaves the queue";
}

// A quit right after a stop drops the queued enrichment: the note is left pending with its transcript and no
// queue flag. The next start finds it and enriches it; a note still queued for transcription, and a redacted
// transcript, are left alone.
TEST_F(PendingQueueTest, ANoteWhoseEnrichmentAQuitCutShortIsEnrichedAtTheNextStart) {
  const auto interrupted = pending(speech_wav("stopped.wav"), {.metadata = "null"});
  exec(fmt::format("UPDATE transcriptions SET text = 'todo: call the bank' WHERE id = {}", interrupted.transcription_id));
  // A transcript with NULL metadata is the state a stop leaves before enrichment. The 'null' text
  // given at creation isn't the same as SQL NULL, so the column is cleared here.
  exec(fmt::format("UPDATE notes SET metadata = NULL WHERE id = {}", interrupted.note_id));
  const auto redacted = pending(speech_wav("redacted.wav"));
  exec(fmt::format("UPDATE transcriptions SET text = '[REDACTED]' WHERE id = {}", redacted.transcription_id));
  exec(fmt::format("UPDATE notes SET metadata = NULL WHERE id = {}", redacted.note_id));
  const auto queued = pending(speech_wav("queued.wav"));
  // This one was cut off later, with its enrichment already begun, so its status is 'processing'.
  // A resume that looked for pending notes alone would miss it.
  const auto cut_short = pending(speech_wav("cut.wav"));
  exec(fmt::format("UPDATE transcriptions SET text = 'Shopping list: milk' WHERE id = {}", cut_short.transcription_id));
  exec(fmt::format("UPDATE notes SET metadata = NULL, processing_status = 'processing' WHERE id = {}",
                   cut_short.note_id));

  enrichment::resume_interrupted_enrichments(app().handle, std::string(kOwner));
  // Waits for two events because two of the four notes qualify. Reading the rows earlier would
  // race with the enrichment.
  ASSERT_TRUE(app().events.wait_for("note-ai-complete", 30s, 2));
  EXPECT_EQ(text(fmt::format("SELECT processing_status FROM notes WHERE id = {}", cut_short.note_id)), "completed");
  EXPECT_EQ(note_row(interrupted.note_id), "Tasks - todo: call the bank|completed");
  EXPECT_EQ(meta(interrupted.note_id, "analysisProvider"), "heuristic");
  // The order is checked too: the interrupted notes are enriched in the order they were created.
  EXPECT_EQ(events_of("note-ai-complete"), (std::vector<std::string>{std::to_string(interrupted.note_id),
                                                                      std::to_string(cut_short.note_id)}));
  EXPECT_EQ(note_row(redacted.note_id), "Pending transcription...|pending");
  EXPECT_EQ(note_row(queued.note_id), "Pending transcription...|pending");
  EXPECT_TRUE(whisper_->requests().empty()) << "nothing is transcribed again";
  EXPECT_TRUE(claimable(interrupted.note_id)) << "the claim is released";
}

// The start lists the interrupted notes at once, on its own thread, and leaves only their enrichment to the
// blocking pool.
TEST_F(PendingQueueTest, TheStartEnrichesAnInterruptedNoteInTheBackground) {
  const auto interrupted = pending(speech_wav("stopped.wav"), {.metadata = "null"});
  exec(fmt::format("UPDATE transcriptions SET text = 'todo: call the bank' WHERE id = {}", interrupted.transcription_id));
  exec(fmt::format("UPDATE notes SET metadata = NULL WHERE id = {}", interrupted.note_id));

  enrichment::resume_interrupted_enrichments(app().handle, std::string(kOwner));
  // The call may return before the enrichment is done, so the event is what tells the test that
  // the row can be read.
  ASSERT_TRUE(app().events.wait_for("note-ai-complete"));
  EXPECT_EQ(events_of("note-ai-complete"), (std::vector<std::string>{std::to_string(interrupted.note_id)}));
  EXPECT_EQ(note_row(interrupted.note_id), "Tasks - todo: call the bank|completed");
  EXPECT_TRUE(whisper_->requests().empty()) << "nothing is transcribed again";
}

TEST_F(PendingQueueTest, RedactModeStoresNeitherTheWordsNorTheirSegments) {
  privacy(R"({"redactMode":true})");
  const auto n = pending(speech_wav("n.wav"));
  EXPECT_EQ(pass(), "ok:1");
  EXPECT_EQ(text(fmt::format("SELECT text || '|' || COALESCE(word_timestamps, 'NULL') FROM transcriptions WHERE id = {}",
                             n.transcription_id)),
            "[REDACTED]|NULL");
  // The title still comes from the spoken words: they are passed on in memory, and redaction
  // applies to what is stored as the transcript.
  EXPECT_EQ(note_row(n.note_id), "Hello world|completed") << "the note still goes on to its enrichment";
}

TEST_F(PendingQueueTest, AnOverlongMeetingIsTranscribedOnceThenSkipped) {
  privacy(R"({"offlineOnly":true})");
  const auto n = pending(speech_wav("meeting.wav", 31 * 60, 1000),
                         {.note_type = db::NoteType::Meeting, .duration_ms = 31 * 60 * 1000});
  EXPECT_EQ(pass(), "ok:1");
  // A meeting note only ever leaves pending to become completed: it stays in the selection, marked.
  EXPECT_EQ(note_row(n.note_id), "Long recording|pending");
  EXPECT_EQ(meta(n.note_id, "audioSavedLocally"), "1");
  // Two more passes each skip the marked meeting and log it, while the line about the local window
  // stays at one. The long file is thus not tried again on every pass.
  EXPECT_EQ(pass(), "ok:0");
  EXPECT_EQ(pass(), "ok:0");
  EXPECT_EQ(logged_count("Offline retry exceeds the bounded local Whisper window"), 1u);
  EXPECT_EQ(logged_count(fmt::format("Skipping pending note {}", n.note_id)), 2u);
  EXPECT_EQ(events_of("note-ai-complete").size(), 1u);
  EXPECT_TRUE(std::filesystem::exists(n.wav));
}

TEST_F(PendingQueueTest, AnOverlongMarkDoesNotSpendARetry) {
  privacy(R"({"offlineOnly":true})");
  std::vector<PendingNote> marked;
  // Three marked meetings equal the cap of three and were created before the fresh note. If
  // skipping one used up an attempt, the pass would end before reaching it.
  for (int i = 0; i < 3; ++i) {
    // The files are one second long, so the skip rests on the mark in the metadata and not on the
    // length.
    marked.push_back(pending(speech_wav(fmt::format("m{}.wav", i)),
                             {.note_type = db::NoteType::Meeting,
                              .metadata = R"({"pendingTranscription":false,"audioSavedLocally":true})"}));
  }
  const auto fresh = pending(speech_wav("fresh.wav"));
  EXPECT_EQ(pass(), "ok:1");
  EXPECT_EQ(transcript_of(fresh), "Hello world.");
  EXPECT_EQ(whisper_->requests().size(), 1u);
}

// --- the retried note ---

// A pass's state built as the pass builds it, and a note with its transcript already stored, handed straight
// to the retried-note enrichment; optionally with the direct AI processor over the fake language model.
class RetriedNoteTest : public PendingQueueTest {
 protected:
  void install_processor() {
    auto gemini = ai::testing::make_test_client(model_);
    auto processor = std::make_shared<const ai::AiProcessor>(
        gemini,
        [runner = runner_]() -> Result<std::shared_ptr<ai::Embedder>> {
          auto loaded = runner->load_embedding_model({});
          if (!loaded) return error::Error::ai_processing(loaded.error());
          return std::make_shared<ai::Embedder>(std::move(*loaded));
        },
        clock_);
    *state().ai_processor()->write() = processor;
  }
  // Takes the privacy settings and generations at the moment of the call, so a test changes them
  // before this to shape the pass and after it to make the pass stale. Requiring confirmation of
  // API calls makes a pass local just as offline mode does.
  enrichment::RetryPass pass_state() {
    const auto privacy = state().agent().config_copy().privacy;
    const bool local_only = privacy.offline_only || privacy.confirm_api_calls;
    auto runtime = app::TranscriptionRuntime::snapshot_for_capture(
        state(), state().capture().current_capture_owner_context());
    // Derived here because runtime is moved into the result below and can't be read after that.
    auto scope = enrichment::ProcessingScope::from_runtime(runtime);
    return enrichment::RetryPass{.owner_key = std::string(kOwner),
                               .privacy = privacy,
                               .local_only = local_only,
                               .use_ai_processor = !local_only && static_cast<bool>(*state().ai_processor()->read()),
                               .runtime = std::move(runtime),
                               .scope = std::move(scope)};
  }
  // A pending note whose transcription now holds `transcript`, as the pass leaves it before the hand-off.
  db::note::Model transcribed(db::NoteType type = db::NoteType::Voice) {
    const auto n = pending(speech_wav(fmt::format("n{}.wav", ++notes_)), {.note_type = type});
    // Differs on purpose from the words given to enrich(), so a check can tell the stored text
    // from the text that was analysed.
    exec(fmt::format("UPDATE transcriptions SET text = 'stored' WHERE id = {}", n.transcription_id));
    auto conn = state().db()->acquire();
    auto row = db::NoteRepository().get_by_id(**conn, std::string(kOwner), n.note_id);
    EXPECT_TRUE(row && *row);
    return **row;
  }
  enrichment::RetryPassCounters enrich(const enrichment::RetryPass& pass, const db::note::Model& note,
                                     std::string_view transcript) {
    // Fresh counters for every call, so the numbers checked belong to one note.
    enrichment::RetryPassCounters counters;
    enrichment::enrich_retried_note(app().handle, pass, note, transcript, counters);
    return counters;
  }
  // The workout argument is put in as raw JSON, so "null" means no workout, while the summary goes
  // inside quotes. Of the two tags one has spaces around it and one is blank, so the stored list
  // must be the trimmed ["work"].
  static net::testing::TestHttpReply extraction(std::string_view content_type, std::string_view workout = "null",
                                                std::string_view summary = "S") {
    return FakeLanguageModelServer::text_reply(fmt::format(
        R"({{"title":"T","summary":"{}","content_type":"{}","tags":[{{"name":" work ","confidence":0.9,)"
        R"("category":"topic"}},{{"name":"  ","confidence":0.9,"category":"topic"}}],)"
        R"("action_items":[{{"text":"Call Bob","priority":"high"}}],"people":[],"sentiment":"neutral",)"
        R"("workout_data":{}}})",
        summary, content_type, workout));
  }
  static net::testing::TestHttpReply formatted() {
    return FakeLanguageModelServer::text_reply(
        R"({"content_type":"note","formatted_text":"Buy milk and eggs.","confidence":0.8})");
  }

  FakeLanguageModelServer model_;
  std::shared_ptr<ai::testing::FakeModelRunner> runner_ = std::make_shared<ai::testing::FakeModelRunner>();
  int notes_ = 0;
};

TEST_F(RetriedNoteTest, TheProcessorsResultIsStoredFormattedAndCounted) {
  install_processor();
  // Replies are used in order: the extraction comes first, the formatting of the text second.
  model_.script({extraction("idea"), formatted()});
  const auto note = transcribed();
  const auto counters = enrich(pass_state(), note, "Buy milk and eggs");
  EXPECT_EQ(counters.resolved, 1u);
  EXPECT_EQ(counters.succeeded, 1u);
  EXPECT_EQ(note_row(note.id), "T|completed");
  // The detected type "idea" is kept in the metadata, while the note itself is stored as "note".
  EXPECT_EQ(text(fmt::format("SELECT note_type FROM notes WHERE id = {}", note.id)), "note");
  EXPECT_EQ(meta(note.id, "pipelineVersion"), "extract-v1.9");
  EXPECT_EQ(meta(note.id, "rawText"), "Buy milk and eggs");
  EXPECT_EQ(meta(note.id, "detectedTags"), R"(["work"])");
  EXPECT_EQ(meta(note.id, "detectedContentType"), "idea");
  EXPECT_EQ(meta(note.id, "actionItems[0].priority"), "high");
  // The model's action item has no confidence, so the proposal made from it gets 0.
  EXPECT_EQ(meta(note.id, "taskProposals[0].confidence"), "0");
  EXPECT_EQ(meta(note.id, "template"), "note");
  EXPECT_EQ(meta(note.id, "keyPoints"), "[]");
  EXPECT_EQ(meta(note.id, "processingStartedAt"), "2023-11-14T22:13:20+00:00");
  EXPECT_EQ(model_.request_count(), 2u);
  EXPECT_EQ(events_of("note-ai-complete"), (std::vector<std::string>{std::to_string(note.id)}));
  // 17 is the length of "Buy milk and eggs", the text handed in, not of the stored transcript.
  EXPECT_EQ(logged_count(fmt::format("Successfully retried note {} (chars=17, ai_applied=true, "
                                            "note_type=note, tags_added=1, tags_removed=0)",
                                            note.id)),
            1u);
}

TEST_F(RetriedNoteTest, MeetingsAndDetectedWorkoutsAreNotFormatted) {
  install_processor();
  struct Case {
    db::NoteType stored;
    std::string_view detected;
  };
  // A meeting is kept from formatting by its stored type, and a voice note by what the model
  // detected, so the two cases cover separate conditions.
  for (const auto& c : {Case{db::NoteType::Meeting, "idea"}, Case{db::NoteType::Voice, "workout"}}) {
    SCOPED_TRACE(std::string(db::enum_text(c.stored)) + " detected as " + std::string(c.detected));
    // The server's count runs on over both rounds, so the difference is what belongs to this note.
    const auto before = model_.request_count();
    model_.script({extraction(c.detected)});
    const auto note = transcribed(c.stored);
    EXPECT_EQ(enrich(pass_state(), note, "Standup notes").resolved, 1u);
    EXPECT_EQ(model_.request_count() - before, 1u) << "the extraction alone";
    EXPECT_EQ(meta(note.id, "formattedText"), "NULL");
  }
}

TEST_F(RetriedNoteTest, AWorkoutWithoutBlocksTakesThemFromTheTranscriptForReview) {
  install_processor();
  constexpr std::string_view kCircuit = "3 rounds of 10 push-ups and 15 squats";
  // Has exercises but no blocks, so the blocks are taken from "3 rounds of 10 push-ups and 15
  // squats" and the note is marked for review. kBlocks brings its own, which are kept as the
  // model's and need no review.
  constexpr std::string_view kNoBlocks = R"({"exercises":[{"name":"push-ups","reps":10}]})";
  constexpr std::string_view kBlocks =
      R"({"exercises":[{"name":"push-ups","reps":10}],"blocks":[{"label":"A","rounds":2,"items":[{"exercise":"push-ups","reps":10}]}]})";
  struct Case {
    std::string_view workout;
    std::string source;
    std::string review;
  };
  for (const auto& c : {Case{kNoBlocks, "fallback", "1"}, Case{kBlocks, "ai", "NULL"}}) {
    SCOPED_TRACE(c.source);
    // Removes the previous round's events, so one workouts-updated means one for this note.
    app().events.clear();
    model_.script({extraction("workout", c.workout)});
    const auto note = transcribed();
    EXPECT_EQ(enrich(pass_state(), note, kCircuit).resolved, 1u);
    EXPECT_EQ(meta(note.id, "workoutSource"), c.source);
    EXPECT_EQ(meta(note.id, "workoutReview"), c.review);
    EXPECT_EQ(text(fmt::format("SELECT note_type FROM notes WHERE id = {}", note.id)), "workout");
    EXPECT_EQ(events_of("workouts-updated").size(), 1u);
  }
}

TEST_F(RetriedNoteTest, RedactModeAtThePassStartLeavesTheRawTextOut) {
  install_processor();
  // Set before pass_state(), which copies the privacy settings into the pass. The analysis still
  // runs and is stored; just the raw text is left out.
  privacy(R"({"redactMode":true})");
  model_.script({extraction("idea"), formatted()});
  const auto note = transcribed();
  EXPECT_EQ(enrich(pass_state(), note, "Buy milk and eggs").resolved, 1u);
  EXPECT_EQ(meta(note.id, "rawText"), "NULL");
  EXPECT_EQ(meta(note.id, "pipelineVersion"), "extract-v1.9");
}

TEST_F(RetriedNoteTest, AFailedAnalysisFallsBackToTheFirstLineAsTitle) {
  install_processor();
  // The analysis fails while loading the embedder, before anything is sent, which is why the model
  // server ends with no requests.
  runner_->fail_loads_with("no embedder");
  const std::string long_line(150, 'a');
  struct Case {
    std::string transcript;
    std::string title;
  };
  // The title is the first line cut to 100 characters: 150 letters become 100, and "second line"
  // is left out. The carriage return of a Windows line end must not stay in the title.
  for (const auto& c : {Case{long_line + "\nsecond line", std::string(100, 'a')},
                        Case{"Buy milk\r\n", "Buy milk"}}) {
    SCOPED_TRACE(c.title);
    const auto note = transcribed();
    // A failed analysis still counts as a success, since the transcript was obtained and the note
    // is completed.
    EXPECT_EQ(enrich(pass_state(), note, c.transcript).succeeded, 1u);
    EXPECT_EQ(note_row(note.id), c.title + "|completed");
  }
  EXPECT_EQ(logged_count("Retry AI processing failed for note"), 2u);
  EXPECT_EQ(model_.request_count(), 0u);
}

TEST_F(RetriedNoteTest, APrivacyMoveDuringTheAnalysisCompletesTheNoteUnannounced) {
  install_processor();
  model_.script({extraction("idea"), formatted()});
  auto counter = state().capture().privacy_generation();
  // pass_state() has already taken its snapshot when the load runs, so the change falls in the
  // middle of the analysis. The result is then dropped: the old title stays, nothing is counted
  // and no event is sent.
  runner_->on_load([counter] { counter->fetch_add(1); });
  const auto note = transcribed();
  const auto counters = enrich(pass_state(), note, "Buy milk and eggs");
  EXPECT_EQ(counters.resolved, 0u);
  EXPECT_EQ(counters.succeeded, 0u);
  EXPECT_EQ(note_row(note.id), "Pending transcription...|completed");
  EXPECT_EQ(text(fmt::format("SELECT text FROM transcriptions WHERE id = {}", note.transcription_id)), "stored");
  EXPECT_TRUE(events_of("note-ai-complete").empty());
}

TEST_F(RetriedNoteTest, AFailedAtomicWriteFailsTheNoteUncounted) {
  install_processor();
  model_.script({extraction("idea", "null", "boom"), formatted()});
  // The trigger refuses just the update that carries the summary "boom". The later update that
  // records the failure has another summary and goes through, so the note can end as failed with
  // the error's text.
  exec("CREATE TRIGGER refuse_ai BEFORE UPDATE ON notes WHEN NEW.summary = 'boom' BEGIN "
       "SELECT RAISE(ABORT, 'disk full'); END;");
  const auto note = transcribed();
  const auto counters = enrich(pass_state(), note, "Buy milk and eggs");
  EXPECT_EQ(counters.resolved, 0u);
  // The unchanged title shows that none of the analysis was kept when its write was refused.
  EXPECT_EQ(note_row(note.id), "Pending transcription...|failed");
  EXPECT_NE(text(fmt::format("SELECT processing_error FROM notes WHERE id = {}", note.id)).find("disk full"),
            std::string::npos);
  EXPECT_EQ(logged_count(fmt::format("Retry atomic note/Fitness update failed for note {}", note.id)), 1u);
  EXPECT_TRUE(events_of("note-ai-complete").empty());
}

// Route B: a token that cannot be had is logged and the rules still run; a local-only pass never asks.
TEST_F(RetriedNoteTest, TheCascadeRunsWithoutATokenAndALocalOnlyPassNeverAsksForOne) {
  // No processor is installed in this test, so both rounds go through the cascade; they differ in
  // whether the pass may ask for a token.
  struct Case {
    bool local_only;
    std::size_t logged;
  };
  for (const auto& c : {Case{false, 1}, Case{true, 0}}) {
    SCOPED_TRACE(c.local_only);
    auto pass = pass_state();
    pass.local_only = c.local_only;
    // A runtime whose privacy snapshot is stale refuses every token; the extraction scope is current.
    pass.runtime.privacy_generation = std::make_shared<std::atomic<std::uint64_t>>(1);
    const auto note = transcribed();
    const auto counters = enrich(pass, note, "todo: call the plumber by friday");
    EXPECT_EQ(counters.succeeded, 1u);
    EXPECT_EQ(meta(note.id, "analysisProvider"), "heuristic");
    EXPECT_EQ(text(fmt::format("SELECT processing_status FROM notes WHERE id = {}", note.id)), "completed");
    // The space after the id in the searched text keeps note 1 from matching a line about note 10.
    EXPECT_EQ(logged_count(fmt::format("Retry extraction cannot use the prior auth scope; using deterministic "
                                              "fallback note_id={} ",
                                              note.id)),
              c.logged);
  }
}

TEST_F(RetriedNoteTest, APrivacyMoveStopsTheCascadeAndLeavesTheNoteProcessing) {
  auto pass = pass_state();
  // Moved between taking the pass's state and using it. Unlike on the direct route, the note is
  // left as 'processing' rather than completed, and it isn't counted.
  state().capture().privacy_generation()->fetch_add(1);
  const auto note = transcribed();
  EXPECT_EQ(enrich(pass, note, "todo: call the plumber").resolved, 0u);
  EXPECT_EQ(note_row(note.id), "Pending transcription...|processing");
  EXPECT_EQ(logged_count("Retry extraction stopped after a privacy-policy change"), 1u);
}

}  // namespace
}  // namespace orlix::testing
