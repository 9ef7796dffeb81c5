// Parsing a dictated workout log, signed out and signed in against the shared fake backend.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "auth_store/auth_store.h"
#include "capture/capture_app_test.h"
#include "support/fake_backend.h"
#include "test_support.h"
#include "workouts/workout_voice_parse.h"

namespace orlix::testing {
namespace {

using net::testing::TestHttpReply;
using log::testing::LogCapture;

constexpr std::string_view kExtract = "/api/cloud/extract";
// Exactly 28 characters long, the input_chars value that the log line in a test below expects.
constexpr std::string_view kFiveSets = "5 sets of 10 squats at 60 kg";

// The workout part is placed straight after the tags array, so it must be empty or start with a
// comma.
TestHttpReply extract_reply(std::string_view content_type, std::string_view workout) {
  return {.status = 200,
          .headers = {{"Content-Type", "application/json"}},
          .body = fmt::format(R"({{"title":"Workout","summary":"s","content_type":"{}","prompt_version":"v1",)"
                              R"("tags":[]{}}})",
                              content_type, workout)};
}

class WorkoutVoiceParse : public CaptureAppTest {
 protected:
  WorkoutVoiceParse() {
    with_model_ = false;
    with_live_transcription_ = false;
  }
  // The members of this class are destroyed before those of the base, so without this the
  // application would outlive the fake backend it talks to.
  ~WorkoutVoiceParse() override { app_.reset(); }

  void sign_in() {
    ASSERT_EQ(call("begin_clerk_session_sync", R"({"sessionId":"sess_1"})"), "ok:1");
    // The session is stored under the store's current generation, read here after the sync has
    // begun, because beginning it may change that number.
    ASSERT_TRUE(state().auth_store()->set_clerk_session(auth::testing::session_token("user_1", "sess_1", 3600),
                                                        std::nullopt, state().auth_store()->clerk_session_generation()));
  }
  json::Value parse(std::string_view text) {
    // The text is put between quotes without escaping, so it must not contain quotes, backslashes
    // or control characters.
    const std::string reply = call("parse_workout_voice", fmt::format(R"({{"text":"{}"}})", text));
    EXPECT_TRUE(reply.starts_with("ok:")) << reply;
    // Skips the three characters of "ok:". A reply that is not JSON gives null, so a failed
    // command shows up in the caller's checks too.
    auto value = json::parse_value(reply.substr(3));
    return value ? std::move(*value) : json::Value(nullptr);
  }

