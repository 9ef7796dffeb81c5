// A capture end to end: orlix-cli sessions on the private sound server, whose microphone speaks the fixture
// sentence while the session sleeps between start_recording and stop_and_transcribe. Signed in, the shared fake
// backend transcribes the upload and then extracts and formats the note in the background; signed out, the real
// recognition library runs the random-weight test model and the rules enrich the note before the reply.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "auth_store/test_jwt.h"
#include "orlix/audio/engine/wav_reader.h"
#include "orlix/audio/testing/private_pulse_server.h"
#include "orlix/db/bound_query.h"
#include "orlix/db/database.h"
#include "orlix/db/testing/first_value_text.h"
#include "orlix/json/convert.h"
#include "support/fake_backend.h"
#include "cli_session.h"
#include "spoken_sentence.h"
#include "test_support.h"

namespace orlix::testing {
namespace {

using audio::testing::PrivatePulseServer;

// Each test gets its own fixture object, so home_, the fake backend and the sound server are fresh
// per test, while all sessions of one test share them. A second run within a test is thus a
// restart over the same database. A run turns a process's output into JSON lines, which replies,
// last_reply and road then filter; text and meta read the database once the process has ended.
class CaptureSession : public ::testing::Test {
 protected:
  // GTEST_SKIP or a failed ASSERT here returns from SetUp and keeps the test body from running, so
  // the bodies may use server_ without a null check.
  void SetUp() override {
    if (auto why = PrivatePulseServer::missing_reason()) GTEST_SKIP() << *why;
    auto started = PrivatePulseServer::start();
    ASSERT_TRUE(started) << started.error().to_string();
    server_ = std::move(*started);
    speech_ = speech_samples();
    // At 16000 samples a second this asks for more than one second of speech, so speaking_ms is
    // above 5500.
    ASSERT_GT(speech_.size(), 16000u);
  }

  // How long the microphone speaks: two seconds of silence, the sentence, two more seconds, and a margin.
  int speaking_ms() const {
    // Samples become seconds, then the 4.5 s around the sentence are added: 32000 samples are 2.0
    // s, so 6.5 s, so 6500 ms. The division is done in double to keep parts of a second.
    return static_cast<int>((static_cast<double>(speech_.size()) / 16000.0 + 4.5) * 1000);
  }

  // Runs the session while the microphone speaks. `after_stop` follows the stop (a pause lets background work
  // finish before the session ends).
  std::vector<json::Value> run(const std::string& before_start, const std::string& after_stop = "") {
    // The parts are joined as they are, so before_start and after_stop must each end in a newline
    // or be empty. The sleep is a line of the session's own input: the process keeps recording
    // during it and reads the stop only afterwards.
    return run_input(before_start + R"({"cmd":"start_recording","args":{"noteTypeHint":"voice"}})" "\n" +
                     "{\"sleep_ms\":" + std::to_string(speaking_ms()) + "}\n" +
                     R"({"cmd":"stop_and_transcribe"})" "\n" + after_stop);
  }

  // Two seconds of silence, the sentence, two more seconds.
  std::vector<std::int16_t> spoken_feed() const { return orlix::testing::spoken_feed(speech_); }

  // Runs one orlix-cli session on `input` while the microphone speaks `feed` (the sentence once by default).
  std::vector<json::Value> run_input(const std::string& input, std::optional<std::vector<std::int16_t>> feed = {}) {
    // The feed must begin before the session, because run_cli_session returns only with the exit
    // code, when no capture is left to hear it. No value means the sentence, but an empty vector
    // is a value and feeds no samples at all.
    server_->feed_microphone(feed ? std::move(*feed) : spoken_feed());
    const auto r = run_cli_session(
        home_.path(), input,
        {{"ORLIX_BACKEND_URL", backend_.base_url()},
         // The note's embedding loads its model after the capture: from the fake, which has none, never the internet.
         {"ORLIX_MODEL_BASE_URL", backend_.base_url() + "/models/"}});
    // An EXPECT, since the ASSERT macros need a function returning void. The output is still
    // parsed after a bad exit code, and the caller's own checks decide how far the test goes.
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // Kept for the failure messages of the tests. Each run overwrites it, so it holds the last
    // session's stderr alone.
    err_ = r.err;
    return json_lines_of(r.out);
  }

  // The reply lines, in order.
  static std::vector<json::Value> replies(const std::vector<json::Value>& lines) {
    // A line without an "event" key is the reply to a command. Sleep lines get no reply, so an
    // index into the result counts commands only: start, sleep, stop gives two entries.
    std::vector<json::Value> out;
    for (const auto& line : lines) {
      if (!line.contains("event")) out.push_back(line);
    }
    return out;
  }

  // The last reply line.
  static json::Value last_reply(const std::vector<json::Value>& lines) {
    // Searched from the back because events of background work may follow the reply. A sleep at
    // the end of the input changes nothing, so after run() with such a pause this is still the
    // reply to stop_and_transcribe.
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
      if (!it->contains("event")) return *it;
    }
    // With no reply at all the caller gets an empty value, which is why the tests assert
    // contains("ok") before they read into it.
    return json::Value();
  }

