// The Ask records as the front end sends and receives them, and the account guard every answer passes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "app/app_state.h"
#include "app/testing/fake_account_session.h"
#include "ask/ask_account_guard.h"
#include "ask/ask_records.h"
#include "ask/qa_turn_json.h"
#include "support/test_app.h"
#include "orlix/core/testing/temp_dir.h"
#include "orlix/json/convert.h"

namespace orlix::ask {
namespace {

// The turn's fields as "role|text|noteIds|taskIds", or the reading error.
std::string read_turn(std::string_view text) {
  // An unreadable turn becomes text instead of failing here, so one table can hold good and bad
  // input. The JSON detail is appended when the error carries one.
  auto turn = json::from_text<ask::QATurn>(text);
  if (!turn) return "err: " + turn.error().message() + (turn.error().json_error() ? turn.error().json_error()->message : "");
  // Each id is followed by a comma and a bar parts the two lists: notes [1,2] with task [3] give
  // "1,2,|3,". Empty lists leave the bar alone, which is why a turn without ids ends in "||".
  std::string ids;
  for (auto id : turn->note_ids) ids += std::to_string(id) + ",";
  ids += "|";
  for (auto id : turn->task_ids) ids += std::to_string(id) + ",";
  return turn->role + "|" + turn->text + "|" + ids;
}

// The array form takes role and text and, after them, optional note ids and task ids, so one
// element is too short and a fifth is refused. The object form skips the unknown "extra" field but
// needs role and text, and a repeated key is an error rather than the last value winning.
TEST(AskRecordsTest, TurnsReadAsObjectsOrShortArrays) {
  const struct {
    const char* json;
    const char* expected;
  } cases[] = {
      {R"(["user","hi"])", "user|hi||"},
      {R"(["assistant","done",[1,2],[3]])", "assistant|done|1,2,|3,"},
      {R"({"role":"user","text":"x","extra":{"a":1},"noteIds":[5]})", "user|x|5,|"},
      {R"(["user"])", "err: invalid length 1, expected struct QATurn with 4 elements"},
      {R"(["user","hi",[],[],"more"])", "err: trailing characters"},
      {R"({"text":"x"})", "err: missing field `role`"},
      {R"({"role":"user"})", "err: missing field `text`"},
      {R"({"role":"user","text":"a","text":"b"})", "err: duplicate field `text`"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    const std::string got = read_turn(c.json);
    // Compares just as many characters as the expected text has, so an error may go on with
    // further detail after the part written in the table.
    EXPECT_EQ(got.substr(0, std::string_view(c.expected).size()), c.expected) << got;
  }
}

// As an object the profile's name is the key and its value must be null; the value 1 is refused,
// and so is a name that is no profile.
TEST(AskRecordsTest, ProfileReadsFromANameOrASingleKeyObject) {
  EXPECT_EQ(*json::from_text<ask::AskProfile>(R"("quality")"), AskProfile::Quality);
  EXPECT_EQ(*json::from_text<ask::AskProfile>(R"({"fast":null})"), AskProfile::Fast);
  EXPECT_FALSE(json::from_text<ask::AskProfile>(R"("slow")"));
  EXPECT_FALSE(json::from_text<ask::AskProfile>(R"({"fast":1})"));
}

// The JSON is compared as whole text, so the order of keys counts as much as the values. Empty id
// lists are written as [] and not left out, and a whole confidence keeps its decimal: 1.0, not 1.
TEST(AskRecordsTest, ResponsesWriteTheSourceTypeFirstAndNonFiniteConfidenceAsNull) {
  const struct {
    ask::AskResponse response;
    const char* expected;
  } cases[] = {
      {{"v", ask::FactSource{7}, 0.5F}, R"({"answer":"v","source":{"type":"fact","factId":7},"confidence":0.5})"},
      {{"n", ask::NotesSource{{1, 2}}, 1.0F}, R"({"answer":"n","source":{"type":"notes","noteIds":[1,2]},"confidence":1.0})"},
      {{"f", ask::FitnessSource{3, 4}, 1.0F},
       R"({"answer":"f","source":{"type":"fitness","exerciseId":3,"recordId":4},"confidence":1.0})"},
      {{"w", ask::WorkoutSource{9}, 1.0F}, R"({"answer":"w","source":{"type":"workout","sessionId":9},"confidence":1.0})"},
      {{"h", ask::WorkoutHistorySource{}, 1.0F},
       R"({"answer":"h","source":{"type":"workout_history","sessionIds":[]},"confidence":1.0})"},
      {{"m", ask::MemorySource{{1}, {}}, 0.88F},
       R"({"answer":"m","source":{"type":"memory","noteIds":[1],"taskIds":[]},"confidence":0.88})"},
      {{"nan", ask::MemorySource{}, std::numeric_limits<float>::quiet_NaN()},
       R"({"answer":"nan","source":{"type":"memory","noteIds":[],"taskIds":[]},"confidence":null})"},
      {{"inf", ask::MemorySource{}, std::numeric_limits<float>::infinity()},
       R"({"answer":"inf","source":{"type":"memory","noteIds":[],"taskIds":[]},"confidence":null})"},
  };
  // The 0.88F row pins the short float form. Widened to double, that value would print as
  // 0.8799999952..., which would fail the comparison.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(json::to_text(c.response), c.expected);
  }
}

class AskAccountGuardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The account is signed in before the state is built, so the state starts out with this owner.
    account_->switch_to("auth:https://clerk.example:user_1");
    state_ = std::make_unique<app::AppState>(app::AppStateDeps{
        .db = orlix::testing::open_migrated_database(dir_.path() / "orlix.db"),
        .recordings_dir = dir_.path() / "recordings",
        .account = account_,
    });
  }

