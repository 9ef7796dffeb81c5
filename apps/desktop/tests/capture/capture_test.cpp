// The capture road on the fakes: start_recording's checks and what a start leaves behind, the stop's storage
// of the capture before any transcription, every outcome of the transcription (stored transcript, pending
// note, silence discarded, local duration limit, cancellation) and the enrichment it hands the note to (the
// rules inline when nobody is signed in, the backend in the background otherwise), through the dispatcher with
// the fake audio service, the fake recogniser, a scripted live session and the shared fake backend.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "auth_store/auth_store.h"
#include "capture/capture_app_test.h"
#include "capture/capture_start.h"
#include "capture/capture_stop.h"
#include "capture/stopped_recording_transcription.h"
#include "capture/transcription_failure.h"
#include "orlix/db/bound_query.h"
#include "orlix/db/enum_texts.h"
#include "orlix/db/repository/note_recordings.h"
#include "orlix/stt/whisper/wav_16k.h"
#include "records/capture_text.h"
#include "support/fake_backend.h"

namespace orlix::testing {
namespace {

using namespace std::chrono_literals;

// The reply puts err: in front of this text; the same text serves an empty recording and a
// recogniser that finds no words.
constexpr std::string_view kNoSpeechMessage = "No speech detected. Try speaking closer to the microphone.";
constexpr std::string_view kShoppingAndTasks =
    "Shopping list: milk, eggs, bread. todo: call the plumber by friday. I will send the report.";

// The capture tests' app, with the owner's embedding backfill a sign-in starts.
class CaptureTest : public CaptureAppTest {
 protected:
  // The hook is copied into the dependencies when the app is built, so a test has to set
  // note_embedding_ before its first step that needs the app.
  void customize(app::AppStateDeps& deps) override { deps.ensure_single_note_embedding = note_embedding_; }
  std::vector<std::string> event_names() {
    std::vector<std::string> names;
    for (const auto& e : app().events.events()) names.push_back(e.name);
    return names;
  }

  app::SingleNoteEmbeddingHook note_embedding_;  // one enriched note's embedding; none by default
};

// --- start ---

TEST(CaptureNoteTypeFromHint, MapsTheFrontEndsWords) {
  struct Case {
    std::optional<std::string_view> hint;
    std::string expect;
  };
  // Surrounding blanks are trimmed, and an absent, blank or auto hint means voice. Case is ignored
  // for auto alone: AUTO passes, whereas Meeting and Voice are errors.
  const Case cases[] = {
      {std::nullopt, "voice"}, {"", "voice"},         {"  ", "voice"},        {"AUTO", "voice"},
      {"auto", "voice"},       {"voice", "voice"},    {" meeting ", "meeting"}, {"keyboard", "keyboard"},
      {"note", "note"},        {"task", "task"},      {"workout", "workout"}, {"Meeting", "error"},
      {"Voice", "error"},      {"auto-x", "error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.hint.value_or("<absent>")));
    auto type = capture::capture_note_type_from_hint(c.hint);
    if (c.expect == "error") {
      ASSERT_FALSE(type);
      EXPECT_EQ(type.error(), capture::Failure(capture::CaptureFailureKind::InvalidInput, "Invalid capture note type"));
    } else {
      ASSERT_TRUE(type);
      EXPECT_EQ(db::enum_text(*type), c.expect);
    }
  }
}

TEST(CaptureModeFromSources, BothOffStillRecordsTheMicrophone) {
  using contracts::CaptureMode;
  // Without any flags the microphone is recorded. A request with both sources off gives the same
  // mode, so the result always names at least one source.
  EXPECT_EQ(capture::capture_mode_from_sources(std::nullopt, std::nullopt), CaptureMode::MicOnly);
  EXPECT_EQ(capture::capture_mode_from_sources(true, false), CaptureMode::MicOnly);
  EXPECT_EQ(capture::capture_mode_from_sources(true, true), CaptureMode::Mixed);
  EXPECT_EQ(capture::capture_mode_from_sources(false, true), CaptureMode::SystemOnly);
  EXPECT_EQ(capture::capture_mode_from_sources(false, false), CaptureMode::MicOnly);
}

struct StartCase {
  std::string_view name;
  std::string_view args;
  std::string_view reply;  // "ok" for "Recording started", else the error text
  std::string_view note_type = "voice";
  std::optional<std::string_view> meeting_template = std::nullopt;
  contracts::CaptureMode mode = contracts::CaptureMode::MicOnly;
};

// Rows with an error text leave the later fields at their defaults, since the test returns before
// it reads them. The row with two wrong values reports the hint, which fixes the order of the
// checks. The array form lists the microphone first and system audio second, so [false,true]
// records system audio only.
const StartCase kStartCases[] = {
    {"blank_padded_meeting_hint", R"({"noteTypeHint":" meeting "})", "ok", "meeting"},
    {"auto_in_capitals_is_voice", R"({"noteTypeHint":"AUTO"})", "ok", "voice"},
    {"capitalised_hint_is_refused", R"({"noteTypeHint":"Meeting"})", "Invalid capture note type"},
    {"padded_template_is_kept_trimmed", R"({"noteTypeHint":"meeting","meetingTemplate":" standup "})", "ok",
     "meeting", "standup"},
    {"capitalised_template_is_refused", R"({"noteTypeHint":"meeting","meetingTemplate":"Standup"})",
     "Invalid meeting template"},
    {"empty_template_is_refused", R"({"noteTypeHint":"meeting","meetingTemplate":""})", "Invalid meeting template"},
    {"template_without_hint_needs_a_meeting", R"({"meetingTemplate":"standup"})",
     "Meeting template requires a meeting capture"},
    {"bad_hint_and_template_report_the_hint", R"({"noteTypeHint":"x","meetingTemplate":"y"})",
     "Invalid capture note type"},
    {"both_sources_mix", R"({"audioSources":{"microphone":true,"systemAudio":true}})", "ok", "voice", std::nullopt,
     contracts::CaptureMode::Mixed},
    {"system_only", R"({"audioSources":{"microphone":false,"systemAudio":true}})", "ok", "voice", std::nullopt,
     contracts::CaptureMode::SystemOnly},
    {"both_off_records_the_microphone", R"({"audioSources":{"microphone":false,"systemAudio":false}})", "ok"},
    {"sources_as_an_array", R"({"audioSources":[false,true]})", "ok", "voice", std::nullopt,
     contracts::CaptureMode::SystemOnly},
    {"a_missing_source_flag_is_an_argument_error", R"({"audioSources":{"microphone":true}})",
     "invalid args `audioSources` for command `start_recording`: missing field `systemAudio`"},
};

// Adds the parameter through WithParamInterface because CaptureTest already derives from the gtest
// base; TestWithParam would bring in a second one.
class StartRecordingTable : public CaptureTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartRecordingTable, ChecksAndBindsTheCapture) {
  const auto& c = GetParam();
  const auto reply = call("start_recording", c.args);
  if (c.reply != "ok") {
    EXPECT_EQ(reply, "err:" + std::string(c.reply));
    // A refused start must leave no owner bound. The audio service may not have been created at
    // all by then, hence the null check before its starts are looked at.
    EXPECT_FALSE(state().capture().capture_owner_context());
    EXPECT_TRUE(!app().audio.last() || app().audio.last()->starts().empty());
    return;
  }
  ASSERT_EQ(reply, R"(ok:"Recording started")");
  const auto starts = audio().starts();
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].owner_key, "local:default");
  EXPECT_EQ(starts[0].source, "voice-note");
  EXPECT_EQ(starts[0].mode, c.mode);
  // The note context is bound at the start, so the stop can later use the type and template chosen
  // here.
  const auto note = state().capture().capture_note_context();
  ASSERT_TRUE(note);
  EXPECT_EQ(db::enum_text(note->note_type), c.note_type);
  EXPECT_EQ(note->meeting_template, c.meeting_template ? std::optional<std::string>(*c.meeting_template) : std::nullopt);
  EXPECT_EQ(state().capture().capture_owner_context()->owner_key, "local:default");
}