  // The events of the capture road, in order, as "name:payload", the others left out.
  static std::vector<std::string> road(const std::vector<json::Value>& lines) {
    // dump() keeps the JSON form of the payload, so a string stays quoted, as in
    // recording-state:"recording", while a number is bare, as in note-created:1. Expected values
    // must be written the same way.
    std::vector<std::string> out;
    for (const auto& line : lines) {
      if (!line.contains("event")) continue;
      const std::string name = line["event"];
      if (name == "recording-state" || name == "agent-state" || name == "note-created") {
        out.push_back(name + ":" + line["payload"].dump());
      } else if (name == "processing-complete") {
        // The name goes in without its payload, so that expect_road can find the entry by plain
        // equality.
        out.push_back(name);
      }
    }
    return out;
  }

  // The note's metadata value at `path`, "NULL" when absent.
  std::string meta(std::int64_t note_id, std::string_view path) {
    // json_extract yields SQL NULL both when the metadata column is NULL and when the path is
    // absent, and COALESCE turns either into the text 'NULL'. The path is put after "$.", so it is
    // given without that prefix.
    return text("SELECT COALESCE(json_extract(metadata, '$." + std::string(path) + "'), 'NULL') FROM notes WHERE id = " +
                std::to_string(note_id));
  }

  // Opens the database anew on each call, so it sees what the finished sessions left on disk. A
  // failure to open comes back as the word "error", which then shows up as the actual value in a
  // failed comparison.
  std::string text(std::string_view sql) {
    auto pool = db::connect((home_.path() / ".local/share/com.orlix.desktop/orlix.db").string());
    if (!pool) return "error";
    auto conn = (*pool)->acquire();
    return conn ? db::testing::first_value_text(**conn, sql) : "error";
  }

  // The recovery sidecars left anywhere under the home (the ".recovery" folder itself is not one).
  std::vector<std::string> sidecars() const {
    // Matched by file name and type: "x.recovery.json" counts, while a folder fails the
    // regular-file test whatever its name.
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home_.path())) {
      const std::string name = entry.path().filename().string();
      if (entry.is_regular_file() && name.find(".recovery") != std::string::npos && name.ends_with(".json")) {
        found.push_back(entry.path().string());
      }
    }
    return found;
  }

  // The capture road's events: recording, listening, transcribing, processing, the note, its processing.
  static void expect_road(const std::vector<std::string>& events, std::int64_t note_id) {
    // These six must open the list in exactly this order. The end of processing is only looked for
    // somewhere after them, since further state changes may come in between.
    const std::vector<std::string> head = {
        R"(recording-state:"recording")", R"(agent-state:"listening")", R"(agent-state:"transcribing")",
        R"(recording-state:"processing")", "note-created:" + std::to_string(note_id), R"(agent-state:"processing")"};
    // Six head entries plus at least one more, so seven events; this also keeps the slice below
    // within the vector. As an ASSERT in a helper, it leaves only the helper, and the calling test
    // goes on.
    ASSERT_GE(events.size(), head.size() + 1);
    EXPECT_EQ(std::vector<std::string>(events.begin(), events.begin() + head.size()), head);
    EXPECT_NE(std::find(events.begin() + head.size(), events.end(), "processing-complete"), events.end());
  }

  // Declared first and so destroyed last, after the sound server and the backend. Its database
  // numbers notes from 1, which lets some tests write noteId 1 into their input in advance.
  TempDir home_;
  FakeBackend backend_;
  // Null until SetUp has started the server.
  std::unique_ptr<PrivatePulseServer> server_;
  std::vector<std::int16_t> speech_;
  std::string err_;
};