  FakeBackend backend_;
  // Must stay below backend_, whose address it reads while it is being constructed.
  ScopedEnv backend_url_{"ORLIX_BACKEND_URL", backend_.base_url()};
};

TEST_F(WorkoutVoiceParse, ControlWordsAloneGiveNothingAndSendNothing) {
  // Signed in on purpose: otherwise the missing session alone could explain why no request was
  // sent.
  sign_in();
  for (const char* text : {"ok stop fini", "   ", "ok"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(parse(text), json::Value::array());
  }
  EXPECT_TRUE(backend_.requests(kExtract).empty());
}

TEST_F(WorkoutVoiceParse, SignedOutOrOfflineTheParserAnswers) {
  LogCapture logs;
  const auto sets = parse("3 sets of 10 squats at 60 kg ok");
  ASSERT_EQ(sets.size(), 3u);
  EXPECT_EQ(sets[0]["exercise"], "Squat");
  EXPECT_EQ(sets[0]["reps"], 10);
  EXPECT_EQ(logs.count_starting_with("Normalized workout voice transcript by removing control tokens (before='3 sets "
                                     "of 10 squats at 60 kg ok', after='3 sets of 10 squats at 60 kg')"),
            1u);
  // Trimming the blanks around the text is not counted as removing control words, so nothing is
  // logged.
  LogCapture quiet;
  (void)parse(" 3 sets of 10 squats at 60 kg ");
  EXPECT_EQ(quiet.count_starting_with("Normalized workout voice transcript"), 0u);

  // Now only the offline setting stands between the words and the cloud.
  sign_in();
  ASSERT_EQ(call("update_privacy_config", R"({"input":{"offlineOnly":true}})").substr(0, 3), "ok:");
  EXPECT_EQ(parse(kFiveSets).size(), 5u);
  EXPECT_TRUE(backend_.requests(kExtract).empty()) << "offline: the words stay here";
}

TEST_F(WorkoutVoiceParse, TheCloudsSetsWinWhenItGivesAny) {
  sign_in();
  // "sets":2 expands into two sets and Plank, which gives no count, into one. That makes three,
  // against the five that the parser finds in the same words.
  backend_.script("POST", std::string(kExtract),
                  {extract_reply("workout", R"(,"workout_data":{"exercises":[{"name":"Back Squat","sets":2,)"
                                            R"("reps":10,"weight_kg":60},{"name":"Plank"}]})")});
  LogCapture logs;
  const auto sets = parse(kFiveSets);
  ASSERT_EQ(sets.size(), 3u) << "two squat sets and one plank, not the parser's five";
  // The backend sends the weight as weight_kg; the parsed set carries it as weight.
  EXPECT_EQ(sets[0]["weight"], 60.0);
  EXPECT_EQ(logs.count_starting_with("Parsed workout voice with cloud extraction (source=cloud_extract, input_chars=28, "
                                     "parsed_sets=3, parser_sets=5)"),
            1u);
  const auto requests = backend_.requests(kExtract);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_NE(requests[0].body.find(R"("mode":"workout_voice")"), std::string::npos) << requests[0].body;
}

TEST_F(WorkoutVoiceParse, OnlyTheFirstCharactersOfAnUnspokenLengthAreRead) {
  const std::string word(1 << 20, 'a');
  // The word alone is 1,048,576 characters, far beyond the limit. Sets spoken before it are kept,
  // while sets after it are cut off and never reach the parser.
  const struct {
    std::string name;
    std::string text;
    std::size_t sets;
  } cases[] = {
      {"a 1 MiB word", word, 0},
      {"sets before the cut", "5 sets of 10 squats at 60 kg " + word, 5},
      {"sets after the cut", word + " 5 sets of 10 squats at 60 kg", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parse(c.text).size(), c.sets);
  }
  sign_in();
  backend_.script("POST", std::string(kExtract), {extract_reply("note", "")});
  EXPECT_EQ(parse(word).size(), 0u);
  const auto requests = backend_.requests(kExtract);
  ASSERT_EQ(requests.size(), 1u);
  // The two searches fix the length from both sides: a run of exactly the maximum number of
  // letters is in the request, and a run one longer is not.
  EXPECT_NE(requests[0].body.find(std::string(workouts::kWorkoutVoiceMaxChars, 'a')), std::string::npos);
  EXPECT_EQ(requests[0].body.find(std::string(workouts::kWorkoutVoiceMaxChars + 1, 'a')), std::string::npos);
}

TEST_F(WorkoutVoiceParse, AnUnusableOrFailedExtractionFallsBackToTheParser) {
  sign_in();
  // The three replies are used up in order, one for each parse below: no workout content, a server
  // error, and a workout with an empty list of exercises.
  backend_.script("POST", std::string(kExtract),
                  {extract_reply("meeting", ""), {.status = 500, .body = "broken"},
                   extract_reply("workout", R"(,"workout_data":{"exercises":[]})")});
  {
    LogCapture logs;
    EXPECT_EQ(parse(kFiveSets).size(), 5u);
    EXPECT_EQ(logs.count_starting_with("Cloud extraction returned no workout sets; using parser fallback "
                                       "(source=cloud_extract, content_type=meeting, parser_sets=5)"),
              1u);
  }
  {
    LogCapture logs;
    EXPECT_EQ(parse(kFiveSets).size(), 5u);
    // The match stops at "error=" because the text after it depends on how the request failed.
    EXPECT_EQ(logs.count_starting_with("Cloud workout extraction failed; using parser fallback (source=cloud_extract, "
                                       "error="),
              1u);
  }
  EXPECT_EQ(parse(kFiveSets).size(), 5u) << "workout data that expands to nothing";
}

}  // namespace
}  // namespace orlix::testing