INSTANTIATE_TEST_SUITE_P(Capture, StartRecordingTable, ::testing::ValuesIn(kStartCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CaptureTest, AStartShowsRecordingEverywhere) {
  // The generation is read before the start, so the last line can show that one start moves it by
  // exactly one.
  const auto generation = state().capture().capture_generation();
  ASSERT_EQ(call("start_recording"), R"(ok:"Recording started")");
  EXPECT_EQ(events_of({"recording-state", "agent-state"}),
            (std::vector<std::string>{R"(recording-state:"recording")", R"(agent-state:"listening")"}));
  EXPECT_EQ(app().fakes.indicators.calls(),
            (std::vector<std::string>{"tooltip:ORLIX \u2014 Recording", "menu:recording"}));
  EXPECT_EQ(state().agent().current_state().kind(), agent::AgentStateKind::Listening);
  EXPECT_EQ(state().capture().capture_generation(), generation + 1);
}

TEST_F(CaptureTest, ASecondStartWhileCapturingChangesNothing) {
  ASSERT_EQ(call("start_recording"), R"(ok:"Recording started")");
  // Clearing the events of the first start lets the check below show that the refused one sent
  // nothing.
  app().events.clear();
  EXPECT_EQ(call("start_recording"), "err:Audio capture is active or finalizing");
  EXPECT_TRUE(app().events.events().empty());
  EXPECT_EQ(audio().starts().size(), 1u);
}

TEST_F(CaptureTest, ADictationInTheWayIsNamed) {
  auto& capture = state().capture();
  // Leaves a dictation session in its stopping phase, and the first start is refused for that
  // phase. Once the audio service reports that it is finalizing, that check answers first, and the
  // session's mode is added to the text.
  capture.start_recording_session_with_phase(app::RecordingMode::Dictation, app::RecordingPhase::Stopping,
                                             std::nullopt);
  EXPECT_EQ(call("start_recording"), "err:Previous capture is still stopping");
  audio().set_finalizing(true);
  EXPECT_EQ(call("start_recording"), "err:Audio capture is active or finalizing (Dictation in progress)");
}

TEST_F(CaptureTest, APausedStateWithoutACaptureIsHealed) {
  *state().agent().state().write() = agent::Paused{};
  // Paused was set directly, with no capture behind it. The start resets it to Idle, as the log
  // line tells, and then goes on to Listening like any other start.
  ASSERT_EQ(call("start_recording"), R"(ok:"Recording started")");
  EXPECT_TRUE(logged("Agent state Paused without active audio capture; self-healing to Idle before start"));
  EXPECT_EQ(state().agent().current_state().kind(), agent::AgentStateKind::Listening);
}

TEST_F(CaptureTest, BackgroundTranscriptionIsLeftAlone) {
  *state().agent().state().write() = agent::Transcribing{};
  // With no capture active, Transcribing stands for background work on an earlier recording. It
  // does not refuse a new one; the start logs the state and goes ahead.
  ASSERT_EQ(call("start_recording"), R"(ok:"Recording started")");
  EXPECT_TRUE(logged("Starting recording while background processing is active (state=Transcribing...)"));
}

TEST_F(CaptureTest, TheAudioServicesRefusalIsTheReply) {
  audio().set_start_error(error::Error::audio("device busy"));
  EXPECT_EQ(call("start_recording"), "err:Audio error: device busy");
  // The refusal comes from the audio service itself, so no owner may stay bound for a capture that
  // did not begin.
  EXPECT_FALSE(state().capture().capture_owner_context());
}

TEST_F(CaptureTest, NoAudioServiceMeansNoMicrophone) {
  no_audio_backend_ = true;
  EXPECT_EQ(call("start_recording"), "err:Audio not available. No microphone detected.");
}

TEST_F(CaptureTest, TheCompanionsAnswerPermissionAndInputs) {
  app().permissions.set_microphone(platform::PermissionStatus::Denied);
  EXPECT_EQ(call("check_microphone_permission"), R"(ok:"denied")");
  EXPECT_EQ(call("list_microphones"), R"(ok:["Built-in Microphone","USB Mic"])");
  app().audio.set_devices(error::Error::audio("no sound server"));
  EXPECT_EQ(call("list_microphones"), "err:Audio error: no sound server");
}

// --- stop: storing the capture ---

TEST_F(CaptureTest, AStoppedCaptureIsStoredAnnouncedAndTranscribedLocally) {
  start_capture();
  // The start has sent events and indicator calls of its own; clearing them leaves the lists below
  // with those of the stop.
  app().events.clear();
  app().fakes.indicators.clear();
  const auto reply = ok_value("stop_and_transcribe");
  const auto note_id = reply["noteId"].get<std::int64_t>();
  EXPECT_EQ(reply["transcription"]["provider"], "WhisperLocal");
  EXPECT_EQ(reply["transcription"]["text"], "Hello world.");
  EXPECT_EQ(reply["durationMs"], 1000);
  ASSERT_FALSE(reply["transcription"]["segments"].empty());
  EXPECT_EQ(reply["transcription"]["segments"][0]["endMs"], 1000) << "the recogniser's 1.5 s end is cut at the 1 s audio";
  // The order is part of the check: the note is announced between the transcribing and processing
  // states, and the status is back at idle before note-ai-complete.
  EXPECT_EQ(events_of({"agent-state", "recording-state", "note-created", "note-ai-complete"}),
            (std::vector<std::string>{R"(agent-state:"transcribing")", R"(recording-state:"processing")",
                                      "note-created:" + std::to_string(note_id), R"(agent-state:"processing")",
                                      R"(agent-state:"idle")", R"(recording-state:"idle")",
                                      "note-ai-complete:" + std::to_string(note_id)}));
  EXPECT_EQ(event_names().back(), "processing-complete");
  // The note reaches the window with its keys in the record's order, as the replies do.
  const auto note = nlohmann::ordered_json::parse(app().events.events().back().payload_json);
  // ordered_json keeps the keys as they were sent; the plain json type sorts them by name and
  // would hide a wrong order.
  std::vector<std::string> keys;
  for (const auto& [key, value] : note.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "title", "summary", "transcriptionText", "tags", "createdAt",
                                            "durationMs", "provider", "audioPath", "actionItemCount",
                                            "recordingCount", "noteType", "metadata", "projectId",
                                            "processingStatus", "processingError"}));
  EXPECT_EQ(app().fakes.indicators.calls(),
            (std::vector<std::string>{"tooltip:ORLIX \u2014 Transcribing", "menu:processing", "tooltip:ORLIX",
                                      "menu:idle"}));
  EXPECT_EQ(text("SELECT title || '|' || processing_status || '|' || json_extract(metadata, '$.analysisProvider') "
                 "FROM notes"),
            "Hello world|completed|heuristic")
      << "nobody signed in: the rules' record is stored inline";
  EXPECT_EQ(text("SELECT provider FROM transcriptions"), "WhisperLocal");
  EXPECT_FALSE(std::filesystem::exists(reply["filePath"].get<std::string>() + ".recovery.json"))
      << "the sidecar goes once the capture is stored";
  EXPECT_TRUE(std::filesystem::exists(reply["filePath"].get<std::string>()));
  EXPECT_FALSE(state().capture().capture_owner_context());
}