TEST_F(CaptureSession, SignedInTheBackendTranscribesTheSpokenCapture) {
  // The transcript arrives as one event-stream message, ended by the blank line. Its text has to
  // match the stored transcription checked further down.
  backend_.script("POST", "/api/cloud/transcribe",
                  {{.body = "event: transcript\ndata: {\"is_final\":true,\"text\":\"Quarterly budget review\","
                            "\"language\":\"en\",\"confidence\":0.9,\"segments\":[{\"start_ms\":2100,\"end_ms\":4800,"
                            "\"text\":\"Quarterly budget review\",\"speaker\":null,\"confidence\":0.9}]}\n\n"}});
  const net::HttpHeaders json = {{"Content-Type", "application/json"}};
  // Title and summary come from this reply, the formatted text from the next one; the two requests
  // are scripted separately because enrichment makes both.
  backend_.script("POST", "/api/cloud/extract",
                  {{.status = 200, .headers = json,
                    .body = R"({"title":"Budget review","summary":"The quarter's budget","content_type":"other",)"
                            R"("prompt_version":"cloud-v7"})"}});
  backend_.script("POST", "/api/cloud/format",
                  {{.status = 200, .headers = json,
                    .body = R"({"formatted":"Quarterly budget review.","detected_mode":"notes","confidence":0.8})"}});
  const auto token = auth::testing::session_token_for_an_hour("user_1", "sess_1");
  // begin_clerk_session_sync answers with a generation, 1 in a new process, and set_clerk_token
  // must name that same generation or it is refused as stale. The order of the two lines therefore
  // matters, and both must come before the recording starts.
  const std::string sign_in =
      R"({"cmd":"begin_clerk_session_sync","args":{"sessionId":"sess_1"}})" "\n"
      R"({"cmd":"set_clerk_token","args":{"token":")" + token + R"(","email":null,"expectedGeneration":1}})" "\n";
  // The stop replies before the note is enriched, so the session stays alive three more seconds;
  // without the pause the process could end before the extraction and formatting are stored.
  const auto lines = run(sign_in, "{\"sleep_ms\":3000}\n");
  const auto reply = last_reply(lines);
  ASSERT_TRUE(reply.contains("ok")) << reply.dump() << err_;
  const auto& result = reply["ok"];
  EXPECT_EQ(result["transcription"]["provider"], "Gladia");
  EXPECT_EQ(result["transcription"]["text"], "Quarterly budget review");
  const auto note_id = result["noteId"].get<std::int64_t>();
  expect_road(road(lines), note_id);

  const auto uploads = backend_.requests("/api/cloud/transcribe");
  // An ASSERT because the next line reads uploads[0]. Exactly one upload also shows that the
  // capture was not sent twice.
  ASSERT_EQ(uploads.size(), 1u);
  const auto* audio = uploads[0].form_part("audio");
  ASSERT_NE(audio, nullptr);
  // A WAV file begins with these four bytes.
  EXPECT_TRUE(audio->content.starts_with("RIFF"));
  // A 16-bit sample takes two bytes, so a sentence of 40000 samples needs more than 80000 bytes.
  // It is a lower bound because the header and the silence around the sentence come on top.
  EXPECT_GT(audio->content.size(), speech_.size() * 2) << "the upload holds at least the sentence";

  EXPECT_EQ(text("SELECT COUNT(*) FROM recordings"), "1");
  EXPECT_EQ(text("SELECT text FROM transcriptions"), "Quarterly budget review");
  EXPECT_NE(text("SELECT word_timestamps FROM transcriptions"), "NULL");
  // Both columns are joined into one string, so a single query checks that the scripted title was
  // stored and that the processing ended.
  EXPECT_EQ(text("SELECT title || '|' || processing_status FROM notes WHERE id = " + std::to_string(note_id)),
            "Budget review|completed");
  EXPECT_EQ(meta(note_id, "analysisProvider"), "cloud");
  EXPECT_EQ(meta(note_id, "formatProvider"), "cloud_proxy");
  EXPECT_EQ(backend_.requests("/api/cloud/extract").size(), 1u);
  // Once the capture is stored as a note, no recovery file may remain, or a later start could take
  // it up again.
  EXPECT_EQ(sidecars(), std::vector<std::string>{});
}

TEST_F(CaptureSession, SignedOutTheLocalModelTranscribesTheSpokenCapture) {
  // The model has to be in place before the session starts, under the home folder that the process
  // is given. copy_file throws if the copy fails, which ends the test here and not in a confusing
  // transcription error.
  const auto models = home_.path() / ".orlix" / "models";
  std::filesystem::create_directories(models);
  std::filesystem::copy_file(ORLIX_TEST_WHISPER_MODEL_PATH, models / "ggml-base.bin");
  // No sign-in lines, which is what selects the local road, and no pause after the stop, since
  // here the note is already enriched when the reply comes.
  const auto lines = run("");
  const auto reply = last_reply(lines);
  ASSERT_TRUE(reply.contains("ok")) << reply.dump() << err_;
  const auto& result = reply["ok"];
  EXPECT_EQ(result["transcription"]["provider"], "WhisperLocal");
  // Random weights give no predictable words, so the test asks only that some text and some
  // language came out.
  EXPECT_FALSE(result["transcription"]["text"].get<std::string>().empty());
  EXPECT_FALSE(result["transcription"]["language"].get<std::string>().empty());
  const auto duration = result["durationMs"].get<std::uint64_t>();
  // Segment times come from the model and may run a little past the audio; one second is allowed.
  // For a capture of 8000 ms an end of 9000 passes and 9001 fails.
  for (const auto& segment : result["transcription"]["segments"]) {
    EXPECT_LE(segment["endMs"].get<std::uint64_t>(), duration + 1000) << segment.dump();
  }
  const auto note_id = result["noteId"].get<std::int64_t>();
  expect_road(road(lines), note_id);
  EXPECT_EQ(text("SELECT processing_status FROM notes WHERE id = " + std::to_string(note_id)), "completed");
  EXPECT_EQ(meta(note_id, "analysisProvider"), "heuristic");
  EXPECT_EQ(meta(note_id, "pipelineVersion"), "heuristic-v1");
  // The fake backend is reachable in this test too, so an empty list shows that the signed-out
  // road did not ask it for an extraction.
  EXPECT_TRUE(backend_.requests("/api/cloud/extract").empty());
  EXPECT_EQ(text("SELECT provider FROM transcriptions"), "WhisperLocal");
  EXPECT_EQ(sidecars(), std::vector<std::string>{});
}

