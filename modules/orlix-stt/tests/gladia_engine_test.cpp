// The batch client against a loopback stand-in of the service: the job request's exact JSON, the uploaded file,
// failures with their texts, polling on the manual clock, where the key may go, the availability probe, and
// the pure helpers the live path reuses.
#include "orlix/stt/gladia/gladia_engine.h"

#include <gtest/gtest.h>

#include "orlix/audio/testing/wav_file_builder.h"
#include "orlix/core/testing/log_capture.h"
#include "orlix/core/testing/manual_steady_clock.h"
#include "orlix/core/testing/temp_dir.h"
#include "orlix/net/testing/refusing_port.h"
#include "orlix/stt/testing/fake_gladia.h"

namespace orlix::stt {
namespace {

using net::testing::RecordedHttpRequest;
using net::testing::TestHttpReply;
using testing::FakeGladia;

// Runs the batch client through its whole path (upload, job request, polling) against a local fake
// that records what it receives. A test scripts the fake's replies, makes one call on an engine
// built by the fixture, then checks the result, the recorded requests, the manual clock and the
// captured log lines. The tests without the fixture need no service, because they only build
// configuration, parse header values or list languages.
constexpr std::string_view kKey = "test-gladia-key";

class GladiaEngineTest : public ::testing::Test {
 protected:
  GladiaEngineTest() {
    // The polling waits sleep on this clock. With auto-advance they pass at once; otherwise
    // nothing in most tests would move the clock and transcribe would not return.
    steady_.set_auto_advance(true);
    // A tenth of a second of audio, already mono, 16-bit and at 16 kHz.
    audio::testing::write_wav_file(wav_, {.sample_rate_hz = 16000},
                                   audio::testing::pcm16_bytes(std::vector<std::int16_t>(1600, 7)));
  }

  // An empty base_url stands for the fake's own address. The engine receives a pointer to steady_,
  // so it must not be used after the fixture is gone.
  std::shared_ptr<GladiaEngine> engine(TranscriptionConfig config = {}, std::string key = std::string(kKey),
                                       std::string base_url = "") {
    auto e = GladiaEngine::create(std::move(key), std::move(config),
                                  {.base_url = base_url.empty() ? gladia_.base_url() : base_url,
                                   .steady_clock = &steady_});
    // EXPECT and not ASSERT, because gtest's ASSERT macros can only be used in functions that
    // return void.
    EXPECT_TRUE(e) << e.error().to_string();
    return *e;
  }

  // The one request to `path`, failing the test when there is not exactly one.
  RecordedHttpRequest only_request_to(std::string_view path) {
    auto requests = gladia_.requests_to(path);
    EXPECT_EQ(requests.size(), 1u) << path;
    // An empty request is returned after a miscount of zero, so the caller's own checks fail in
    // turn instead of front() being called on an empty vector.
    return requests.empty() ? RecordedHttpRequest{} : requests.front();
  }