TEST_F(CaptureTest, NoteTypeOverridesAndTheCapturesOwnType) {
  struct Case {
    std::string_view start;
    std::string_view stop;
    std::string_view stored;  // note_type|meeting_template
  };
  // A voice note then takes the type the rules find in "Hello world." (a plain note); a meeting stays one.
  const Case cases[] = {
      {R"({"noteTypeHint":"meeting","meetingTemplate":"standup"})", R"({"noteTypeHint":""})", "note|NULL"},
      {R"({"noteTypeHint":"meeting"})", R"({"noteTypeHint":"auto"})", "note|NULL"},
      {R"({"noteTypeHint":"meeting","meetingTemplate":"standup"})", "{}", "meeting|standup"},
      {"{}", R"({"noteTypeHint":"meeting"})", "meeting|generic"},
      {"{}", "{}", "note|NULL"},
  };
  // The cases share one app and its database, so each row is looked up by the id from its own
  // reply. An empty or auto hint at the stop replaces the meeting type and drops its template, no
  // hint keeps both, and a meeting without a template is stored as generic.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.start) + " then " + std::string(c.stop));
    start_capture(c.start);
    const auto reply = ok_value("stop_and_transcribe", c.stop);
    EXPECT_EQ(text(fmt::format("SELECT note_type || '|' || COALESCE(meeting_template, 'NULL') FROM notes WHERE id = {}",
                               reply["noteId"].get<std::int64_t>())),
              c.stored);
  }
  // Nothing is recording any more at this point, and the answer is still the hint's error, so the
  // hint is checked before the audio service is asked to stop.
  EXPECT_EQ(call("stop_and_transcribe", R"({"noteTypeHint":"Voice"})"), "err:Invalid capture note type");
}

TEST_F(CaptureTest, AHeaderOnlyCaptureIsRejectedWithItsFiles) {
  start_capture();
  // The file then holds a header and no samples. The stop refuses it, leaves no recording row,
  // empties the audio directory and returns the status to Idle.
  audio().set_keep_only_header(true);
  EXPECT_EQ(call("stop_and_transcribe"), "err:" + std::string(kNoSpeechMessage));
  EXPECT_EQ(text("SELECT COUNT(*) FROM recordings"), "0");
  EXPECT_TRUE(std::filesystem::is_empty(app().dir.path() / "audio"));
  EXPECT_EQ(state().agent().current_state().kind(), agent::AgentStateKind::Idle);
}

TEST_F(CaptureTest, AChainThatCannotBeStoredFailsAsStoreWithTheDatabaseErrorKept) {
  start_capture();
  // The trigger refuses the row that links note and recording, so the failure comes from the
  // database while the chain is being stored.
  exec("CREATE TRIGGER refuse_links BEFORE INSERT ON note_recordings BEGIN SELECT RAISE(ABORT, 'disk full'); END;");
  // Called directly, not through the dispatcher, because the reply there is text alone while this
  // test needs the kind and the cause.
  const auto stopped = capture::stop_and_transcribe_owned_with_note_signal(app().handle, std::nullopt, nullptr);
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error().kind(), capture::CaptureFailureKind::Store);
  const error::Error* cause = stopped.error().cause();
  ASSERT_NE(cause, nullptr);
  EXPECT_EQ(cause->kind(), error::ErrorKind::Database);
  EXPECT_EQ(stopped.error().text(), "Failed to save durable recording chain: " + cause->to_string());
}

TEST_F(CaptureTest, AChainThatCannotBeStoredLeavesNoRowsAndKeepsTheAudio) {
  start_capture();
  exec("CREATE TRIGGER refuse_links BEFORE INSERT ON note_recordings BEGIN SELECT RAISE(ABORT, 'disk full'); END;");
  const auto reply = call("stop_and_transcribe");
  EXPECT_TRUE(reply.starts_with("err:Failed to save durable recording chain: ")) << reply;
  // The trigger hits only the link row, yet the other three tables must be empty too: the rows are
  // written together or not at all. The WAV file and its recovery sidecar remain, unlike after a
  // successful stop, where the sidecar goes.
  for (const char* table : {"recordings", "transcriptions", "notes", "note_recordings"}) {
    EXPECT_EQ(text(fmt::format("SELECT COUNT(*) FROM {}", table)), "0") << table;
  }
  EXPECT_TRUE(std::filesystem::exists(app().dir.path() / "audio" / "capture-1.wav"));
  EXPECT_TRUE(std::filesystem::exists(app().dir.path() / "audio" / "capture-1.wav.recovery.json"));
  EXPECT_EQ(state().agent().current_state().kind(), agent::AgentStateKind::Idle)
      << "the status does not stay on Transcribing";
  EXPECT_EQ(events_of({"note-created"}).size(), 0u);
}

TEST_F(CaptureTest, OfConcurrentStopsOneProceeds) {
  start_capture();
  // The held stop keeps the first call inside the audio service. The loop that follows waits until
  // that is so, otherwise the second call could arrive first and take the stop itself. Lifting the
  // hold lets the first one finish with the one note.
  audio().hold_stop(true);
  auto first = std::async(std::launch::async, [this] { return call("stop_and_transcribe"); });
  while (!audio().operation_in_progress()) std::this_thread::yield();
  EXPECT_EQ(call("stop_and_transcribe"), "err:Audio error: Recording stop already in progress");
  audio().hold_stop(false);
  EXPECT_TRUE(first.get().starts_with("ok:"));
  EXPECT_EQ(text("SELECT COUNT(*) FROM notes"), "1");
}

TEST_F(CaptureTest, NothingRecordingIsNoActiveRecording) {
  EXPECT_EQ(call("stop_and_transcribe"), "err:Audio error: No active recording");
}