TEST_F(CaptureSession, PauseResumeStopKeepsTheWavForRecoveryAndCancelDiscardsIt) {
  // Sent before any recording exists, so each one must be refused without ending the session. The
  // texts are compared exactly, and the one for resume carries a prefix that the others lack.
  const std::string refusals = R"({"cmd":"pause_recording"})" "\n" R"({"cmd":"stop_recording"})" "\n"
                               R"({"cmd":"cancel_recording"})" "\n" R"({"cmd":"resume_recording"})" "\n";
  // The capture passes through recording, paused and recording again before the stop. The sleeps
  // keep it in each state for a while, and the long one covers the whole sentence.
  const std::string controls = R"({"cmd":"start_recording"})" "\n" R"({"sleep_ms":1000})" "\n"
                               R"({"cmd":"pause_recording"})" "\n" R"({"sleep_ms":300})" "\n"
                               R"({"cmd":"resume_recording"})" "\n" "{\"sleep_ms\":" +
                               std::to_string(speaking_ms()) + "}\n" R"({"cmd":"stop_recording"})" "\n";
  const auto lines = run_input(refusals + controls);
  const auto answers = replies(lines);
  // Four refusals and four controls; the three sleeps give no reply. The indexes below rely on
  // this count.
  ASSERT_EQ(answers.size(), 8u) << err_;
  EXPECT_EQ(answers[0]["err"], "No active recording to pause");
  EXPECT_EQ(answers[1]["err"], "No active recording");
  EXPECT_EQ(answers[2]["err"], "No active recording");
  EXPECT_EQ(answers[3]["err"], "Audio error: No active recording");
  EXPECT_EQ(answers[4]["ok"], "Recording started");
  EXPECT_TRUE(answers[5]["ok"].is_null());
  EXPECT_TRUE(answers[6]["ok"].is_null());
  const auto& stopped = answers[7]["ok"];
  ASSERT_TRUE(stopped.is_object()) << answers[7].dump();
  const std::string wav = stopped["filePath"];
  // Far below the real length: one second before the pause plus at least 5.5 s after the resume.
  // The bound holds whether or not the paused 300 ms are counted.
  EXPECT_GT(stopped["durationMs"].get<std::uint64_t>(), 2000u);
  auto info = audio::read_wav_info(wav);
  ASSERT_TRUE(info) << wav;
  EXPECT_GT(info->data_bytes, speech_.size()) << "the WAV holds the fed audio";
  std::vector<std::string> states;
  for (const auto& line : lines) {
    if (line.contains("event") && (line["event"] == "recording-state" || line["event"] == "agent-state")) {
      states.push_back(line["event"].get<std::string>() + ":" + line["payload"].dump());
    }
  }
  // Each accepted control announces the recording state first and the agent state second, which
  // makes four pairs. The refused commands announce neither, as the list begins with the accepted
  // start.
  EXPECT_EQ(states, (std::vector<std::string>{
                        R"(recording-state:"recording")", R"(agent-state:"listening")", R"(recording-state:"paused")",
                        R"(agent-state:"paused")", R"(recording-state:"recording")", R"(agent-state:"listening")",
                        R"(recording-state:"idle")", R"(agent-state:"idle")"}));
  // stop_recording, unlike stop_and_transcribe, only ends the capture: no note exists until the
  // next start recovers it.
  EXPECT_EQ(text("SELECT COUNT(*) FROM notes"), "0");

  // The next run recovers the stopped capture as one pending note; its own cancelled capture leaves nothing.
  const auto second = replies(run_input(R"({"cmd":"start_recording"})" "\n" R"({"sleep_ms":500})" "\n"
                                        R"({"cmd":"cancel_recording"})" "\n"));
  ASSERT_EQ(second.size(), 2u);
  EXPECT_TRUE(second[1]["ok"].is_null()) << second[1].dump();
  // One and not two: the note belongs to the capture stopped in the first run, and the cancelled
  // one would have added another.
  EXPECT_EQ(text("SELECT COUNT(*) FROM notes"), "1");
  EXPECT_EQ(text("SELECT processing_status FROM notes"), "pending");
  EXPECT_EQ(text("SELECT COUNT(*) FROM recordings"), "1");
  // Counted over the whole home folder, wherever the program puts its audio. The recovered
  // recording keeps its file, so the right number is one, not zero.
  std::size_t wavs = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(home_.path())) {
    if (entry.path().extension() == ".wav") ++wavs;
  }
  EXPECT_EQ(wavs, 1u) << "the cancelled capture's WAV is gone";
}

