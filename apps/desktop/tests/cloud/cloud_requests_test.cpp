// The backend's AI and transcription calls against the fake backend: the retry tables with their waits, one
// idempotency key per call, a fresh operation token per attempt, and the bodies sent.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>

#include "app/testing/fake_account_session.h"
#include "app/testing/log_capture.h"
#include "cloud/cloud_ask_result.h"
#include "cloud/cloud_client.h"
#include "cloud/cloud_extract_result.h"
#include "cloud/cloud_format_result.h"
#include "cloud/cloud_transcription.h"
#include "orlix/net/curl_http_client.h"
#include "orlix/net/testing/refusing_port.h"
#include "support/failing_http_client.h"
#include "support/fake_backend.h"
#include "support/recording_steady_clock.h"
#include "test_support.h"

namespace orlix::cloud {
namespace {

using app::testing::LogCapture;
using net::testing::RecordedHttpRequest;
using net::testing::TestHttpReply;
using orlix::testing::FakeBackend;
using orlix::testing::RecordingSteadyClock;

// The smallest useful success bodies for the three JSON calls. Tests check a field or two from
// them to show that the reply was read, and leave the reading rules to the tests of each result
// type.
constexpr std::string_view kAskReply =
    R"({"answer":"Three tasks are late.","profile":"default","fallback_used":false,"prompt_version":"ask-v4"})";
constexpr std::string_view kExtractReply =
    R"({"title":"Call","summary":"s","content_type":"meeting","prompt_version":"extract-v7"})";
constexpr std::string_view kFormatReply = R"({"formatted":"Hi.","detected_mode":"email","confidence":0.9})";

// A missing header gives the same empty string as an empty one, so the callers compare against a
// non-empty value or check the length.
std::string header(const RecordedHttpRequest& r, std::string_view name) {
  return std::string(net::find_header(r.headers, name).value_or(""));
}

// One key for every request of the call, a UUID v4 in lowercase.
void expect_one_idempotency_key(const std::vector<RecordedHttpRequest>& requests) {
  // A fatal failure leaves this helper but not the test that called it. It is here to guard
  // requests[0].
  ASSERT_FALSE(requests.empty());
  const auto key = header(requests[0], "X-Idempotency-Key");
  EXPECT_EQ(key.size(), 36u);
  // Index 14 is the first character of the third group, after 8 digits, a dash, 4 digits and a
  // dash. That character holds the UUID version.
  EXPECT_EQ(key[14], '4');
  for (const auto& r : requests) EXPECT_EQ(header(r, "X-Idempotency-Key"), key);
}

// The set folds repeats together: size 1 means the requests shared a token, and a size equal to
// the number of requests means that each had its own.
std::set<std::string> authorizations(const std::vector<RecordedHttpRequest>& requests) {
  std::set<std::string> out;
  for (const auto& r : requests) out.insert(header(r, "Authorization"));
  return out;
}

// The requests go through a real curl client to a local fake backend, while waiting goes through a
// recording clock. A test can thus check both the bytes sent and the exact waits.
class CloudRequestTest : public ::testing::Test {
 protected:
  // Each call builds a new client around the same backend and clock. A test that calls twice
  // therefore keeps one request log and one list of waits, but no client state is carried over.
  CloudClient client() { return CloudClient(backend_.base_url(), std::chrono::seconds(15), http_, &clock_); }
  // The validator that lets everything through: nullopt means carry on, while an error ends the
  // call and becomes its result.
  static std::optional<CloudError> pass() { return std::nullopt; }