TEST_F(CaptureTest, AnAccountSwitchKeepsTheCaptureWithItsAccount) {
  start_capture();
  // The sign-in falls between start and stop, so the owner bound at the start is local:default
  // while the signed-in account is another. The stop still stores the capture, under the first
  // owner, and answers with an error.
  sign_in();
  app().events.clear();
  EXPECT_EQ(call("stop_and_transcribe"), "err:Capture saved to its original account. Sign back in to view it.");
  EXPECT_TRUE(events_of({"note-created", "processing-complete", "note-ai-complete"}).empty());
  // Nothing is transcribed under the new account: the note waits, pending, under the capture's own.
  EXPECT_EQ(text("SELECT owner_key || '|' || processing_status || '|' || json_extract(metadata, "
                 "'$.transcriptionError') FROM notes"),
            "local:default|pending|Account changed while processing. The saved audio remains queued for its original "
            "account.");
  EXPECT_TRUE(logged("Capture persisted without cross-account UI delivery"));
}

// --- outcomes ---

TEST_F(CaptureTest, SilenceRemovesTheWholeChain) {
  // A run without segments means the recogniser heard nothing. The pending note already exists by
  // then and has to be removed again with its transcription, recording and file; the window still
  // gets one note-ai-complete.
  whisper_->set_run({.segments = {}, .language = "en"});
  start_capture();
  EXPECT_EQ(call("stop_and_transcribe"), "err:" + std::string(kNoSpeechMessage));
  EXPECT_EQ(text("SELECT COUNT(*) FROM notes"), "0");
  EXPECT_EQ(text("SELECT COUNT(*) FROM transcriptions"), "0");
  // Rows marked as deleted are left out of the count, so a recording that is merely hidden passes
  // this check.
  EXPECT_EQ(text("SELECT COUNT(*) FROM recordings WHERE deleted_at IS NULL"), "0");
  EXPECT_FALSE(std::filesystem::exists(app().dir.path() / "audio" / "capture-1.wav"));
  EXPECT_EQ(events_of({"note-ai-complete"}).size(), 1u);
}

TEST_F(CaptureTest, SilenceWhoseRowIsAlreadyGoneHidesTheNoteAndKeepsTheAudio) {
  auto conn = state().db()->acquire();
  ASSERT_TRUE(conn);
  const auto wav = app().dir.path() / "kept.wav";
  // 1600 samples at 16 kHz last 100 ms, and two bytes each plus a 44-byte header make 3244 bytes,
  // the values given to the repository below.
  app::testing::write_test_wav(wav, std::vector<std::int16_t>(1600, 3));
  auto rows = db::NoteRecordingRepository().create_pending_capture(
      **conn, {.owner_key = "local:default", .file_path = wav.string(), .duration_ms = 100, .file_size_bytes = 3244});
  ASSERT_TRUE(rows);
  // Giving the transcription another owner means the delete for local:default finds no row. The
  // note is then hidden through deleted_at, while the recording keeps both its row and its file.
  exec(fmt::format("UPDATE transcriptions SET owner_key = 'auth:other' WHERE id = {}", rows->transcription.id));
  capture::discard_terminal_silence_chain(*state().db(), state().clock(), "local:default", wav,
                                           state().recordings_dir(),
                                           {rows->note.id, rows->recording.id, rows->transcription.id});
  EXPECT_EQ(text("SELECT deleted_at IS NOT NULL FROM notes"), "1");
  EXPECT_EQ(text("SELECT deleted_at IS NULL FROM recordings"), "1");
  EXPECT_TRUE(std::filesystem::exists(wav));
  EXPECT_TRUE(logged("Failed to hard-delete terminal-silence transcription; hiding note instead"));
}

TEST_F(CaptureTest, TooLongForTheLocalModelInLocalOnlyModeKeepsTheAudioOutOfTheQueue) {
  // Local-only mode rules out the backend, so a recording the local model refuses has no engine
  // left.
  ASSERT_EQ(call("update_privacy_config", R"({"input":{"offlineOnly":true}})").substr(0, 3), "ok:");
  start_capture();
  // 31 minutes of audio at 1 kHz: past the local model's 30-minute window, cheap to write.
  audio().set_stop_samples(std::vector<std::int16_t>(31 * 60 * 1000, 500));
  // 31 * 60 * 1000 samples at 1000 per second last 1860 s, one minute past the limit of 1800 s.
  audio().set_stop_sample_rate(1000);
  const auto reply = ok_value("stop_and_transcribe", R"({"noteTypeHint":"voice"})");
  EXPECT_EQ(reply["transcription"]["provider"], "local_duration_limit");
  EXPECT_EQ(reply["transcription"]["text"], "");
  // The status failed, where other outcomes leave pending, is what keeps the note out of the
  // queue; the audio file stays on disk.
  EXPECT_EQ(text("SELECT title || '|' || processing_status FROM notes"), "Long recording|failed");
  EXPECT_EQ(text("SELECT json_extract(metadata, '$.audioSavedLocally') FROM notes"), "1");
  EXPECT_TRUE(std::filesystem::exists(reply["filePath"].get<std::string>()));
}

TEST_F(CaptureTest, TooLongForTheLocalModelLogsTheMarkItCannotStoreAndStoresTheRest) {
  ASSERT_EQ(call("update_privacy_config", R"({"input":{"offlineOnly":true}})").substr(0, 3), "ok:");
  start_capture();
  audio().set_stop_samples(std::vector<std::int16_t>(31 * 60 * 1000, 500));
  audio().set_stop_sample_rate(1000);
  // The trigger fires for updates that set the title, so those of the status and the metadata
  // still go through. The test relies on the parts being written by separate statements: one
  // shared statement would lose all of them.
  exec("CREATE TRIGGER refuse_titles BEFORE UPDATE OF title ON notes BEGIN SELECT RAISE(ABORT, 'disk full'); END;");
  const auto reply = ok_value("stop_and_transcribe", R"({"noteTypeHint":"voice"})");
  EXPECT_EQ(reply["transcription"]["provider"], "local_duration_limit");
  const auto id = std::to_string(reply["noteId"].get<std::int64_t>());
  EXPECT_TRUE(logged("Failed to store title of captured note note_id=" + id + " error="));
  EXPECT_EQ(text("SELECT processing_status || '|' || json_extract(metadata, '$.audioSavedLocally') FROM notes"),
            "failed|1");
}

TEST_F(CaptureTest, WithoutAnyEngineTheNoteWaitsInTheQueue) {
  // Nobody is signed in and there is no model, so neither engine can run. The flag has to be set
  // before start_capture, the first step that needs the app.
  with_model_ = false;
  start_capture();
  const auto reply = ok_value("stop_and_transcribe");
  const auto id = std::to_string(reply["noteId"].get<std::int64_t>());
  // The reply is a complete but empty transcription that keeps the real duration, so the caller
  // reads the same shape as after a success.
  EXPECT_EQ(reply["transcription"], (json::Value{{"text", ""}, {"language", "unknown"}, {"confidence", 0.0},
                                                 {"durationMs", 1000}, {"segments", json::Value::array()},
                                                 {"provider", "pending"}}));
  EXPECT_EQ(text("SELECT processing_status || '|' || json_extract(metadata, '$.transcriptionError') FROM notes"),
            "pending|Transcription unavailable. Sign in to ORLIX Cloud or install a Whisper model.");
  EXPECT_EQ(events_of({"transcription-pending", "note-ai-complete"}),
            (std::vector<std::string>{"transcription-pending:" + id, "note-ai-complete:" + id}));
}