TEST_F(CaptureSession, ASecondCaptureIsAppendedToTheFirstNote) {
  // Replies are served in the order given, so "alpha" answers the first capture and "beta" the
  // second.
  backend_.script("POST", "/api/cloud/transcribe",
                  {{.body = FakeBackend::transcript_stream("alpha")}, {.body = FakeBackend::transcript_stream("beta")}});
  const net::HttpHeaders json = {{"Content-Type", "application/json"}};
  const net::testing::TestHttpReply extracted{
      .status = 200, .headers = json,
      .body = R"({"title":"Greek letters","summary":"Two letters","content_type":"other","prompt_version":"cloud-v7"})"};
  const net::testing::TestHttpReply formatted{
      .status = 200, .headers = json, .body = R"({"formatted":"Alpha.","detected_mode":"notes","confidence":0.8})"};
  // Two of each, because the append runs the enrichment again over the whole note.
  backend_.script("POST", "/api/cloud/extract", {extracted, extracted});
  backend_.script("POST", "/api/cloud/format", {formatted, formatted});
  const auto token = auth::testing::session_token_for_an_hour();
  const std::string speak = "{\"sleep_ms\":" + std::to_string(speaking_ms()) + "}\n";
  // Replies by index: 0 and 1 sign in, 2 starts, 3 transcribes, 4 is an append with nothing
  // recording, 5 starts again, 6 is an append to an unknown note, 7 is the append that succeeds.
  // Adding a command shifts the checks below; adding a sleep does not.
  const std::string input =
      R"({"cmd":"begin_clerk_session_sync","args":{"sessionId":"sess_1"}})" "\n"
      R"({"cmd":"set_clerk_token","args":{"token":")" + token + R"(","email":null,"expectedGeneration":1}})" "\n"
      R"({"cmd":"start_recording","args":{"noteTypeHint":"voice"}})" "\n" + speak +
      R"({"cmd":"stop_and_transcribe"})" "\n" R"({"sleep_ms":3000})" "\n"
      R"({"cmd":"stop_and_append","args":{"noteId":1}})" "\n"
      R"({"cmd":"start_recording","args":{"noteTypeHint":"voice"}})" "\n" + speak +
      R"({"cmd":"stop_and_append","args":{"noteId":999}})" "\n"
      R"({"cmd":"stop_and_append","args":{"noteId":1}})" "\n" R"({"sleep_ms":3000})" "\n";
  // The sentence for each capture, with silence between them long enough for the first stop's work.
  auto feed = spoken_feed();
  // Six seconds of zero samples at 16000 a second. That is longer than the three-second pause
  // after the first stop, which leaves time for the transcription and the reply before the second
  // sentence.
  feed.insert(feed.end(), 6 * 16000, 0);
  const auto second = spoken_feed();
  feed.insert(feed.end(), second.begin(), second.end());
  const auto lines = run_input(input, std::move(feed));
  const auto answers = replies(lines);
  ASSERT_EQ(answers.size(), 8u) << err_;
  // The input named note 1 before the note existed, so the rest of the test makes sense only if
  // the first capture really got that id.
  ASSERT_EQ(answers[3]["ok"]["noteId"], 1) << answers[3].dump();
  EXPECT_EQ(answers[4]["err"], "Audio error: No active recording");
  // The unknown note must be refused before the capture is touched; otherwise the next append
  // would find nothing to stop and answer like index 4.
  EXPECT_EQ(answers[6]["err"], "Note not found") << "and the capture records on";
  const auto& appended = answers[7]["ok"];
  ASSERT_TRUE(appended.is_object()) << answers[7].dump() << err_;
  EXPECT_EQ(appended["noteId"], 1);
  EXPECT_EQ(appended["transcription"]["text"], "beta") << "the reply describes the new capture alone";
  EXPECT_EQ(appended["transcription"]["provider"], "Gladia");
  EXPECT_GT(appended["durationMs"].get<std::uint64_t>(), 2000u) << "the refused append did not stop the capture";

  // The stored transcript, unlike the reply, holds both clips, joined by a blank line.
  EXPECT_EQ(text("SELECT transcriptions.text FROM notes JOIN transcriptions ON transcriptions.id = "
                 "notes.transcription_id WHERE notes.id = 1"),
            "alpha\n\nbeta");
  EXPECT_EQ(text("SELECT COUNT(*) FROM notes"), "1");
  // The note keeps a link to each of its two recordings, though it points at a single
  // transcription.
  EXPECT_EQ(text("SELECT COUNT(*) FROM note_recordings WHERE note_id = 1"), "2");
  EXPECT_EQ(text("SELECT processing_status FROM notes"), "completed");
  EXPECT_EQ(backend_.requests("/api/cloud/transcribe").size(), 2u);
  const auto extracts = backend_.requests("/api/cloud/extract");
  ASSERT_EQ(extracts.size(), 2u);
  // The second extraction reads the merged text, not just the new clip, so title and summary cover
  // the whole note.
  EXPECT_EQ(nlohmann::json::parse(extracts[1].body)["text"], "alpha\n\nbeta");

  // The append's road: the stop, the transcription, the enrichment in the background and its end.
  std::vector<std::string> events;
  // Not road(), because this list needs note-ai-complete, which road() leaves out.
  for (const auto& line : lines) {
    if (!line.contains("event")) continue;
    const std::string name = line["event"];
    if (name == "recording-state" || name == "agent-state" || name == "note-created" || name == "note-ai-complete") {
      events.push_back(name + ":" + line["payload"].dump());
    }
  }
  const std::vector<std::string> append_road = {
      R"(recording-state:"recording")", R"(agent-state:"listening")", R"(agent-state:"transcribing")",
      R"(recording-state:"processing")", R"(agent-state:"processing")", R"(agent-state:"idle")",
      R"(recording-state:"idle")", "note-ai-complete:1"};
  // Keeps end() minus eight from falling before the beginning of the vector.
  ASSERT_GE(events.size(), append_road.size());
  EXPECT_EQ(std::vector<std::string>(events.end() - static_cast<std::ptrdiff_t>(append_road.size()), events.end()),
            append_road);
  // Only the first capture creates a note; an append that announced one would raise the count to
  // 2.
  EXPECT_EQ(std::count(events.begin(), events.end(), "note-created:1"), 1);
  EXPECT_EQ(sidecars(), std::vector<std::string>{});

  // A restart finds nothing to recover: no note comes back from either capture's audio.
  const auto restarted = replies(run_input(R"({"cmd":"get_notes","args":{}})" "\n"));
  ASSERT_EQ(restarted.size(), 1u) << err_;
  EXPECT_EQ(text("SELECT COUNT(*) FROM notes"), "1");
  // Both recordings are still there, and the restart has added none.
  EXPECT_EQ(text("SELECT COUNT(*) FROM recordings"), "2");
}

