// The fitness commands end to end: one orlix-cli session, signed out, on a temporary HOME, from the start of a
// workout to the correction of its sport.
#include <string>

#include <gtest/gtest.h>

#include "interactive_cli_session.h"
#include "orlix/core/testing/temp_dir.h"

namespace orlix::testing {
namespace {

// The reply's JSON value; a failure fails the test and gives null.
json::Value ok(const std::string& reply) {
  // A non-fatal check, since gtest's ASSERT macros cannot be used in a function that returns a
  // value: after an "err:" reply the caller goes on with null, and reading an id from it throws.
  EXPECT_TRUE(reply.starts_with("ok:")) << reply;
  auto value = json::parse_value(reply.starts_with("ok:") ? reply.substr(3) : "null");
  return value ? std::move(*value) : json::Value(nullptr);
}

TEST(FitnessSession, AWorkoutFromStartToSportCorrection) {
  TempDir home;
  InteractiveCliSession s(home.path(), {{"TZ", "UTC"}});
  // The spaces around the name are deliberate: the reply must hold it trimmed.
  const auto session = ok(s.call("start_workout", R"({"input":{"name":"  Push day "}})"));
  ASSERT_TRUE(session.is_object());
  const auto session_id = session["id"].get<std::int64_t>();
  EXPECT_EQ(session["name"], "Push day");

  EXPECT_FALSE(ok(s.call("list_exercises")).empty());
  // The French name must come back as the English "Bench Press".
  const auto bench = ok(s.call("create_exercise", R"({"input":{"name":"Développé couché"}})"));
  EXPECT_EQ(bench["name"], "Bench Press");
  const auto exercise_id = bench["id"].get<std::int64_t>();

  std::vector<std::int64_t> sets;
  // Only the sequence number and the weight vary: 1, 2, 3 with 50, 60, 70 kg.
  for (int i = 1; i <= 3; ++i) {
    const auto set = ok(s.call(
        "add_set", fmt::format(R"({{"input":{{"session_id":{},"exercise_id":{},"set_number":1,"block_index":1,)"
                               R"("round_number":1,"sequence_number":{},"reps":8,"weight_kg":{},"is_warmup":false}}}})",
                               session_id, exercise_id, i, 40 + 10 * i)));
    sets.push_back(set["id"].get<std::int64_t>());
  }
  EXPECT_EQ(ok(s.call("get_workout_sets", fmt::format(R"({{"sessionId":{}}})", session_id))).size(), 3u);
  EXPECT_EQ(ok(s.call("update_set", fmt::format(R"({{"input":{{"set_id":{},"reps":10,"is_warmup":false}}}})",
                                                sets[0])))["reps"],
            10);
  // The order lists old sequence numbers: old 3 becomes 1, old 1 becomes 2, old 2 becomes 3. The
  // reply's first entry has number 2, so it is not sorted by the new numbers.
  const auto reordered = ok(s.call("reorder_block_sequence",
                                   fmt::format(R"({{"sessionId":{},"blockIndex":1,"sequenceOrder":[3,1,2]}})", session_id)));
  ASSERT_EQ(reordered.size(), 3u);
  EXPECT_EQ(reordered[0]["sequence_number"], 2);
  // The reply's id is the session's, not the deleted set's.
  EXPECT_EQ(ok(s.call("delete_set", fmt::format(R"({{"setId":{}}})", sets[2])))["id"], session_id);
  EXPECT_EQ(ok(s.call("end_workout", fmt::format(R"({{"sessionId":{}}})", session_id)))["is_active"], false);
  (void)s.take_events();
  // The workout has already ended here, and the events of the earlier calls were dropped so that
  // the count below covers this call alone.
  EXPECT_EQ(ok(s.call("update_workout_sport", fmt::format(R"({{"sessionId":{},"sportType":"hiit"}})", session_id)))
                ["sport_type"],
            "hiit");
  // Nothing waits for events here: call() reads only up to the answer, so the event has to be
  // written before it.
  const auto events = s.take_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].first, "workouts-updated");
  EXPECT_EQ(ok(s.call("get_workout_session", fmt::format(R"({{"sessionId":{}}})", session_id)))["sport_type"], "hiit");

  const auto voice = ok(s.call("parse_workout_voice", R"({"text":"3 sets of 10 squats at 60 kg ok"})"));
  ASSERT_EQ(voice.size(), 3u);
  EXPECT_EQ(voice[0]["exercise"], "Squat");
}

}  // namespace
}  // namespace orlix::testing