TEST_F(CaptureTest, ATranscriptThatCannotBeStoredKeepsTheNotePending) {
  start_capture();
  // Inserts are still allowed, so the pending row is created as usual and the failure strikes when
  // the recognised text is written to it.
  exec("CREATE TRIGGER refuse_results BEFORE UPDATE ON transcriptions BEGIN SELECT RAISE(ABORT, 'disk full'); END;");
  const auto reply = ok_value("stop_and_transcribe");
  EXPECT_EQ(reply["transcription"]["provider"], "pending");
  EXPECT_EQ(text("SELECT processing_status || '|' || title FROM notes"), "pending|Pending transcription...");
  EXPECT_TRUE(text("SELECT json_extract(metadata, '$.transcriptionError') FROM notes")
                  .starts_with("Failed to store transcript: "));
  EXPECT_EQ(events_of({"transcription-pending"}).size(), 1u);
  EXPECT_TRUE(events_of({"processing-complete"}).empty()) << "no hand-off";
}

TEST_F(CaptureTest, ACancelDuringTheTranscriptionDropsTheText) {
  start_capture();
  // The counter is shared with the capture state, and the increment runs from inside the
  // recogniser, while the stop is waiting for its text. That text then belongs to a cancelled run
  // and is dropped.
  auto counter = state().capture().processing_generation();
  whisper_->set_on_recognize([counter] { counter->fetch_add(1); });
  const auto reply = ok_value("stop_and_transcribe");
  EXPECT_EQ(reply["transcription"]["provider"], "cancelled");
  // SQLite extracts JSON true as 1 and false as 0, so 10 means cancelled and not a privacy change.
  EXPECT_EQ(text("SELECT json_extract(metadata, '$.cancelled') || json_extract(metadata, '$.privacyPolicyChanged') "
                 "FROM notes"),
            "10");
  EXPECT_EQ(text("SELECT text FROM transcriptions"), "");
}

TEST_F(CaptureTest, APrivacyMoveDuringTheTranscriptionDropsTheText) {
  start_capture();
  // The same step as for a cancel, but on the privacy counter, and with another result: the note
  // stays pending and its audio can be tried again.
  auto counter = state().capture().privacy_generation();
  whisper_->set_on_recognize([counter] { counter->fetch_add(1); });
  const auto reply = call("stop_and_transcribe");
  EXPECT_TRUE(reply.find(R"("provider":"pending")") != std::string::npos) << reply;
  EXPECT_EQ(text("SELECT json_extract(metadata, '$.transcriptionError') FROM notes"),
            "Privacy settings changed while processing. The saved audio remains queued for a safe retry.");
}

TEST_F(CaptureTest, TheLiveTextIsTakenWithoutSegments) {
  start_capture();
  // The blanks and the line break around the text show that it is trimmed. The live text comes
  // without timings, hence the empty segments and the NULL in word_timestamps.
  live_->start_session(std::string("  hello from the live session \n"));
  const auto reply = ok_value("stop_and_transcribe");
  EXPECT_EQ(reply["transcription"]["provider"], "Gladia-Live");
  EXPECT_EQ(reply["transcription"]["text"], "hello from the live session");
  EXPECT_TRUE(reply["transcription"]["segments"].empty());
  EXPECT_EQ(text("SELECT provider || '|' || COALESCE(word_timestamps, 'NULL') FROM transcriptions"),
            "Gladia-Live|NULL");
}