// A quit right after a signed-in stop, while the backend still works on the note's extraction, loses nothing:
// the next start, once the account signs in again, enriches the note.
TEST_F(CaptureSession, AQuitRightAfterTheStopLeavesTheNoteToBeEnrichedAtTheNextStart) {
  backend_.script("POST", "/api/cloud/transcribe",
                  {{.body = FakeBackend::transcript_stream("Quarterly budget review")}});
  const net::HttpHeaders json = {{"Content-Type", "application/json"}};
  const net::testing::TestHttpReply extracted{
      .status = 200, .headers = json,
      .body = R"({"title":"Budget review","summary":"The budget","content_type":"other","prompt_version":"cloud-v7"})"};
  // Two replies, as the first session may or may not use one up before it ends, and the second
  // session needs one in either case.
  backend_.script("POST", "/api/cloud/extract", {extracted, extracted});
  // An extraction that the first session begins is answered only once that session has ended.
  std::promise<void> quit;
  // A shared_future can be copied into the handler, which then waits on its own copy while the
  // test keeps the promise.
  std::shared_future<void> quitted = quit.get_future().share();
  // The limit of 30 seconds keeps the backend from waiting forever should the promise never be
  // fulfilled.
  backend_.hold_next("POST", "/api/cloud/extract", [quitted] { quitted.wait_for(std::chrono::seconds(30)); });
  const auto token = auth::testing::session_token_for_an_hour("user_1", "sess_1");
  const std::string sign_in =
      R"({"cmd":"begin_clerk_session_sync","args":{"sessionId":"sess_1"}})" "\n"
      R"({"cmd":"set_clerk_token","args":{"token":")" + token + R"(","email":null,"expectedGeneration":1}})" "\n";
  // No pause after the stop, so the input ends there and the session quits while the enrichment is
  // still open.
  const auto first = run(sign_in);
  // Must come after the first run and before the second. If the first session never got as far as
  // its request, the hold falls on the second session's request, which would then outlast that
  // session's three seconds.
  quit.set_value();
  const auto reply = last_reply(first);
  ASSERT_TRUE(reply.contains("ok")) << reply.dump() << err_;
  const auto note_id = reply["ok"]["noteId"].get<std::int64_t>();
  const std::string note = " FROM notes WHERE id = " + std::to_string(note_id);
  // The IN test gives 1 for either status, because the quit may come before or during the
  // processing. A metadata value still NULL proves that no result was stored, so the expected text
  // is "1|NULL".
  ASSERT_EQ(text("SELECT processing_status IN ('pending', 'processing') || '|' || COALESCE(metadata, 'NULL')" + note),
            "1|NULL")
      << "the quit came before the enrichment's results";

  // The same sign-in lines work again because the generation starts from 1 in each process. The
  // empty feed is deliberate: this session records nothing, so the only work it can do on a note
  // is the one left over.
  const auto second = run_input(sign_in + R"({"sleep_ms":3000})" "\n", std::vector<std::int16_t>{});
  EXPECT_EQ(text("SELECT title || '|' || processing_status" + note), "Budget review|completed") << err_;
  EXPECT_EQ(meta(note_id, "analysisProvider"), "cloud");
  // The quit came while the extraction was queued or while the backend held it; either way the next start's
  // request is the last one.
  const auto extracts = backend_.requests("/api/cloud/extract");
  // Guards the call to back() below.
  ASSERT_FALSE(extracts.empty());
  EXPECT_LE(extracts.size(), 2u);
  EXPECT_EQ(nlohmann::json::parse(extracts.back().body)["text"], "Quarterly budget review");
  // Counted in the second session's output alone: the leftover note is announced as enriched once,
  // neither skipped nor processed twice.
  EXPECT_EQ(std::count_if(second.begin(), second.end(),
                          [&](const json::Value& line) {
                            return line.contains("event") && line["event"] == "note-ai-complete" &&
                                   line["payload"] == json::Value(note_id);
                          }),
            1);
}