  FakeGladia gladia_;
  time::testing::ManualSteadyClock steady_;
  orlix::testing::TempDir dir_;
  // Its initialiser reads dir_, so it must stay declared after dir_: members are built in
  // declaration order, and the constructor body writes to this path.
  std::filesystem::path wav_ = dir_.path() / "rec.wav";
};

TEST_F(GladiaEngineTest, JobRequestIsTheExactCompactJson) {
  struct Case {
    const char* name;
    TranscriptionConfig config;
    std::string body;
  };
  // Ends every expected body, closing brace included. Bodies are compared as text, so key order
  // and the absence of spaces count.
  const std::string analyses =
      R"("sentiment_analysis":true,"named_entity_recognition":true,"summarization":true,"chapterization":true})";
  // Languages are trimmed, lower-cased and dropped when blank, while vocabulary terms go out
  // untouched, as " Kube " shows. An unset vocabulary leaves its key out, but an empty one is sent
  // as []. A single language forces code_switching to false even when the configuration asks for
  // it, and maximum quality is what turns diarization on, with 1 to 10 speakers.
  const Case cases[] = {
      {"defaults_with_code_switching", {.code_switching = true},
       R"({"audio_url":"https://files.test/a","language_config":{"code_switching":true},"diarization":false,)"
       R"("sentences":true,"punctuation_enhanced":true,)" + analyses},
      {"maximum_quality_and_vocabulary",
       {.custom_vocabulary = std::vector<std::string>{"Orlix", " Kube "}, .maximum_quality = true},
       R"({"audio_url":"https://files.test/a","language_config":{"code_switching":false},"diarization":true,)"
       R"("diarization_config":{"min_speakers":1,"max_speakers":10},"sentences":true,"punctuation_enhanced":true,)"
       R"("custom_vocabulary":["Orlix"," Kube "],)" + analyses},
      {"empty_vocabulary_is_sent", {.custom_vocabulary = std::vector<std::string>{}},
       R"({"audio_url":"https://files.test/a","language_config":{"code_switching":false},"diarization":false,)"
       R"("sentences":true,"punctuation_enhanced":true,"custom_vocabulary":[],)" + analyses},
      {"one_language_turns_code_switching_off", {.language = " FR ", .code_switching = true},
       R"({"audio_url":"https://files.test/a","language_config":{"languages":["fr"],"code_switching":false},)"
       R"("diarization":false,"sentences":true,"punctuation_enhanced":true,)" + analyses},
      {"code_switching_languages",
       {.code_switching_languages = std::vector<std::string>{"EN", " ", "De"}, .code_switching = true},
       R"({"audio_url":"https://files.test/a","language_config":{"languages":["en","de"],"code_switching":true},)"
       R"("diarization":false,"sentences":true,"punctuation_enhanced":true,)" + analyses},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new fake for each case keeps the count below at one; on a shared fake the requests of
    // earlier cases would add up.
    FakeGladia gladia;
    auto e = GladiaEngine::create(std::string(kKey), c.config, {.base_url = gladia.base_url()});
    ASSERT_TRUE(e);
    auto result_url = (*e)->start_transcription("https://files.test/a");
    ASSERT_TRUE(result_url) << result_url.error().to_string();
    EXPECT_EQ(*result_url, gladia.result_url());
    const auto requests = gladia.requests_to(FakeGladia::kPreRecordedPath);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].body, c.body);
    EXPECT_EQ(net::find_header(requests[0].headers, "x-gladia-key"), kKey);
    EXPECT_EQ(net::find_header(requests[0].headers, "Content-Type"), "application/json");
  }
}