  FakeBackend backend_;
  // Waits add up over the whole test, so a test with two calls has to allow for those of the
  // first.
  RecordingSteadyClock clock_;
  std::shared_ptr<net::HttpClient> http_ = std::make_shared<net::CurlHttpClient>();
  app::testing::FakeAccountSession session_;
};

// --- Ask ---

class AskTest : public CloudRequestTest {
 protected:
  // The session must hold the same account id that ask() passes. Once the two differ, the call
  // ends with account_changed().
  void SetUp() override { session_.switch_to("auth:i:u"); }
  Expected<CloudAskResult, CloudError> ask(const CloudAskRequest& request = {"q?", "ctx", "prof"}) {
    return client().send_ask_request(request, session_, "auth:i:u", 1, "user-access");
  }
};

TEST_F(AskTest, FallsBackToTheVersionedPathAfterA404WithTheSameKeyAndToken) {
  // Just the versioned path is scripted. The plain one gives the fake's default 404, which is what
  // triggers the fallback.
  backend_.script("POST", "/api/v1/cloud/ask", {{.status = 200, .body = std::string(kAskReply)}});
  auto answer = ask();
  ASSERT_TRUE(answer) << answer.error().to_string();
  EXPECT_EQ(answer->answer, "Three tasks are late.");
  const auto requests = backend_.requests();
  ASSERT_EQ(requests.size(), 3u);  // token, ask, v1 ask
  EXPECT_EQ(requests[1].path, "/api/cloud/ask");
  EXPECT_EQ(requests[2].path, "/api/v1/cloud/ask");
  expect_one_idempotency_key({requests[1], requests[2]});
  // Both paths belong to one attempt, so the token minted for the first serves the second, and no
  // wait comes between them.
  EXPECT_EQ(authorizations({requests[1], requests[2]}), std::set<std::string>{"Bearer op-token-1"});
  // The optional keys are left out, not null.
  EXPECT_EQ(requests[1].body, R"({"question":"q?","notes_context":"ctx","profile":"prof"})");
  EXPECT_TRUE(clock_.sleeps_ms().empty());
}

TEST_F(AskTest, SendsTheOptionalKeysWhenGiven) {
  backend_.script("POST", "/api/cloud/ask", {{.status = 200, .body = std::string(kAskReply)}});
  ASSERT_TRUE(ask({"q", "c", "p", "recent_briefing", 7}));
  EXPECT_EQ(backend_.requests("/api/cloud/ask")[0].body,
            R"({"question":"q","notes_context":"c","profile":"p","response_format":"recent_briefing","briefing_days":7})");
}

// A 404 from both paths means that the backend lacks the feature, so it isn't handled like a busy
// reply: one token, one request per path and no wait.
TEST_F(AskTest, NotFoundOnBothPathsIsFinalAfterOneAttempt) {
  auto answer = ask();
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().to_string(), "Server error: Cloud ask endpoint not available on this backend");
  EXPECT_EQ(backend_.requests("/api/cloud/token").size(), 1u);
  EXPECT_EQ(backend_.requests("/api/cloud/ask").size(), 1u);
  EXPECT_EQ(backend_.requests("/api/v1/cloud/ask").size(), 1u);
  EXPECT_TRUE(clock_.sleeps_ms().empty());
}

TEST_F(AskTest, SixBusyRepliesWaitFiveTimesWithAFreshTokenEachAttempt) {
  backend_.script("POST", "/api/cloud/ask", std::vector<TestHttpReply>(6, {.status = 503, .body = "busy"}));
  auto answer = ask();
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().to_string(), "Service unavailable: busy");
  // The wait after attempt n is n times 500 ms. Six attempts have five gaps, and the last failure
  // is returned without a wait after it.
  EXPECT_EQ(clock_.sleeps_ms(), (std::vector<std::int64_t>{500, 1000, 1500, 2000, 2500}));
  const auto asks = backend_.requests("/api/cloud/ask");
  ASSERT_EQ(asks.size(), 6u);
  expect_one_idempotency_key(asks);
  // Six distinct tokens under one idempotency key: the key ties the attempts together, while the
  // token belongs to a single attempt.
  EXPECT_EQ(authorizations(asks).size(), 6u);
  // A 503 shows that the route exists, so the versioned path is left alone.
  EXPECT_TRUE(backend_.requests("/api/v1/cloud/ask").empty());
}

TEST_F(AskTest, AnAccountChangeDuringAWaitSendsNothingMore) {
  backend_.script("POST", "/api/cloud/ask", {{.status = 409, .body = "processing"}});
  // The hook runs inside the recorded sleep, which places the account change exactly between two
  // attempts. Ask retries a 409, so the call does reach that wait. The token count staying at 1
  // shows that the account is checked again before another token is minted.
  clock_.on_sleep = [this] { session_.switch_to("auth:i:other"); };
  auto answer = ask();
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), CloudError::account_changed());
  EXPECT_EQ(backend_.requests("/api/cloud/token").size(), 1u);
  EXPECT_EQ(backend_.requests("/api/cloud/ask").size(), 1u);
}