// An event stream whose final transcript is `word`, spoken from 2 s to 2.5 s of its clip.
std::string timed_transcript(std::string_view word) {
  // Doubled braces stand for literal ones, and {0} puts the word into both the full text and the
  // segment. The word goes in unescaped, so it must hold no quotes or backslashes.
  return fmt::format("event: transcript\ndata: {{\"is_final\":true,\"text\":\"{0}\",\"language\":\"en\","
                     "\"confidence\":0.9,\"segments\":[{{\"start_ms\":2000,\"end_ms\":2500,\"text\":\"{0}\","
                     "\"speaker\":null,\"confidence\":0.9}}]}}\n\n",
                     word);
}

// Three clips of one note: the note's timed transcript lays every clip out on one time line, each moved by the
// clips before it, and running the enrichment again and again reads the same merged text each time.
TEST_F(CaptureSession, ThreeClipsShareOneTimeLineAndReprocessingKeepsTheirText) {
  backend_.script("POST", "/api/cloud/transcribe",
                  {{.body = timed_transcript("alpha")}, {.body = timed_transcript("beta")},
                   {.body = timed_transcript("gamma")}});
  const net::HttpHeaders json = {{"Content-Type", "application/json"}};
  const net::testing::TestHttpReply extracted{
      .status = 200, .headers = json,
      .body = R"({"title":"Greek letters","summary":"Letters","content_type":"other","prompt_version":"cloud-v7"})"};
  const net::testing::TestHttpReply formatted{
      .status = 200, .headers = json, .body = R"({"formatted":"Letters.","detected_mode":"notes","confidence":0.8})"};
  // Six replies of each kind: one for each of the three captures and one for each of the three
  // reprocessing runs.
  backend_.script("POST", "/api/cloud/extract", std::vector<net::testing::TestHttpReply>(6, extracted));
  backend_.script("POST", "/api/cloud/format", std::vector<net::testing::TestHttpReply>(6, formatted));
  const auto token = auth::testing::session_token_for_an_hour();
  const std::string speak = "{\"sleep_ms\":" + std::to_string(speaking_ms()) + "}\n";
  const std::string settle = R"({"sleep_ms":3000})" "\n";
  const std::string start = R"({"cmd":"start_recording","args":{"noteTypeHint":"voice"}})" "\n";
  const std::string append = R"({"cmd":"stop_and_append","args":{"noteId":1}})" "\n";
  const std::string reprocess = R"({"cmd":"reprocess_note","args":{"id":1}})" "\n";
  // Twelve replies: two for the sign-in, then a start and a stop for each clip (stops at 3, 5 and
  // 7), the segments at 8 and the reprocessing at 9 to 11. No pause follows the reprocessing, so
  // its extractions must be done by the time the session ends.
  const std::string input =
      R"({"cmd":"begin_clerk_session_sync","args":{"sessionId":"sess_1"}})" "\n"
      R"({"cmd":"set_clerk_token","args":{"token":")" + token + R"(","email":null,"expectedGeneration":1}})" "\n" +
      start + speak + R"({"cmd":"stop_and_transcribe"})" "\n" + settle + start + speak + append + settle + start +
      speak + append + settle + R"({"cmd":"get_note_segments","args":{"noteId":1}})" "\n" + reprocess + reprocess +
      reprocess;
  // The sentence for each capture, with silence between them long enough for each stop's work.
  std::vector<std::int16_t> feed;
  // The words checked below come from the scripted replies in their order, not from what the
  // microphone says.
  for (int clip = 0; clip < 3; ++clip) {
    const auto spoken = spoken_feed();
    feed.insert(feed.end(), spoken.begin(), spoken.end());
    feed.insert(feed.end(), 6 * 16000, 0);
  }
  const auto answers = replies(run_input(input, std::move(feed)));
  ASSERT_EQ(answers.size(), 12u) << err_;
  for (const auto& answer : answers) ASSERT_TRUE(answer.contains("ok")) << answer.dump() << err_;
  EXPECT_EQ(answers[3]["ok"]["noteId"], 1);
  EXPECT_EQ(answers[5]["ok"]["noteId"], 1);
  EXPECT_EQ(answers[7]["ok"]["noteId"], 1);

  // Each clip's segment sits after the clips before it, and inside the merged audio.
  const auto duration_of = [&](int id) {
    // Recordings are numbered in the order of the captures in the new database. If the query
    // failed, stoull would throw on the word "error" and fail the test.
    return std::stoull(text("SELECT duration_ms FROM recordings WHERE id = " + std::to_string(id)));
  };
  const std::uint64_t first = duration_of(1), second = duration_of(2), third = duration_of(3);
  // The scripted segment ends at 2500 ms, so a shorter first clip could not contain it.
  ASSERT_GT(first, 2500u);
  std::vector<std::string> placed;
  for (const auto& segment : answers[8]["ok"]) {
    placed.push_back(fmt::format("{}-{}:{}", segment["startMs"].get<std::uint64_t>(),
                                 segment["endMs"].get<std::uint64_t>(), segment["text"].get<std::string>()));
  }
  // With clips of 8000 and 7500 ms, alpha stays at 2000-2500, beta moves to 10000-10500 and gamma
  // to 17500-18000. The offsets are the stored durations, so the segments must be moved by exactly
  // these values.
  EXPECT_EQ(placed, (std::vector<std::string>{
                        "2000-2500:alpha", fmt::format("{}-{}:beta", first + 2000, first + 2500),
                        fmt::format("{}-{}:gamma", first + second + 2000, first + second + 2500)}));
  EXPECT_LT(first + second + 2500, first + second + third);

  // The extraction of every reprocessing run reads the three clips once each.
  const auto extracts = backend_.requests("/api/cloud/extract");
  ASSERT_EQ(extracts.size(), 6u);
  // Requests 0 to 2 belong to the captures, 3 to 5 to the reprocessing. A run that merged its
  // clips into an already merged text would show a word twice here.
  for (std::size_t run = 3; run < 6; ++run) {
    SCOPED_TRACE(run);
    EXPECT_EQ(nlohmann::json::parse(extracts[run].body)["text"], "alpha\n\nbeta\n\ngamma");
  }
  EXPECT_EQ(text("SELECT transcriptions.text FROM notes JOIN transcriptions ON transcriptions.id = "
                 "notes.transcription_id WHERE notes.id = 1"),
            "alpha\n\nbeta\n\ngamma");
  // The metadata keeps the same merged text as the transcription, unchanged after three more runs.
  EXPECT_EQ(meta(1, "rawText"), "alpha\n\nbeta\n\ngamma");
}