TEST(GladiaLanguageConfig, LanguageOrCodeSwitchingList) {
  struct Case {
    const char* name;
    TranscriptionConfig config;
    gladia::LanguageConfig expect;
  };
  using List = std::vector<std::string>;
  // A language that is not blank beats the list and switches code switching off. A blank one
  // counts as unset, and the list is then used even with code switching off. A list of blanks
  // gives no list at all, not an empty one. Trimming also takes the no-break space U+00A0, but
  // only ASCII letters are lower-cased, so the accented capital stays while S becomes s.
  const Case cases[] = {
      {"language_wins", {.language = "\u00A0PT-br ", .code_switching_languages = List{"en"}, .code_switching = true},
       {List{"pt-br"}, false}},
      {"blank_language_falls_through", {.language = "  ", .code_switching_languages = List{"EN"}}, {List{"en"}, false}},
      {"only_blanks_leave_languages_out", {.code_switching_languages = List{" ", ""}, .code_switching = true},
       {std::nullopt, true}},
      {"nothing_configured", {}, {std::nullopt, false}},
      {"non_ascii_letters_keep_their_case", {.language = "\u00C9S"}, {List{"\u00C9s"}, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto e = GladiaEngine::create("k", c.config, {.base_url = "http://127.0.0.1:9/v2"});
    ASSERT_TRUE(e);
    EXPECT_EQ((*e)->build_language_config(), c.expect);
  }
}

TEST_F(GladiaEngineTest, UploadSendsTheConvertedWav) {
  // 44.1 kHz stereo 24-bit: 4410 frames become 1600 samples at 16 kHz.
  std::vector<std::uint8_t> data;
  for (int frame = 0; frame < 4410; ++frame) {
    for (int channel = 0; channel < 2; ++channel) {
      // The values run from -4,000,000 to 585,679, inside the signed 24-bit range, so the three
      // low bytes written below hold each one without loss. The channel offset makes left and
      // right differ, so a downmix that took just one channel would show.
      const std::int32_t v = (frame * 1031 + channel * 40000) % 8'000'000 - 4'000'000;
      for (int b = 0; b < 3; ++b) data.push_back(static_cast<std::uint8_t>(v >> (8 * b)));
    }
  }
  const auto source = dir_.path() / "meeting.wav";
  audio::testing::write_wav_file(source, {.channels = 2, .sample_rate_hz = 44100, .bits_per_sample = 24}, data);

  auto audio_url = engine()->upload_audio(source);
  ASSERT_TRUE(audio_url) << audio_url.error().to_string();
  EXPECT_EQ(*audio_url, gladia_.base_url() + "/files/audio-1");

  auto audio = GladiaEngine::read_wav(source);
  ASSERT_TRUE(audio);
  // Built with the same static functions, whose numbers GladiaAudioTest pins down. What is checked
  // here is that the upload applies them in this order and sends the result byte for byte.
  auto expected = GladiaEngine::create_wav_bytes(
      GladiaEngine::resample_to_16khz(GladiaEngine::downmix_to_mono(audio->samples, 2), 44100));
  ASSERT_TRUE(expected);
  ASSERT_EQ(expected->size(), 44u + 2 * 1600);

  const auto upload = only_request_to(FakeGladia::kUploadPath);
  EXPECT_EQ(upload.method, "POST");
  EXPECT_EQ(net::find_header(upload.headers, "x-gladia-key"), kKey);
  const auto* part = upload.form_part("audio");
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(part->content, std::string(expected->begin(), expected->end()));
  EXPECT_EQ(part->file_name, "meeting.wav");
  EXPECT_EQ(part->content_type, "audio/wav");
}

TEST_F(GladiaEngineTest, AFileNameThatIsNotUtf8IsSentAsAudioWav) {
  // The bytes FF and FE never occur in valid UTF-8, so this name cannot be sent as text and the
  // fixed name takes its place. The file itself must still open under its real name.
  const auto odd = dir_.path() / "r\xFF\xFE.wav";
  std::filesystem::copy_file(wav_, odd);
  ASSERT_TRUE(engine()->upload_audio(odd));
  const auto upload = only_request_to(FakeGladia::kUploadPath);
  const auto* part = upload.form_part("audio");
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(part->file_name, "audio.wav");
}

TEST_F(GladiaEngineTest, FailuresNameTheStepAndOnlyTheBodyLength) {
  struct Case {
    const char* name;
    // The replies for the three steps in order. An empty logged text means that no log line is
    // required.
    std::vector<TestHttpReply> upload, job, poll;
    std::string expect;
    std::string logged;
  };
  const TestHttpReply ok_upload = FakeGladia::json_reply(R"({"audio_url":"https://files.test/a"})");
  // The result URL has to be the fake's own, because polling refuses a URL on another host.
  const TestHttpReply ok_job = FakeGladia::json_reply(R"({"id":"job-1","result_url":")" + gladia_.result_url() + "\"}");
  // A failing HTTP status gives only the error text, while a reply that cannot be used also logs a
  // line. Both carry the body's length in place of its content: "internal failure: try later"
  // shows up as 27 response bytes.
  const Case cases[] = {
      {"upload_500", {{.status = 500, .body = "internal failure: try later"}}, {ok_job}, {},
       "Network error: Upload failed (500 Internal Server Error; 27 response bytes)", ""},
      {"upload_without_audio_url", {FakeGladia::json_reply(R"({"url":"x"})")}, {ok_job}, {},
       "Network error: Invalid upload response: missing field `audio_url` at line 1 column 11",
       "Failed to parse Gladia upload response: missing field `audio_url` at line 1 column 11 (11 response bytes)"},
      {"job_422", {ok_upload}, {{.status = 422, .body = R"({"message":"bad"})"}}, {},
       "Network error: Transcription request failed (422 Unprocessable Entity; 17 response bytes)", ""},
      {"job_without_id", {ok_upload}, {FakeGladia::json_reply(R"({"result_url":"x"})")}, {},
       "Network error: Invalid transcription response: missing field `id` at line 1 column 18",
       "Failed to parse Gladia transcription response: missing field `id` at line 1 column 18 (18 response bytes)"},
      {"poll_404", {ok_upload}, {ok_job}, {{.status = 404, .body = "gone"}},
       "Network error: Poll failed (404 Not Found; 4 response bytes)", ""},
      {"poll_not_json", {ok_upload}, {ok_job}, {FakeGladia::json_reply("<html>")},
       "Network error: Invalid poll response: expected value at line 1 column 1",
       "Failed to parse Gladia poll response: expected value at line 1 column 1 (6 response bytes)"},
      {"done_without_result", {ok_upload}, {ok_job}, {FakeGladia::status_reply("done")},
       "Network error: Done but no result", "Gladia returned 'done' but no result field (17 response bytes)"},
      {"error_status", {ok_upload}, {ok_job},
       {FakeGladia::json_reply(R"({"status":"error","error_code":500,"message":"s3cr3t"})")},
       "Network error: Transcription failed on Gladia",
       "Gladia transcription returned an error status (54 response bytes)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    gladia_.script_upload(c.upload);
    gladia_.script_pre_recorded(c.job);
    // The cases without poll replies fail at the upload or the job request, before any poll.
    if (!c.poll.empty()) gladia_.script_poll(c.poll);
    // Made anew for each case, so a line logged by an earlier case cannot satisfy this one.
    log::testing::LogCapture logs("orlix_stt::gladia");
    auto out = engine()->transcribe(wav_);
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error().to_string(), c.expect);
    if (!c.logged.empty()) {
      EXPECT_TRUE(logs.has(c.logged)) << ::testing::PrintToString(logs.messages());
    }
    // "s3cr3t" comes from the error_status body and "try later" from the upload_500 body. Finding
    // either in a log line would mean that a response body had leaked into it.
    for (const auto& line : logs.messages()) {
      EXPECT_EQ(line.find("s3cr3t"), std::string::npos) << line;
      EXPECT_EQ(line.find("try later"), std::string::npos) << line;
    }
  }
}

TEST_F(GladiaEngineTest, PollsUntilDoneAndConvertsTheResult) {
  // The status is compared with its case: "Done" does not end the polling, and the client goes on
  // until the lower-case "done" of the last reply.
  gladia_.script_poll({FakeGladia::status_reply("queued"), FakeGladia::status_reply("Done"),
                       FakeGladia::status_reply("processing"), FakeGladia::done_reply(FakeGladia::kDefaultResult)});
  log::testing::LogCapture logs("orlix_stt::gladia");
  const auto started = steady_.now();
  auto out = engine()->transcribe(wav_);
  ASSERT_TRUE(out) << out.error().to_string();
  EXPECT_EQ(out->text, "Hello from the cloud.");
  EXPECT_TRUE(out->from_cloud);
  ASSERT_EQ(out->segments.size(), 1u);
  EXPECT_EQ(out->segments[0].speaker, "Speaker 0");
  EXPECT_EQ(gladia_.requests_to(FakeGladia::kPollPath).size(), 4u);
  // Three waits of 300 ms between the four polls.
  EXPECT_EQ(steady_.now() - started, std::chrono::milliseconds(900));
  EXPECT_TRUE(logs.has("Transcription completed in 900ms"));
  // Covers the upload, the job request and the polls alike.
  for (const auto& request : gladia_.requests()) {
    EXPECT_EQ(net::find_header(request.headers, "x-gladia-key"), kKey) << request.path;
  }
}

TEST_F(GladiaEngineTest, PollingGivesUpOnlyAfterMoreThan120Seconds) {
  // The first poll takes 119.7 s, so the second starts at exactly 120 s (still allowed); 300 ms later the limit
  // has passed.
  int polls = 0;
  // Moving the clock inside the handler stands for a slow reply, so time spent in a request counts
  // toward the limit just as the waits do.
  gladia_.server().route("GET", std::string(FakeGladia::kPollPath), [&](const RecordedHttpRequest&) {
    if (++polls == 1) steady_.advance(std::chrono::milliseconds(119'700));
    return FakeGladia::status_reply("processing");
  });
  auto out = engine()->transcribe(wav_);
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error().to_string(), "Operation timed out: Transcription timed out");
  // At 119.7 + 0.3 = 120.0 s the second poll still goes out; at 120.3 s no third one does. A limit
  // that included 120 s itself would give 1 here.
  EXPECT_EQ(polls, 2);
}

TEST_F(GladiaEngineTest, TheKeyStaysOnTheServiceOrigin) {
  // Same port and path as the fake, with only the host changed from the service's own, so the host
  // alone must be enough for the refusal.
  gladia_.script_pre_recorded({FakeGladia::json_reply(
      R"({"id":"job-1","result_url":"http://127.0.0.2:)" + std::to_string(gladia_.server().port()) +
      std::string(FakeGladia::kPollPath) + "\"}")});
  auto out = engine()->transcribe(wav_);
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error().to_string(), "Network error: Poll URL is not on the Gladia API host");
  // The refusal comes before any request, so the key has not left in a header.
  EXPECT_TRUE(gladia_.requests_to(FakeGladia::kPollPath).empty());

  // Plain http is for this machine only.
  auto remote = engine({}, std::string(kKey), "http://gladia.example/v2");
  auto upload = remote->upload_audio(wav_);
  ASSERT_FALSE(upload);
  EXPECT_EQ(upload.error().to_string(),
            "Network error: Failed to upload: refusing to send the Gladia key over plain http to a host outside "
            "this machine");
  // The probe would send the key as well, so the same rule makes it report false.
  EXPECT_FALSE(remote->is_available());

  // A control character is not allowed in an HTTP header value, so the upload is refused before it
  // reaches the fake.
  auto broken_key = engine({}, "key\x01");
  auto refused = broken_key->upload_audio(wav_);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().to_string(), "Network error: Failed to upload: the Gladia key is not a valid header value");
  EXPECT_EQ(gladia_.requests_to(FakeGladia::kUploadPath).size(), 1u);  // only the first transcription's
}

TEST_F(GladiaEngineTest, ProbeCountsEveryReplyButA401) {
  struct Case {
    int status;
    bool available;
  };
  // Any reply shows that the service can be reached, even a 503. Only 401 is taken to mean that
  // the key was turned down.
  for (const Case c : {Case{200, true}, Case{403, true}, Case{503, true}, Case{401, false}}) {
    SCOPED_TRACE(c.status);
    gladia_.script_probe({{.status = c.status}});
    EXPECT_EQ(engine()->is_available(), c.available);
  }
  const auto probes = gladia_.requests_to(FakeGladia::kProbePath);
  ASSERT_EQ(probes.size(), 4u);
  EXPECT_EQ(probes[0].method, "HEAD");
  EXPECT_EQ(net::find_header(probes[0].headers, "x-gladia-key"), kKey);

  EXPECT_FALSE(engine({}, "")->is_available());
  // Still 4: an empty key answers false without sending a probe.
  EXPECT_EQ(gladia_.requests_to(FakeGladia::kProbePath).size(), 4u);

  // Here the connection itself fails, so there is no status to judge. The probe returns false and
  // logs a single warning.
  net::testing::RefusingPort closed;
  log::testing::LogCapture logs("orlix_stt::gladia");
  EXPECT_FALSE(engine({}, std::string(kKey), "http://127.0.0.1:" + std::to_string(closed.port()) + "/v2")->is_available());
  ASSERT_EQ(logs.lines().size(), 1u);
  EXPECT_EQ(logs.lines()[0].level, log::Level::Warn);
  // rfind with position 0 tests for a prefix; the network error's own wording after it is left
  // open.
  EXPECT_EQ(logs.lines()[0].message.rfind("Gladia API not available: ", 0), 0u) << logs.lines()[0].message;
}

TEST(GladiaRetryAfter, WholeSecondsUpTo30) {
  struct Case {
    const char* value;
    std::optional<int> seconds;
  };
  // Accepts digits with an optional plus and blanks around them. 120 is cut to 30, but a number
  // too large to hold gives nothing instead of the cap. Zero, signs, fractions and the HTTP date
  // form give nothing either, so a caller needs a delay of its own for those.
  const Case cases[] = {
      {"7", 7},         {"+7", 7},        {"120", 30},      {"0", std::nullopt},
      {" 5\t", 5},      {"-1", std::nullopt}, {"1.5", std::nullopt}, {"abc", std::nullopt},
      {"+", std::nullopt}, {"", std::nullopt}, {"99999999999999999999", std::nullopt},
      {"Wed, 21 Oct 2015 07:28:00 GMT", std::nullopt}, {"5\x01", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // The lower-case name shows that the header is found whatever its case.
    const auto parsed = GladiaEngine::parse_retry_after({{"Content-Type", "x"}, {"retry-after", c.value}});
    EXPECT_EQ(parsed, c.seconds ? std::optional(std::chrono::seconds(*c.seconds)) : std::nullopt);
  }
  EXPECT_EQ(GladiaEngine::parse_retry_after({}), std::nullopt);
  // With the header given twice, the first value counts.
  EXPECT_EQ(GladiaEngine::parse_retry_after({{"Retry-After", "3"}, {"Retry-After", "9"}}), std::chrono::seconds(3));
}

TEST(GladiaLanguages, FortyThreeCodesEnglishFirst) {
  auto e = GladiaEngine::create("k", {}, {.base_url = "http://127.0.0.1:9/v2"});
  ASSERT_TRUE(e);
  const auto languages = (*e)->supported_languages();
  // The size is asserted first because the index below depends on it. The three positions fix the
  // order of the list as well as its length.
  ASSERT_EQ(languages.size(), 43u);
  EXPECT_EQ(languages.front(), "en");
  EXPECT_EQ(languages[9], "zh");
  EXPECT_EQ(languages.back(), "zu");
}

}  // namespace
}  // namespace orlix::stt