TEST_F(AskTest, SixUnreadableRepliesEndWithTheReadersText) {
  // A 200 whose body can't be read is retried like a busy reply, with the same six attempts and
  // five waits.
  backend_.script("POST", "/api/cloud/ask", std::vector<TestHttpReply>(6, {.status = 200, .body = "not json"}));
  auto answer = ask();
  ASSERT_FALSE(answer);
  // The prefix alone is compared, since the rest is the JSON reader's own wording.
  EXPECT_TRUE(answer.error().to_string().starts_with("Server error: Invalid cloud Ask response: "))
      << answer.error().to_string();
  EXPECT_EQ(clock_.sleeps_ms().size(), 5u);
  EXPECT_EQ(backend_.requests("/api/cloud/ask").size(), 6u);
}

TEST_F(AskTest, AnUnexpectedStatusOrA401EndsAtOnce) {
  // The two calls below take these replies in order. If the 400 were retried, the first call would
  // use up the 401 as well and report the wrong error.
  backend_.script("POST", "/api/cloud/ask", {{.status = 400, .body = "bad"}, {.status = 401, .body = "x"}});
  EXPECT_EQ(ask().error().to_string(), "Server error: HTTP 400: bad");
  EXPECT_EQ(ask().error(), CloudError::session_expired());
  EXPECT_TRUE(clock_.sleeps_ms().empty());
}

// --- Extraction ---

class ExtractTest : public CloudRequestTest {
 protected:
  // The base URL is a parameter so that a test can add a trailing slash or point a row at its own
  // backend.
  Expected<CloudExtractResult, CloudError> extract(std::string base, const CloudExtractRequest& request = {"note"}) {
    return CloudClient(std::move(base), std::chrono::seconds(15), http_, &clock_)
        .extract_with_mode_at_date_validated("user-access", request, pass);
  }
};

TEST_F(ExtractTest, ATrailingSlashGivesNoDoubledSlashAndDefaultsAreGeneralAndNull) {
  backend_.script("POST", "/api/cloud/extract", {{.status = 200, .body = std::string(kExtractReply)}});
  // Minting does not trim the base URL: its path comes out doubled.
  backend_.server().reply("POST", "//api/cloud/token",
                          {.body = R"({"token":"op-token-1","expires_at":"2030-01-01T00:00:00Z"})"});
  auto result = extract(backend_.base_url() + "/");
  ASSERT_TRUE(result) << result.error().to_string();
  EXPECT_EQ(result->title, "Call");
  const auto requests = backend_.requests("/api/cloud/extract");
  ASSERT_EQ(requests.size(), 1u);
  // Unlike ask, extraction writes the optional fields it was not given as null, and a missing mode
  // becomes "general".
  EXPECT_EQ(requests[0].body,
            R"({"text":"note","mode":"general","reference_date":null,"content_type_hint":null,"meeting_template":null})");
  // This token comes from the reply registered above for the doubled path, so its arrival shows
  // that minting used that path.
  EXPECT_EQ(header(requests[0], "Authorization"), "Bearer op-token-1");
  EXPECT_EQ(header(requests[0], "X-Idempotency-Key").size(), 36u);
}

// Moving on to the versioned path after a 404 is not a retry, and it still happens here. What
// extraction lacks is a second attempt on the same path, even for a 409 or a 522.
TEST_F(ExtractTest, RepliesAreNeverRetried) {
  const struct {
    const char* name;
    std::vector<TestHttpReply> first, versioned;
    // Which prefix appears depends on the status: 501 is a server error, while 500 and 522 count
    // as the service being unavailable. A long body is cut, so 500 characters become the first 200
    // and an ellipsis.
    std::string error;
  } cases[] = {
      {"409", {{.status = 409, .body = "dup"}}, {}, "Service unavailable: Extraction request is already processing."},
      {"501", {{.status = 501, .body = "nope"}}, {}, "Server error: HTTP 501: nope"},
      {"501 with a long body", {{.status = 501, .body = std::string(500, 'n')}}, {},
       "Server error: HTTP 501: " + std::string(200, 'n') + "\u2026"},
      {"522", {{.status = 522, .body = "origin down"}}, {}, "Service unavailable: origin down"},
      {"404 on both", {}, {}, "Server error: Cloud extraction endpoint is unavailable; deploy the current backend."},
      {"404 then 500 on v1", {}, {{.status = 500, .body = "boom"}}, "Service unavailable: boom"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new backend per row starts with an empty request log, which the counts and the index below
    // rely on.
    FakeBackend backend;
    // An empty script leaves the route on its default 404, which is how the last two rows reach
    // the versioned path.
    backend.script("POST", "/api/cloud/extract", c.first);
    backend.script("POST", "/api/v1/cloud/extract", c.versioned);
    auto result = extract(backend.base_url(), {"t", "tasks", "2026-03-01", "meeting", "standup"});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().to_string(), c.error);
    const auto requests = backend.requests();
    EXPECT_EQ(backend.requests("/api/cloud/extract").size(), 1u);
    // Index 0 is the token request, so index 1 is the first extraction post, also in the rows that
    // go on to a third request.
    EXPECT_EQ(requests.at(1).body,
              R"({"text":"t","mode":"tasks","reference_date":"2026-03-01","content_type_hint":"meeting","meeting_template":"standup"})");
  }
  // extract() uses the fixture's clock in each row, so one check after the loop covers them all.
  EXPECT_TRUE(clock_.sleeps_ms().empty());
}