TEST_F(CaptureSession, ADictationStartsOnTheMicrophoneAndACancelLeavesNothingBehind) {
  // Five commands and one sleep. The second start comes while the first is active, and the
  // lifecycle is read once before and once after the cancel.
  const auto lines = run_input(R"({"cmd":"start_dictation"})" "\n"
                               R"({"cmd":"start_dictation"})" "\n"
                               R"({"cmd":"get_dictation_lifecycle"})" "\n"
                               "{\"sleep_ms\":500}\n"
                               R"({"cmd":"cancel_dictation"})" "\n"
                               R"({"cmd":"get_dictation_lifecycle"})" "\n");
  const auto answers = replies(lines);
  ASSERT_EQ(answers.size(), 5u) << err_;
  EXPECT_EQ(answers[0], json::Value::parse(R"({"ok":null})"));
  EXPECT_EQ(answers[1], json::Value::parse(R"({"err":"Audio capture is already active or finalizing"})"));
  // The refused second start has not disturbed the first, which is still capturing.
  EXPECT_EQ(answers[2]["ok"]["phase"], "capturing");
  EXPECT_EQ(answers[2]["ok"]["provider"], "cloud-live-relay");
  EXPECT_EQ(answers[3], json::Value::parse(R"({"ok":null})"));
  EXPECT_EQ(answers[4]["ok"]["phase"], "cancelled");
  // The same id before and after shows that the cancel ended the operation first started, and that
  // the refused start did not replace it.
  EXPECT_EQ(answers[4]["ok"]["operationId"], answers[2]["ok"]["operationId"]);

  // Lifecycle events are noted by their phase and the other two by name, in one list, so the order
  // between the two kinds is checked as well.
  std::vector<std::string> dictation_events;
  for (const auto& line : lines) {
    if (!line.contains("event")) continue;
    const std::string name = line["event"];
    if (name == "dictation-lifecycle") dictation_events.push_back(line["payload"]["phase"].get<std::string>());
    if (name == "dictation-started" || name == "dictation-cancelled") dictation_events.push_back(name);
  }
  // opening_transport is announced twice and both are expected. The refused start adds no entry of
  // its own.
  EXPECT_EQ(dictation_events,
            (std::vector<std::string>{"preparing_audio", "opening_transport", "opening_transport", "capturing",
                                      "dictation-started", "cancelled", "dictation-cancelled"}));
  EXPECT_EQ(text("SELECT COUNT(*) FROM notes"), "0");
  EXPECT_TRUE(sidecars().empty());
  // A cancelled dictation must leave no audio anywhere under the home folder, so the whole tree is
  // searched and the path of an offending file is printed.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(home_.path())) {
    EXPECT_NE(entry.path().extension(), ".wav") << entry.path();
  }
}

}  // namespace
}  // namespace orlix::testing
