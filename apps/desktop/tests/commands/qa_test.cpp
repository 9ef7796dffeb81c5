// The ask_question command through the dispatcher: argument decoding and the history limits, then one answer
// from the pipeline over the shared fake backend.
#include <gtest/gtest.h>

#include <string>

#include "auth_store/auth_store.h"
#include "support/test_app.h"
#include "orlix/core/testing/zone_scope.h"
#include "support/fake_backend.h"

namespace orlix::testing {
namespace {

// The reply once every argument has passed its check but no session exists. In the first test
// nobody signs in, so this text marks a case whose arguments were accepted.
constexpr std::string_view kSignIn = "err:Sign in to use Ask.";

// With an empty reason the result ends in ": ", which makes it a prefix for the checks that leave
// the rest of the text open.
std::string frame(std::string_view key, std::string_view reason) {
  return "err:invalid args `" + std::string(key) + "` for command `ask_question`: " + std::string(reason);
}
// The text goes in without JSON escaping, so it must not hold a quote or a backslash. The extra
// part brings its own leading comma, as in `,"noteIds":[0]`.
std::string turn(std::string_view role, const std::string& text, std::string_view extra = "") {
  return R"({"role":")" + std::string(role) + R"(","text":")" + text + "\"" + std::string(extra) + "}";
}
// Roles alternate from "user", and `last` comes on top of the count: turns(12, x) holds thirteen
// turns, turns(0, x) holds x alone.
std::string turns(int count, const std::string& last = "") {
  std::string out = "[";
  for (int i = 0; i < count; ++i) out += (i ? "," : "") + turn(i % 2 ? "assistant" : "user", "t");
  if (!last.empty()) out += (count ? "," : "") + last;
  return out + "]";
}
std::string repeat(std::string_view piece, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += piece;
  return out;
}
// ids(3) gives [1,2,3]. Starting at 1 keeps every id positive, so a refusal can only come from the
// count.
std::string ids(int count, int first = 1) {
  std::string out = "[";
  for (int i = 0; i < count; ++i) out += (i ? "," : "") + std::to_string(first + i);
  return out + "]";
}

struct AskCase {
  std::string name, args, expect;
};

TEST(AskQuestionCommandTest, HistoryAndArgumentsAreCheckedBeforeThePipeline) {
  const std::string too_many = frame("history", "Ask history has too many turns");
  const std::string role = frame("history", "Ask history contains an invalid role");
  const std::string long_text = frame("history", "Ask history turn text is too long");
  const std::string bad_ids = frame("history", "Ask history contains invalid source ids");
  // Limits are tried on both sides: 12 and 13 turns, 4000 and 4001 characters, 30 and 31 task ids.
  // The thirteenth turn also has a bad role, yet the count is what gets reported, so the count is
  // checked before the roles.
  const AskCase cases[] = {
      {"no_question", R"({})", frame("question", "command ask_question missing required key question")},
      {"twelve_turns", R"({"question":"q","history":)" + turns(12) + "}", std::string(kSignIn)},
      {"thirteen_turns", R"({"question":"q","history":)" + turns(12, turn("system", "t")) + "}", too_many},
      {"upper_case_role", R"({"question":"q","history":)" + turns(0, turn("User", "t")) + "}", role},
      {"system_role", R"({"question":"q","history":)" + turns(1, turn("system", "t")) + "}", role},
      {"text_of_4000", R"({"question":"q","history":)" + turns(0, turn("user", repeat("\u00e9", 4000))) + "}",
       std::string(kSignIn)},
      {"text_of_4001", R"({"question":"q","history":)" + turns(0, turn("user", repeat("\u00e9", 4001))) + "}",
       long_text},
      {"note_id_zero", R"({"question":"q","history":)" + turns(0, turn("user", "t", R"(,"noteIds":[0])")) + "}",
       bad_ids},
      {"negative_note_id", R"({"question":"q","history":[)" + turn("user", "t", R"(,"noteIds":[-5])") + "]}",
       bad_ids},
      {"empty_ids", R"({"question":"q","history":[)" + turn("user", "t", R"(,"noteIds":[])") + "]}",
       std::string(kSignIn)},
      {"thirty_task_ids", R"({"question":"q","history":[)" + turn("user", "t", R"(,"taskIds":)" + ids(30)) + "]}",
       std::string(kSignIn)},
      {"thirty_one_task_ids",
       R"({"question":"q","history":[)" + turn("user", "t", R"(,"taskIds":)" + ids(31)) + "]}", bad_ids},
      {"twenty_five_note_ids",
       R"({"question":"q","history":[)" + turn("user", "t", R"(,"noteIds":)" + ids(25)) + "]}", bad_ids},
      {"null_history_and_profile", R"({"question":"q","history":null,"profile":null})", std::string(kSignIn)},
      {"quality_profile", R"({"question":"q","profile":"quality"})", std::string(kSignIn)},
  };
  TestApp app;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(app.call("ask_question", c.args), c.expect);
  }
  // Only the frame is compared here, because the reason after it is the decoder's own wording.
  EXPECT_TRUE(app.call("ask_question", R"({"question":"q","profile":"slow"})").starts_with(frame("profile", "")));
  EXPECT_TRUE(app.call("ask_question", R"({"question":"q","history":[{"role":"user"}]})")
                  .starts_with(frame("history", "")));
}

TEST(AskQuestionCommandTest, AnswersThroughThePipeline) {
  time::testing::ZoneScope zone{"Europe/Paris"};
  FakeBackend backend;
  // The backend has to exist before its address is read, and the variable is set before the app is
  // built. Destruction runs the other way, so the app goes first.
  ScopedEnv backend_url{"ORLIX_BACKEND_URL", backend.base_url()};
  TestApp app;
  // Without this session the question below would end in the sign-in error.
  ASSERT_TRUE(app.handle.state->auth_store()->begin_password_session("access-1", "refresh-1", "ada@example.com"));
  // The app holds no notes, so the answer names no sources and its confidence is 0.0.
  EXPECT_EQ(app.call("ask_question", R"({"question":"What is the marketing budget?"})"),
            R"(ok:{"answer":"I couldn't find that in your notes.","source":{"type":"memory","noteIds":[],"taskIds":[]},"confidence":0.0})");
  // One letter past the limit of 2000. The error comes without the argument frame, unlike the
  // history limits.
  EXPECT_EQ(app.call("ask_question", "{\"question\":\"" + repeat("a", 2001) + "\"}"),
            "err:Ask questions must be 2000 characters or fewer.");
  // Neither the question without matching notes nor the one that is too long may reach the
  // backend's ask endpoint.
  EXPECT_TRUE(backend.requests("/api/cloud/ask").empty());
}

}  // namespace
}  // namespace orlix::testing