TEST(LiveFinalWait, GrowsWithTheRecordingUpToTwentySeconds) {
  EXPECT_EQ(capture::live_final_wait(0).count(), 3);
  // The values agree with 3 s plus one for each six full seconds of audio: 10 s adds 1 and gives
  // 4, 102 s adds 17 and gives 20. Three hours stay at that cap.
  EXPECT_EQ(capture::live_final_wait(10'000).count(), 4);
  EXPECT_EQ(capture::live_final_wait(102'000).count(), 20);
  EXPECT_EQ(capture::live_final_wait(3 * 3600 * 1000).count(), 20);
}

TEST_F(CaptureTest, ASilentLiveSessionFallsBackToTheBatchAfterItsWait) {
  // A recording of 10 s gives the 4 s wait named in the log line. The clock advances by itself
  // here, so the wait runs out without the test sitting through it.
  start_capture("{}", 10.0);
  live_->start_silent_session();
  app().steady.set_auto_advance(true);
  const auto reply = ok_value("stop_and_transcribe");
  live_->release();
  EXPECT_EQ(reply["transcription"]["provider"], "WhisperLocal");
  EXPECT_TRUE(logged("Live transcription finalization timed out after 4s (duration=10000ms). Falling back to "
                            "batch transcription."));
}

// The stop waits for the live text or a privacy move, not for the clock.
TEST_F(CaptureTest, APrivacyMoveEndsTheLiveTextWaitWithoutTheClockMoving) {
  start_capture();
  live_->start_silent_session();
  auto reply = std::async(std::launch::async, [this] { return call("stop_and_transcribe"); });
  // Without this the privacy move could come before the stop starts to wait, and the test would no
  // longer cover the waiting.
  live_->wait_for_silent_stop();  // the stop waits for the live text
  state().capture().advance_privacy_generation();
  const bool answered = reply.wait_for(30s) == std::future_status::ready;
  // Released before the ASSERT, as that returns on failure and the std::async future then blocks
  // in its destructor until the stop has ended.
  live_->release();
  ASSERT_TRUE(answered) << "the live wait outlived the privacy move";
  const std::string got = reply.get();
  EXPECT_NE(got.find(R"("provider":"pending")"), std::string::npos) << got;
  EXPECT_EQ(text("SELECT json_extract(metadata, '$.transcriptionError') FROM notes"),
            "Privacy settings changed while processing. The saved audio remains queued for a safe retry.");
  EXPECT_FALSE(logged("Live transcription finalization timed out"));
}

TEST_F(CaptureTest, RedactModeStoresNeitherTheWordsNorTheirSegments) {
  ASSERT_EQ(call("update_privacy_config", R"({"input":{"redactMode":true}})").substr(0, 3), "ok:");
  start_capture();
  // The reply still has the real words, as the redaction applies to what is stored: the text
  // becomes a fixed mark, and the segments, which would hold the words again, are left out.
  const auto reply = ok_value("stop_and_transcribe");
  EXPECT_EQ(reply["transcription"]["text"], "Hello world.");
  EXPECT_EQ(text("SELECT text || '|' || COALESCE(word_timestamps, 'NULL') FROM transcriptions"), "[REDACTED]|NULL");
  EXPECT_EQ(text("SELECT title FROM notes"), "Hello world");  // the rules' title, from the real words
}

// --- enrichment after the stop ---

TEST_F(CaptureTest, SignedOutTheRulesEnrichTheNoteBeforeTheReply) {
  std::promise<std::string> embedded;
  // The lambda refers to the local promise, so the test has to wait for the hook before it
  // returns. A second call would throw, because a promise takes one value.
  note_embedding_ = [&embedded](db::ConnectionPool&, const std::string& owner_key, std::int64_t note_id) {
    embedded.set_value(owner_key + "/" + std::to_string(note_id));
  };
  whisper_->set_run({.segments = {{" " + std::string(kShoppingAndTasks), 0, 900}}, .language = "en"});
  start_capture();
  app().events.clear();
  const auto reply = ok_value("stop_and_transcribe");
  const auto id = reply["noteId"].get<std::int64_t>();
  EXPECT_EQ(reply["transcription"]["text"], kShoppingAndTasks);
  EXPECT_EQ(text("SELECT processing_status FROM notes"), "completed");
  EXPECT_EQ(meta(id, "analysisProvider"), "heuristic");
  EXPECT_EQ(meta(id, "pipelineVersion"), "heuristic-v1");
  EXPECT_EQ(meta(id, "formatProvider"), "NULL");
  EXPECT_EQ(text("SELECT title || '|' || summary FROM notes"),
            "Tasks - Shopping list: milk, eggs, bread|" + std::string(kShoppingAndTasks));
  EXPECT_EQ(tags_of(id), "action-items,shopping,tasks");
  // The test clock's Tuesday 2023-11-14: "by friday" is that week's Friday.
  for (const char* list : {"actionItems", "taskProposals"}) {
    SCOPED_TRACE(list);
    EXPECT_EQ(meta(id, std::string(list) + "[0].text"), "call the plumber by friday");
    EXPECT_EQ(meta(id, std::string(list) + "[0].dueDate"), "2023-11-17");
    EXPECT_EQ(meta(id, std::string(list) + "[1].text"), "send the report");
    EXPECT_EQ(meta(id, std::string(list) + "[2].text"), "NULL");
  }
  const auto n = std::to_string(id);
  EXPECT_EQ(events_of({"note-ai-complete", "processing-complete"}).front(), "note-ai-complete:" + n)
      << "the note is complete before the window gets it";
  EXPECT_EQ(events_of({"note-ai-complete"}).size(), 1u);
  EXPECT_EQ(state().agent().current_state().kind(), agent::AgentStateKind::Idle);
  auto owner = embedded.get_future();
  ASSERT_EQ(owner.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "no vector stored: one is computed";
  EXPECT_EQ(owner.get(), "local:default/" + n);
}

TEST_F(CaptureTest, ARuleRecordThatCannotBeStoredFailsTheNoteAndKeepsItsTranscript) {
  start_capture();
  // The WHEN clause limits the refusal to updates that bring metadata, which the rules' record
  // does. The title then stays at the transcript's first line with its full stop, where the rules
  // would have written Hello world without it.
  exec("CREATE TRIGGER refuse_enrichment BEFORE UPDATE OF metadata ON notes WHEN NEW.metadata IS NOT NULL "
       "BEGIN SELECT RAISE(ABORT, 'disk full'); END;");
  const auto reply = ok_value("stop_and_transcribe");
  EXPECT_EQ(reply["transcription"]["text"], "Hello world.");
  EXPECT_EQ(text("SELECT title || '|' || processing_status FROM notes"), "Hello world.|failed");
  EXPECT_EQ(text("SELECT text FROM transcriptions"), "Hello world.");
  EXPECT_TRUE(logged("Deterministic capture extraction failed; keeping transcript note_id="));
  EXPECT_EQ(events_of({"note-ai-complete"}).size(), 1u);
}

TEST_F(CaptureTest, LocalOnlyModeKeepsTheRulesInlineEvenWhenSignedIn) {
  FakeBackend backend;
  // The address has to be in the environment before sign_in, the first step that needs the app.
  // With a reachable backend behind it, the empty request lists at the end mean that it was not
  // asked.
  ScopedEnv backend_url{"ORLIX_BACKEND_URL", backend.base_url()};
  sign_in();
  ASSERT_EQ(call("update_privacy_config", R"({"input":{"offlineOnly":true}})").substr(0, 3), "ok:");
  start_capture();
  const auto id = ok_value("stop_and_transcribe")["noteId"].get<std::int64_t>();
  EXPECT_EQ(meta(id, "analysisProvider"), "heuristic");
  EXPECT_EQ(text("SELECT processing_status FROM notes"), "completed");
  EXPECT_TRUE(backend.requests("/api/cloud/extract").empty());
  EXPECT_TRUE(backend.requests("/api/cloud/format").empty());
}

TEST(CaptureTitle, IsTheFirstLineCutToAHundredCharacters) {
  const std::string first(150, 'a');
  EXPECT_EQ(records::capture_title(first + "\nrest"), std::string(100, 'a'));
  EXPECT_EQ(records::capture_title("Budget\r\nrest"), "Budget");
  // The limit counts characters and not bytes: 99 x and one é are 100 characters in 101 bytes. A
  // cut at byte 100 would split the é in two.
  EXPECT_EQ(records::capture_title(std::string(99, 'x') + "\u00e9\u00e9"), std::string(99, 'x') + "\u00e9");
  EXPECT_EQ(records::capture_title("one line"), "one line");
}

TEST(TranscriptionErrors, StoredNoSpeechTextIgnoresCase) {
  EXPECT_TRUE(capture::is_terminal_no_speech_error("NO SPEECH DETECTED. Try again"));
  // An empty text must not count as silence, which in the tests above removes the note and its
  // audio.
  EXPECT_FALSE(capture::is_terminal_no_speech_error(""));
}

// The reason comes from the lower layer's kind; a text that merely reads like a reason decides nothing.
TEST(TranscriptionErrors, ReasonsComeFromKindsNotTexts) {
  using Reason = capture::TranscriptionFailureReason;
  // Several rows share their wording with a row of another kind. Both backend rows, for example,
  // read Server error: No speech detected, yet one has to come out as NoSpeech and the other as
  // Failed.
  const struct {
    const char* name;
    capture::TranscriptionFailure failure;
    Reason reason;
    std::string_view text;
  } cases[] = {
      {"engine duration limit", capture::transcription_failure_of(stt::local_duration_limit_error()),
       Reason::LocalDurationLimit,
       "Service not available: Local Whisper is limited to 30 minutes; use cloud transcription or retry when online"},
      {"engine text alike",
       capture::transcription_failure_of(error::Error::service_unavailable("Local Whisper is limited to 30 minutes")),
       Reason::Failed, "Service not available: Local Whisper is limited to 30 minutes"},
      {"backend no speech", capture::transcription_failure_of(cloud::CloudError::no_speech("No speech detected")),
       Reason::NoSpeech, "Server error: No speech detected"},
      {"backend text alike", capture::transcription_failure_of(cloud::CloudError::server("No speech detected")),
       Reason::Failed, "Server error: No speech detected"},
      {"runtime privacy guard",
       capture::transcription_failure_of(
           app::TokenFailure(app::TokenFailureKind::PrivacyChanged, std::string(app::kPrivacyChangedWhileProcessing))),
       Reason::PrivacyChanged, app::kPrivacyChangedWhileProcessing},
      {"runtime account guard",
       capture::transcription_failure_of(
           app::TokenFailure(app::TokenFailureKind::AccountChanged, std::string(app::kAccountChangedWhileProcessing))),
       Reason::AccountChanged, app::kAccountChangedWhileProcessing},
      {"runtime renewal reading like a guard",
       capture::transcription_failure_of(
           app::TokenFailure(app::TokenFailureKind::RenewalFailed, std::string(app::kPrivacyChangedWhileProcessing))),
       Reason::Failed, app::kPrivacyChangedWhileProcessing},
      {"runtime renewal failed",
       capture::transcription_failure_of(
           app::TokenFailure(app::TokenFailureKind::RenewalFailed, std::string("Token refresh network error: reset"))),
       Reason::Failed, "Token refresh network error: reset"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.failure.kind(), c.reason);
    EXPECT_EQ(c.failure.text(), c.text);
  }
  // The lower layer's error travels on whole, for whoever needs more than its text.
  const auto limit = capture::transcription_failure_of(stt::local_duration_limit_error());
  ASSERT_NE(limit.cause(), nullptr);
  EXPECT_TRUE(stt::is_local_duration_limit(*limit.cause()));
  const auto silent = capture::transcription_failure_of(cloud::CloudError::no_speech("No speech detected"));
  ASSERT_NE(silent.cause_as<cloud::CloudError>(), nullptr);
  EXPECT_EQ(silent.cause_as<cloud::CloudError>()->kind(), cloud::CloudError::Kind::NoSpeech);
}

// --- cloud ---

class CloudCaptureTest : public CaptureTest {
 protected:
  // The background extraction may still be waiting between attempts of a format pass the fake answers 404:
  // closing the clock ends those waits so that the runtime's shutdown finds the task returning.
  void TearDown() override {
    // A test may end before the app is built, so the pointer is checked. gtest calls TearDown
    // before it destroys the fixture's members, so the clock still exists here.
    if (app_) app_->steady.close();
  }
  FakeBackend backend_;
  // Built from backend_, so it has to stay declared after it. As a member it is in place before
  // the test body runs, and so before the first step that needs the app.
  ScopedEnv backend_url_{"ORLIX_BACKEND_URL", backend_.base_url()};
};

TEST_F(CloudCaptureTest, SignedInTheBackendTranscribesAndTheNoteGoesToEnrichment) {
  sign_in();
  start_capture();
  const auto reply = ok_value("stop_and_transcribe");
  EXPECT_EQ(reply["transcription"]["provider"], "Gladia");
  EXPECT_EQ(reply["transcription"]["text"], FakeBackend::kDefaultTranscript);
  EXPECT_EQ(backend_.requests("/api/cloud/transcribe").size(), 1u);
}

// Wraps a JSON text as a 200 reply with its content type, for the extract and format endpoints;
// the transcribe replies are event streams and are scripted without it.
net::testing::TestHttpReply json_reply(std::string body) {
  return {.status = 200, .headers = {{"Content-Type", "application/json"}}, .body = std::move(body)};
}

TEST_F(CloudCaptureTest, SignedInTheBackendExtractsAndFormatsTheNoteInTheBackground) {
  sign_in();
  // The replies are queued before the capture begins, since the background work may ask for them
  // as soon as the transcript is there.
  backend_.script("POST", "/api/cloud/transcribe", {{.body = FakeBackend::transcript_stream(kShoppingAndTasks)}});
  backend_.script("POST", "/api/cloud/extract",
                  {json_reply(R"({"title":"Errands","summary":"Groceries and calls","content_type":"task",)"
                              R"("prompt_version":"cloud-v7","tags":[{"name":"errands","confidence":0.9,)"
                              R"("category":"topic"}]})")});
  backend_.script("POST", "/api/cloud/format",
                  {json_reply(R"({"formatted":"- milk","detected_mode":"notes","confidence":0.8})")});
  start_capture();
  app().events.clear();
  const auto reply = ok_value("stop_and_transcribe");
  const auto id = reply["noteId"].get<std::int64_t>();
  EXPECT_EQ(reply["transcription"]["provider"], "Gladia");
  // The stop's reply does not wait for extraction and formatting. The event marks their end, and
  // reading the notes table earlier would race with them.
  ASSERT_TRUE(app().events.wait_for("note-ai-complete"));
  EXPECT_EQ(meta(id, "analysisProvider"), "cloud");
  EXPECT_EQ(meta(id, "pipelineVersion"), "cloud-v7");
  EXPECT_EQ(meta(id, "formatProvider"), "cloud_proxy");
  EXPECT_EQ(meta(id, "formattedText"), "- milk");
  EXPECT_EQ(text("SELECT title || '|' || processing_status FROM notes"), "Errands|completed");
  EXPECT_EQ(tags_of(id), "errands") << "the backend's record alone: no rule-based record before it";
  const auto extracts = backend_.requests("/api/cloud/extract");
  ASSERT_EQ(extracts.size(), 1u);
  const auto body = nlohmann::json::parse(extracts[0].body);
  EXPECT_EQ(body["text"], kShoppingAndTasks);
  EXPECT_TRUE(!body.contains("content_type_hint") || body["content_type_hint"].is_null())
      << "a voice capture sends no hint";
  EXPECT_EQ(events_of({"note-ai-complete"}).size(), 1u);
}

// In redact mode the backend's formatted text, which is the whole transcript again, stays out of the note too.
TEST_F(CloudCaptureTest, RedactModeKeepsTheFormattedTranscriptOutOfTheNote) {
  ASSERT_EQ(call("update_privacy_config", R"({"input":{"redactMode":true}})").substr(0, 3), "ok:");
  sign_in();
  backend_.script("POST", "/api/cloud/transcribe", {{.body = FakeBackend::transcript_stream(kShoppingAndTasks)}});
  backend_.script("POST", "/api/cloud/extract",
                  {json_reply(R"({"title":"Errands","summary":"Groceries and calls","content_type":"task",)"
                              R"("prompt_version":"cloud-v7"})")});
  backend_.script("POST", "/api/cloud/format",
                  {json_reply(R"({"formatted":"- ring the plumbing firm before friday","detected_mode":"notes",)"
                              R"("confidence":0.8})")});
  start_capture();
  const auto id = ok_value("stop_and_transcribe")["noteId"].get<std::int64_t>();
  ASSERT_TRUE(app().events.wait_for("note-ai-complete"));
  // One format request proves that the backend was asked for a formatted text, so its absence from
  // the note comes from the redaction and not from a call that was left out.
  ASSERT_EQ(backend_.requests("/api/cloud/format").size(), 1u);
  EXPECT_EQ(meta(id, "formatProvider"), "cloud_proxy");
  EXPECT_EQ(meta(id, "formattedText"), "NULL");
  // Concatenating with NULL gives NULL in SQL, and such a row would drop out of the LIKE test
  // unnoticed; COALESCE keeps it in.
  EXPECT_EQ(text("SELECT COUNT(*) FROM notes WHERE COALESCE(title, '') || COALESCE(summary, '') || "
                 "COALESCE(metadata, '') LIKE '%plumber%'"),
            "0");
  EXPECT_EQ(text("SELECT COUNT(*) FROM transcriptions WHERE text LIKE '%plumber%'"), "0");
  // Nor anywhere in the database's files, freed pages and the log included. (The title keeps the transcript's
  // first line, as redact mode allows, so the formatter's own words are what is looked for.)
  ASSERT_TRUE(std::filesystem::exists(app().dir.path() / "orlix.db"));
  for (const char* file : {"orlix.db", "orlix.db-wal"}) {
    SCOPED_TRACE(file);
    // The words plumbing firm occur in the format reply and not in the transcript, so a hit in
    // either file would come from the formatted text.
    EXPECT_EQ(read_file(app().dir.path() / file).find("plumbing firm"), std::string::npos);
  }
}

TEST_F(CloudCaptureTest, APrivacyChangeDuringTheBackendCallLeavesTheTranscriptTitle) {
  sign_in();
  backend_.script("POST", "/api/cloud/extract",
                  {json_reply(R"({"title":"Errands","summary":"s","content_type":"task","prompt_version":"v"})")});
  auto privacy = state().capture().privacy_generation();
  // The callback runs while the extract request is open, so the change lands after the request is
  // sent and before its reply is used. The reply is then discarded whole, and formatting is not
  // started.
  backend_.hold_next("POST", "/api/cloud/extract", [privacy] { privacy->fetch_add(1); });
  start_capture();
  const auto id = ok_value("stop_and_transcribe")["noteId"].get<std::int64_t>();
  ASSERT_TRUE(app().events.wait_for("note-ai-complete"));
  EXPECT_EQ(text("SELECT title || '|' || processing_status FROM notes"),
            std::string(FakeBackend::kDefaultTranscript) + "|completed");
  EXPECT_EQ(meta(id, "analysisProvider"), "NULL") << "nothing stored, not even the rules' record";
  EXPECT_TRUE(backend_.requests("/api/cloud/format").empty());
}

TEST_F(CloudCaptureTest, ACloudFailureFallsBackToTheLocalModel) {
  sign_in();
  backend_.script("POST", "/api/cloud/transcribe", {{.status = 500, .body = "down"}});
  start_capture();
  // Without this the retries would wait on a manual clock that nobody moves.
  app().steady.set_auto_advance(true);  // the client's waits between attempts
  const auto reply = ok_value("stop_and_transcribe");
  EXPECT_EQ(reply["transcription"]["provider"], "WhisperLocal");
  EXPECT_TRUE(logged("Cloud transcription failed, falling back to local: "));
}

TEST_F(CloudCaptureTest, ThreeChunksWithASilentMiddleJoinTheirTexts) {
  sign_in();
  // Builds one event of a transcript stream; the doubled braces are fmt's escape for literal ones,
  // and the blank line at the end closes the event. segments is inserted as raw JSON, so it must
  // be a valid array.
  auto stream = [](std::string_view text, std::string_view segments, double confidence) {
    return fmt::format("event: transcript\ndata: {{\"is_final\":true,\"text\":\"{}\",\"language\":\"fr\","
                       "\"confidence\":{},\"segments\":{}}}\n\n",
                       text, confidence, segments);
  };
  const std::string seg = R"([{"start_ms":100,"end_ms":900,"text":"x","speaker":null,"confidence":0.9}])";
  backend_.script("POST", "/api/cloud/transcribe",
                  {{.body = stream("first", seg, 0.6)}, {.body = stream(" ", "[]", 0.1)},
                   {.body = stream("third", seg, 0.8)}});
  start_capture();
  // Six hours and a bit at 1 Hz: three uploads of at most two hours each, a few kilobytes in all.
  const std::uint64_t duration = 3 * 7'200'000 - 3000;
  // The duration is 21,600,000 - 3000 = 21,597,000 ms, which gives 21,597 samples at one per
  // second. Two chunks of 7,200,000 ms cannot hold that, three can.
  audio().set_stop_samples(std::vector<std::int16_t>(duration / 1000, 400));
  audio().set_stop_sample_rate(1);
  audio().set_stop_duration_ms(duration);
  const auto reply = ok_value("stop_and_transcribe");
  ASSERT_EQ(backend_.requests("/api/cloud/transcribe").size(), 3u);
  EXPECT_EQ(reply["transcription"]["text"], "first\n\nthird");
  // The mean of 0.6 and 0.8 is 0.7; with the silent chunk's 0.1 it would be 0.5. That chunk is
  // left out of the text too, so a single blank line joins the others.
  EXPECT_NEAR(reply["transcription"]["confidence"].get<double>(), 0.7, 1e-6);
  const auto& segments = reply["transcription"]["segments"];
  ASSERT_EQ(segments.size(), 2u);
  EXPECT_EQ(segments[0]["startMs"], 100);
  // Segment times in a reply count from the start of its chunk. The third chunk's 100 ms therefore
  // moves past the two before it; the bound of 14,000,000 leaves room for chunks a little shorter
  // than two hours.
  EXPECT_GT(segments[1]["startMs"].get<std::uint64_t>(), 2 * 7'000'000u) << "shifted by the first two chunks";
}

// --- stop in background ---

TEST_F(CaptureTest, TheBackgroundStopRepliesWithTheNoteWhileTheTranscriptionRuns) {
  start_capture();
  std::promise<void> release;
  // A shared_future can be copied into the callback, which a plain future cannot. If an ASSERT
  // returns early, destroying the promise also makes it ready, so the recogniser is not left
  // waiting.
  auto released = release.get_future().share();
  whisper_->set_on_recognize([released] { released.wait(); });
  const auto reply = call("stop_recording_in_background");
  ASSERT_TRUE(reply.starts_with("ok:")) << reply;
  const auto created = events_of({"note-created"});
  ASSERT_EQ(created.size(), 1u);
  // Dropping the ok: prefix leaves the id, which must be the one announced in the event.
  EXPECT_EQ(created[0], "note-created:" + reply.substr(3));
  // Read while the recogniser is still held, so the note shows its placeholder title; the final
  // one is checked after the release.
  EXPECT_EQ(text("SELECT title FROM notes"), "Pending transcription...");
  release.set_value();
  app().events.wait_for("processing-complete");
  EXPECT_EQ(text("SELECT title FROM notes"), "Hello world");  // the rules' title, from the real words
}

TEST_F(CaptureTest, AnEmptyBackgroundStopAnswersNoSpeech) {
  start_capture();
  // A capture without samples is refused in the stop's own reply, so the caller gets the error
  // directly and no pending note is left behind.
  audio().set_stop_samples({});
  EXPECT_EQ(call("stop_recording_in_background"), "err:" + std::string(kNoSpeechMessage));
  EXPECT_EQ(text("SELECT COUNT(*) FROM notes"), "0");
}

}  // namespace
}  // namespace orlix::testing