TEST_F(ExtractTest, AFailingValidatorSendsNothing) {
  auto result = CloudClient(backend_.base_url(), std::chrono::seconds(15), http_, &clock_)
                    .extract_with_mode_at_date_validated("a", {"t"}, [] { return CloudError::privacy_changed(); });
  EXPECT_EQ(result.error(), CloudError::privacy_changed());
  // Not even a token request was recorded, so the validator is asked before anything goes out.
  EXPECT_TRUE(backend_.requests().empty());
}

// --- Formatting ---

class FormatTest : public CloudRequestTest {
 protected:
  Expected<CloudFormatResult, CloudError> format(const CloudValidator& validator = pass) {
    return client().format_with_validator({.text = "hello"}, "user-access", validator);
  }
};

TEST_F(FormatTest, FiveTransportFailuresWaitFourTimes) {
  auto failing = std::make_shared<orlix::testing::FailingHttpClient>(http_);
  // The failures are tied to the format path. Token requests still reach the backend, which lets
  // the test count attempts by tokens.
  failing->fail_next("/api/cloud/format", 5);
  auto result = CloudClient(backend_.base_url(), std::chrono::seconds(15), failing, &clock_)
                    .format_with_validator({.text = "x"}, "a", pass);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().to_string(), "Network error: connection reset by test");
  // Formatting has its own schedule: n times 450 ms after attempt n, and five attempts at most for
  // ordinary failures.
  EXPECT_EQ(clock_.sleeps_ms(), (std::vector<std::int64_t>{450, 900, 1350, 1800}));
  EXPECT_EQ(backend_.requests("/api/cloud/token").size(), 5u);  // a fresh token each attempt
}

// A 503 saying that the same request is still being processed has a longer schedule, of seven
// attempts with waits of n times 700 ms. The phrase is matched without regard to case, yet the
// error quotes the body as it was sent.
TEST_F(FormatTest, SevenDuplicateAnswersInMixedCaseWaitSixTimes) {
  backend_.script("POST", "/api/cloud/format",
                  std::vector<TestHttpReply>(7, {.status = 503, .body = "Duplicate Request Is STILL processing"}));
  auto result = format();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().to_string(),
            "Service unavailable: Duplicate format request still processing after 6 retries: Duplicate Request Is "
            "STILL processing");
  EXPECT_EQ(clock_.sleeps_ms(), (std::vector<std::int64_t>{700, 1400, 2100, 2800, 3500, 4200}));
  const auto posts = backend_.requests("/api/cloud/format");
  ASSERT_EQ(posts.size(), 7u);
  expect_one_idempotency_key(posts);
  EXPECT_EQ(authorizations(posts).size(), 7u);
  // The context object is sent even when nothing in it is known, with each key present and null.
  EXPECT_EQ(posts[0].body,
            R"({"text":"hello","context":{"app":null,"bundleId":null,"windowTitle":null,"webUrl":null,"targetHint":null,"clipboard":null,"selection":null},"mode":null,"cleanup":{"rules":null,"tone":null,"custom":null}})");
}

TEST_F(FormatTest, A409EndsAtOnceAndA404IsRetriedLikeAnyOtherStatus) {
  backend_.script("POST", "/api/cloud/format", {{.status = 409, .body = "same key"}});
  // Formatting takes a 409 as final, whereas ask waits and tries again.
  EXPECT_EQ(format().error().to_string(), "Server error: Duplicate request conflict: same key");
  EXPECT_TRUE(clock_.sleeps_ms().empty());

  auto result = format();  // the route's default is 404
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().to_string(), "Server error: HTTP 404: not found");
  EXPECT_EQ(clock_.sleeps_ms(), (std::vector<std::int64_t>{450, 900, 1350, 1800}));
  // One post from the 409 call plus five from the second. The waits above belong wholly to the
  // second call, as the first recorded none.
  EXPECT_EQ(backend_.requests("/api/cloud/format").size(), 6u);
}