  // Members are destroyed in reverse order: the state goes first, then this fixture's hold on the
  // account, and last the directory with the database file the state was opened on.
  orlix::testing::TempDir dir_;
  // Shared with the state, so a test can switch accounts under a state that is already running.
  std::shared_ptr<app::testing::FakeAccountSession> account_ = std::make_shared<app::testing::FakeAccountSession>();
  std::unique_ptr<app::AppState> state_;
};

TEST_F(AskAccountGuardTest, AnswersOnlyWhileOwnerKeyAndGenerationAreExactlyTheCaptured) {
  // The owner key and session generation are taken together, as Ask would at the start of a
  // question, and compared with the current ones later.
  const app::CaptureOwnerContext captured = state_->capture().current_capture_owner_context();
  const ask::AskResponse answer{"ok", ask::FactSource{1}, 1.0F};
  // An empty result means that nothing changed; a value is the refusal to show.
  EXPECT_EQ(ask::ensure_ask_account_unchanged(*state_, captured.owner_key, captured.session_generation), std::nullopt);
  auto finished = ask::finish_ask_answer(answer, *state_, captured.owner_key, captured.session_generation);
  ASSERT_TRUE(finished);
  EXPECT_EQ(*finished, answer);

  // Each row alters one half of the captured pair and keeps the other, which shows that either
  // mismatch alone is enough to refuse. Keys are compared with case: "User_1" is not "user_1".
  const struct {
    const char* name;
    std::string owner_key;
    std::uint64_t generation;
  } changed[] = {
      {"owner key differing only in case", "auth:https://clerk.example:User_1", captured.session_generation},
      {"generation moved on", captured.owner_key, captured.session_generation + 1},
  };
  for (const auto& c : changed) {
    SCOPED_TRACE(c.name);
    auto guard = ask::ensure_ask_account_unchanged(*state_, c.owner_key, c.generation);
    ASSERT_TRUE(guard.has_value());
    EXPECT_EQ(guard->text(), ask::kAskAccountChangedText);
    auto refused = ask::finish_ask_answer(answer, *state_, c.owner_key, c.generation);
    ASSERT_FALSE(refused);
    // Spelled out in full although the guard above is compared with the constant: a changed
    // constant would still pass there, but not here.
    EXPECT_EQ(refused.error().text(),
              "ASK_ACCOUNT_CHANGED: Account changed while Ask was working. Please try again.");
  }
}

TEST_F(AskAccountGuardTest, SigningInAgainMeanwhileRefusesTheAnswer) {
  const app::CaptureOwnerContext captured = state_->capture().current_capture_owner_context();
  account_->switch_to(captured.owner_key);  // same account, new session
  // The owner key still matches after the switch, so it is the generation that gives the new
  // session away.
  EXPECT_FALSE(ask::finish_ask_answer({"late", ask::MemorySource{}, 0.88F}, *state_, captured.owner_key,
                                 captured.session_generation));
  account_->switch_to("local:default");
  // Now the owner key differs as well. A returned value means refused, hence EXPECT_TRUE here
  // where the finished answer above was EXPECT_FALSE.
  EXPECT_TRUE(ask::ensure_ask_account_unchanged(*state_, captured.owner_key, captured.session_generation + 1));
}

}  // namespace
}  // namespace orlix::ask