TEST_F(FormatTest, SendsRulesAndContextAndReturnsTheResult) {
  // The 502 makes the call go through a retry before it succeeds. The body checked below is that
  // of the first attempt.
  backend_.script("POST", "/api/cloud/format", {{.status = 502, .body = "x"}, {.status = 200, .body = std::string(kFormatReply)}});
  auto result = client().format_with_validator(
      {.text = "t", .context = {.app = "Mail", .bundle_id = "org.mail"}, .mode = "email", .rules = std::vector<std::string>{"a", "b"},
       .tone = "warm"},
      "a", pass);
  ASSERT_TRUE(result) << result.error().to_string();
  EXPECT_EQ(result->formatted, "Hi.");
  EXPECT_EQ(backend_.requests("/api/cloud/format")[0].body,
            R"({"text":"t","context":{"app":"Mail","bundleId":"org.mail","windowTitle":null,"webUrl":null,"targetHint":null,"clipboard":null,"selection":null},"mode":"email","cleanup":{"rules":["a","b"],"tone":"warm","custom":null}})");
}

TEST_F(FormatTest, AValidatorThatStartsFailingEndsTheCallBeforeTheNextToken) {
  backend_.script("POST", "/api/cloud/format", {{.status = 500, .body = "x"}});
  int calls = 0;
  auto result = format([&]() -> std::optional<CloudError> {
    // Checks 1 to 4 pass and the fifth is refused. The limit depends on how often one attempt
    // consults the validator: with a check added or removed, the refusal lands at another point
    // and the number may need to change.
    return ++calls > 4 ? std::optional(CloudError::privacy_changed()) : std::nullopt;
  });
  EXPECT_EQ(result.error(), CloudError::privacy_changed());
  EXPECT_EQ(backend_.requests("/api/cloud/token").size(), 1u);
}

// --- Transcription ---

class TranscribeTest : public CloudRequestTest {
 protected:
  // The content is plain 'a' characters, not real audio, so a test can compare the uploaded bytes
  // exactly.
  std::filesystem::path audio(std::string name, std::size_t bytes = 1000) {
    const auto path = dir_.path() / name;
    // The stream is a temporary, destroyed at the end of this statement. The file is thus flushed
    // and closed before its path is handed out.
    std::ofstream(path, std::ios::binary) << std::string(bytes, 'a');
    return path;
  }
  Expected<CloudTranscription, CloudError> transcribe(CloudTranscribeRequest request) {
    return client().transcribe_with_validator(request, "user-access", pass);
  }
  // Keeps the audio files in place for the whole test, including those made while a table of cases
  // is being built.
  orlix::testing::TempDir dir_;
};

TEST_F(TranscribeTest, TwoTransportFailuresThenSuccess) {
  auto failing = std::make_shared<orlix::testing::FailingHttpClient>(http_);
  failing->fail_next("/api/cloud/transcribe", 2);
  auto result = CloudClient(backend_.base_url(), std::chrono::seconds(15), failing, &clock_)
                    .transcribe_with_validator({audio("a.wav")}, "a", pass);
  ASSERT_TRUE(result) << result.error().to_string();
  EXPECT_EQ(result->text, FakeBackend::kDefaultTranscript);
  EXPECT_EQ(result->language, "en");
  EXPECT_EQ(clock_.sleeps_ms(), (std::vector<std::int64_t>{500, 1000}));
  EXPECT_EQ(backend_.requests("/api/cloud/token").size(), 3u);
  // With no duration in the request, the estimate is sent as null and not as zero.
  EXPECT_EQ(backend_.requests("/api/cloud/token")[0].body, R"({"operation":"transcription","estimated_seconds":null})");
}

TEST_F(TranscribeTest, AValidatorThatStartsFailingBetweenRetriesSendsNothingMore) {
  backend_.script("POST", "/api/cloud/transcribe", {{.status = 500, .body = "x"}});
  int calls = 0;
  auto result = client().transcribe_with_validator({audio("a.wav")}, "a", [&]() -> std::optional<CloudError> {
    // Five checks pass here, one more than in the formatting test. That lets the first upload go
    // out and still refuses before a second token is minted, as the two counts below confirm.
    return ++calls > 5 ? std::optional(CloudError::account_changed()) : std::nullopt;
  });
  EXPECT_EQ(result.error(), CloudError::account_changed());
  EXPECT_EQ(backend_.requests("/api/cloud/transcribe").size(), 1u);
  EXPECT_EQ(backend_.requests("/api/cloud/token").size(), 1u);
}

TEST_F(TranscribeTest, RetryTable) {
  const TestHttpReply ok{.status = 200, .body = FakeBackend::transcript_stream("done")};
  const TestHttpReply duplicate{.status = 503, .body = "DUPLICATE REQUEST IS STILL PROCESSING"};
  // Nine, because duplicates are allowed eight retries after the first attempt.
  std::vector<TestHttpReply> nine_duplicates(9, duplicate);
  // Mixes both kinds of failure to show that they share one attempt counter. The first 502 is
  // attempt 4, so it waits 4 times 500 ms. The second is attempt 5, the last for an ordinary
  // failure, and ends the call.
  std::vector<TestHttpReply> three_then_502 = {duplicate, duplicate, duplicate, {.status = 502, .body = "gw"},
                                               {.status = 502, .body = "gw"}};
  const struct {
    const char* name;
    std::vector<TestHttpReply> replies;
    // Ordinary failures wait n times 500 ms. Duplicates wait n times 900 ms with a cap of 5000:
    // the fifth wait is 4500, and the sixth would be 5400 but becomes 5000. A 409, or an error
    // event inside a 200 reply, ends the call with no wait.
    std::vector<std::int64_t> waits;
    std::string outcome;  // "ok:<text>" or the error's display
  } cases[] = {
      {"503 twice then 200", {{.status = 503, .body = "busy"}, {.status = 503, .body = "busy"}, ok}, {500, 1000},
       "ok:done"},
      {"nine duplicates", nine_duplicates, {900, 1800, 2700, 3600, 4500, 5000, 5000, 5000},
       "Service unavailable: Duplicate request still processing after 8 retries: DUPLICATE REQUEST IS STILL "
       "PROCESSING"},
      {"three duplicates then 502 twice", three_then_502, {900, 1800, 2700, 2000},
       "Service unavailable: Transient upstream HTTP 502: gw"},
      {"404 five times", std::vector<TestHttpReply>(5, {.status = 404, .body = "nf"}), {500, 1000, 1500, 2000},
       "Server error: HTTP 404: nf"},
      {"409", {{.status = 409, .body = "dup"}}, {}, "Server error: Duplicate request conflict: dup"},
      {"error event", {{.status = 200, .body = "event: error\ndata: {\"error\":\"quota\"}\n"}}, {},
       "Server error: quota"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeBackend backend;
    // A clock per row, since the list of waits is compared whole.
    RecordingSteadyClock clock;
    backend.script("POST", "/api/cloud/transcribe", c.replies);
    auto result = CloudClient(backend.base_url(), std::chrono::seconds(15), http_, &clock)
                      .transcribe_with_validator({audio("a.wav"), 125'000, "fr", std::vector<std::string>{}},
                                                 "user-access", pass);
    EXPECT_EQ(result ? "ok:" + result->text : result.error().to_string(), c.outcome);
    EXPECT_EQ(clock.sleeps_ms(), c.waits);
    const auto posts = backend.requests("/api/cloud/transcribe");
    // Each wait must lead to exactly one more upload. Fatal, because posts[0] is read below.
    ASSERT_EQ(posts.size(), c.waits.size() + 1);
    expect_one_idempotency_key(posts);
    EXPECT_EQ(authorizations(posts).size(), posts.size());  // a fresh operation token every attempt
    const auto tokens = backend.requests("/api/cloud/token");
    // The duration of 125'000 ms is sent as 125 whole seconds.
    EXPECT_EQ(tokens.at(0).body, R"({"operation":"transcription","estimated_seconds":125})");
    const auto* file = posts[0].form_part("audio");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->content, std::string(1000, 'a'));
  }
}

TEST_F(TranscribeTest, A401EndsAtOnceAndLogsOnlyTheBodyLength) {
  // The capture has to exist before the call, or the messages under test would be missed.
  LogCapture logs;
  backend_.script("POST", "/api/cloud/transcribe", {{.status = 401, .body = "secret-token-echo"}});
  auto result = transcribe({audio("a.wav")});
  EXPECT_EQ(result.error(), CloudError::session_expired());
  // The 17 is the length of "secret-token-echo". The loop below then checks that the text itself
  // is in none of the captured messages.
  EXPECT_TRUE(logs.has("Cloud transcription unauthorized (401) response_bytes=17"));
  for (const auto& m : logs.messages()) EXPECT_EQ(m.find("secret-token-echo"), std::string::npos) << m;
  EXPECT_TRUE(clock_.sleeps_ms().empty());
}

TEST_F(TranscribeTest, TheMultipartForm) {
  const struct {
    const char* name;
    CloudTranscribeRequest request;
    const char* file_name;
    const char* content_type;
    // Not given and empty are different: nullopt leaves the form part out, while an empty language
    // sends an empty part and an empty vocabulary sends "[]". The words travel as a JSON array, so
    // the quote in a"b is escaped. The extension is matched in either case, but the file name is
    // sent unchanged, and a type with no mapping, such as flac, sends no content type.
    std::optional<std::string> language, vocabulary;
  } cases[] = {
      {"capital M4A", {audio("take.M4A"), std::nullopt, "fr", std::vector<std::string>{"Orlix", "a\"b"}}, "take.M4A",
       "audio/mp4", "fr", R"(["Orlix","a\"b"])"},
      {"FLAC untyped", {audio("take.flac")}, "take.flac", "", std::nullopt, std::nullopt},
      {"empty language and vocabulary", {audio("x.wav"), 1000, "", std::vector<std::string>{}}, "x.wav", "audio/wav",
       "", "[]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeBackend backend;
    auto result = CloudClient(backend.base_url(), std::chrono::seconds(15), http_, &clock_)
                      .transcribe_with_validator(c.request, "a", pass);
    ASSERT_TRUE(result) << result.error().to_string();
    EXPECT_EQ(result->text, FakeBackend::kDefaultTranscript);
    // Held by value, so that the part pointers taken from it below can be used in later
    // statements.
    const auto post = backend.requests("/api/cloud/transcribe").at(0);
    ASSERT_NE(post.form_part("audio"), nullptr);
    EXPECT_EQ(post.form_part("audio")->file_name, c.file_name);
    EXPECT_EQ(post.form_part("audio")->content_type, c.content_type);
    const auto* language = post.form_part("language");
    // A missing part becomes nullopt, which keeps it apart from a part whose content is empty.
    EXPECT_EQ(language ? std::optional(language->content) : std::nullopt, c.language);
    const auto* vocabulary = post.form_part("vocabulary");
    EXPECT_EQ(vocabulary ? std::optional(vocabulary->content) : std::nullopt, c.vocabulary);
  }
}

TEST(TranscriptionSizing, EstimateTimeoutAndContentTypes) {
  EXPECT_EQ(transcription_estimated_seconds(125'000), 125u);
  // Part of a second counts as a whole one, so 125'001 ms gives 126.
  EXPECT_EQ(transcription_estimated_seconds(125'001), 126u);
  EXPECT_EQ(transcription_estimated_seconds(std::nullopt), std::nullopt);
  EXPECT_EQ(transcription_request_timeout(125'000).count(), 98);
  EXPECT_EQ(transcription_request_timeout(std::nullopt).count(), 90);
  EXPECT_EQ(transcription_request_timeout(5ull * 3600 * 1000).count(), 900);
  // The largest input must reach the 900 second cap as well. Rounding up by adding 999 first would
  // wrap around to a tiny duration here.
  EXPECT_EQ(transcription_request_timeout(UINT64_MAX).count(), 900);
  EXPECT_EQ(upload_content_type("a.WEBM"), "audio/webm");
  EXPECT_EQ(upload_content_type("a.opus"), "audio/ogg");
  EXPECT_EQ(upload_content_type("noext"), "");
  // "Still in progress" is recognized as well as "still processing", with other text allowed in
  // front.
  EXPECT_TRUE(is_duplicate_in_progress_response("x Duplicate transcription request still in progress"));
  // An empty body is no sign of a duplicate, so such a reply follows the ordinary schedule.
  EXPECT_FALSE(is_duplicate_in_progress_response(""));
  EXPECT_FALSE(is_duplicate_format_in_progress_response(""));
}

// --- Event stream ---

TEST(ParseSseTranscription, Table) {
  // An event name stays in force until the next "event: " line, even across a blank one, which is
  // why the second final counts as a transcript. The space after the colon is required:
  // "event:error" and "data:{" are passed over. Partials, broken JSON and data before any event
  // are skipped. A later final replaces an earlier one, and an error event wins even after a
  // final. Missing values become "auto", 0.9 and no segments, and one segment without end_ms
  // empties the whole list while the text is kept.
  const struct {
    const char* name;
    std::string body;
    std::string outcome;  // "text|language|confidence|segments" or the error display
  } cases[] = {
      {"only a partial", "event: transcript\ndata: {\"is_final\":false,\"text\":\"a\"}\n",
       "Server error: No transcript found in SSE response"},
      {"two finals: the second wins",
       "event: transcript\ndata: {\"is_final\":true,\"text\":\"a\",\"language\":\"fr\",\"confidence\":0.5}\n\n"
       "data: {\"is_final\":true,\"text\":\"b\",\"language\":\"en\",\"confidence\":0.7,\"segments\":[[0,1,\"b\",null,1,null]]}\n",
       "b|en|0.7|1"},
      {"defaults", "event: transcript\ndata: {\"is_final\":true,\"text\":\"a\"}\n", "a|auto|0.9|0"},
      {"integer confidence", "event: transcript\ndata: {\"is_final\":true,\"text\":\"a\",\"confidence\":1}\n", "a|auto|1|0"},
      {"one unreadable segment drops them all",
       "event: transcript\ndata: {\"is_final\":true,\"text\":\"a\",\"segments\":[{\"start_ms\":0,\"end_ms\":1,\"text\":\"x\",\"confidence\":1},{\"start_ms\":2,\"text\":\"y\",\"confidence\":1}]}\n",
       "a|auto|0.9|0"},
      {"CRLF lines", "event: transcript\r\ndata: {\"is_final\":true,\"text\":\"a\"}\r\n", "a|auto|0.9|0"},
      {"an event line without the space keeps the previous name",
       "event: transcript\nevent:error\ndata: {\"is_final\":true,\"text\":\"kept\"}\n", "kept|auto|0.9|0"},
      {"an error after a final", "event: transcript\ndata: {\"is_final\":true,\"text\":\"a\"}\nevent: error\ndata: {\"error\":\"late failure\"}\n",
       "Server error: late failure"},
      {"an error value that is not a string is ignored",
       "event: error\ndata: {\"error\":5}\nevent: transcript\ndata: {\"is_final\":true,\"text\":\"a\"}\n", "a|auto|0.9|0"},
      {"data before any event, bad JSON, data without a space",
       "data: {\"is_final\":true,\"text\":\"no\"}\nevent: transcript\ndata: {bad\ndata:{\"is_final\":true,\"text\":\"no\"}\n",
       "Server error: No transcript found in SSE response"},
      {"empty", "", "Server error: No transcript found in SSE response"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = parse_sse_transcription(c.body);
    // PrintToString gives the short forms 0.7 and 1 used in the table, where std::to_string
    // usually prints six decimals. The segments are compared by count alone.
    const std::string got = r ? r->text + "|" + r->language + "|" + ::testing::PrintToString(r->confidence) + "|" +
                                    std::to_string(r->segments.size())
                              : r.error().to_string();
    EXPECT_EQ(got, c.outcome);
  }
}

// The backend's "no speech" answer gets its kind here, where the reply is read; its text stays the same.
TEST(ParseSseTranscription, NoSpeechErrorEventHasItsOwnKind) {
  // The whole phrase "no speech detected" is needed, in any case and at any place in the message,
  // so "no speech" alone stays a server error.
  const struct {
    std::string message;
    CloudError::Kind kind;
  } cases[] = {
      {"No speech detected in audio", CloudError::Kind::NoSpeech},
      {"upstream: NO SPEECH DETECTED", CloudError::Kind::NoSpeech},
      {"no speech", CloudError::Kind::Server},
      {"quota exceeded", CloudError::Kind::Server},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    // The message is placed in the JSON as it stands, so a new row must not contain quotes or
    // backslashes.
    auto r = parse_sse_transcription("event: error\ndata: {\"error\":\"" + c.message + "\"}\n");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind(), c.kind);
    // Both kinds show the same "Server error: " prefix, so code that treats silence differently
    // has to look at kind() and not at the text.
    EXPECT_EQ(r.error().to_string(), "Server error: " + c.message);
  }
}

}  // namespace
}  // namespace orlix::cloud
