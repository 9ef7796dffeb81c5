// The exercise commands on the application's migrated database: creation by name, the catalogue seeded, and
// custom exercises folded into the catalogue exercises they are aliases of.
#include <future>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/testing/log_capture.h"
#include "support/fitness_app_test.h"

namespace orlix::testing {
namespace {

using app::testing::LogCapture;

// Drives the create and list commands through the application and checks both the replies and the
// rows they leave behind. Creating an exercise is first a search: a name that matches a stored
// exercise or a catalogue alias gives back that row, and only an unknown name inserts one. Listing
// stores the catalogue the first time and folds custom exercises named like an alias into their
// catalogue row. Some tests insert rows by SQL to set up states directly, and these use the owner
// key 'local:default'.
class ExerciseCommands : public FitnessAppTest {
 protected:
  // Returns the raw reply with its "ok:" or "err:" start, for cases that expect a refusal.
  std::string create(std::string_view input) {
    return app.call("create_exercise", fmt::format(R"({{"input":{}}})", input));
  }
  // For calls that must succeed: gives the parsed value, so a test can read single fields.
  json::Value created(std::string_view input) { return ok_value("create_exercise", fmt::format(R"({{"input":{}}})", input)); }
  // The number comes back as text, so it is compared with "0" or "1" in quotes.
  std::string count(std::string_view where) { return text(fmt::format("SELECT COUNT(*) FROM exercises WHERE {}", where)); }
};

TEST_F(ExerciseCommands, CreationChecksTheNameAndTheCategory) {
  // Exactly the longest name allowed; the table adds a "y" to reach 121 characters and be refused.
  const std::string name120(120, 'x');
  const struct {
    std::string input;
    std::string reply_start;
  } cases[] = {
      {R"({"name":")" + name120 + R"("})", "ok:{"},
      {R"({"name":")" + name120 + R"(y"})", "err:Exercise name must contain 1 to 120 characters"},
      {R"({"name":"   "})", "err:Exercise name must contain 1 to 120 characters"},
      {R"({"name":"Zzyx pull","category":"nonsense"})", "err:Unknown exercise category: nonsense"},
      {R"({"category":"chest"})", "err:invalid args `input` for command `create_exercise`:"},
  };
  // Only the start of each reply is compared, because a success goes on with the stored row and an
  // argument error with the reader's own details.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input.substr(0, 40));
    const std::string reply = create(c.input);
    EXPECT_TRUE(reply.starts_with(c.reply_start)) << reply;
  }
  EXPECT_EQ(created(R"({"name":"Zzyx pull","category":"back"})")["category"], "back");
  EXPECT_EQ(created(R"({"name":"Zzyx bench thing"})")["category"], "chest") << "guessed from the name";
}

TEST_F(ExerciseCommands, AnAliasGivesTheCatalogueExerciseAndNothingIsInserted) {
  const auto bench = created(R"({"name":"Développé couché"})");
  EXPECT_EQ(bench["name"], "Bench Press");
  EXPECT_EQ(bench["is_custom"], false);
  // Counted after the first create, when the catalogue row has already been found, so that storing
  // the catalogue cannot be mistaken for an insert by the next call.
  const std::string rows = text("SELECT COUNT(*) FROM exercises");
  // Spaces around the name and the case of its letters make no difference to the search.
  EXPECT_EQ(created(R"({"name":"  bench press "})")["id"], bench["id"]);
  EXPECT_EQ(text("SELECT COUNT(*) FROM exercises"), rows);
  EXPECT_EQ(count("is_custom = 1"), "0");
}

TEST_F(ExerciseCommands, CustomExercisesAreFoundAgainTheOwnersRowFirst) {
  const auto first = created(R"({"name":"Zzyx Curl","equipment":"   "})");
  EXPECT_EQ(first["is_custom"], true);
  // Equipment made only of spaces is stored as null, not as an empty text.
  EXPECT_TRUE(first["equipment"].is_null());
  EXPECT_EQ(created(R"({"name":"zzyx curl"})")["id"], first["id"]);
  // Equipment that is too long is cut to 80 characters, whereas a name that is too long is
  // refused.
  EXPECT_EQ(created(R"({"name":"Zzyx Long","equipment":")" + std::string(100, 'e') + R"("})")["equipment"],
            std::string(80, 'e'));
  // A row of the owner named like a catalogue exercise comes before the catalogue row.
  exec("INSERT INTO exercises (id, name, category, is_custom, user_id, owner_key, created_at) VALUES"
       " (2001, 'Bench Press', 'chest', 1, 1, 'local:default', '2024-01-01T00:00:00+00:00');");
  EXPECT_EQ(created(R"({"name":"Bench Press"})")["id"], 2001);
}

TEST_F(ExerciseCommands, AccentedAndNonLatinNamesAreFoundAgainInAnyCase) {
  // SQLite's own case folding covers only ASCII letters, so these names need a wider comparison.
  // The Greek pair also needs both small sigmas to count as one letter: a capital Σ at the end of
  // a word is written ς in the second spelling, but σ inside a word. The second row finds the
  // exercise stored by the first.
  const struct {
    std::string_view first;
    std::string_view again;
  } cases[] = {
      {"Écarté bizarre", "Écarté bizarre"},
      {"Écarté bizarre", "ÉCARTÉ BIZARRE"},
      {"ÖLÜ ÇEKIŞ", "ölü çekiş"},
      {"ΠΛΆΓΙΕΣ ΑΝΥΨΏΣΕΙΣ", "πλάγιες ανυψώσεις"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.again);
    const auto first = created(fmt::format(R"({{"name":"{}"}})", c.first));
    const std::string rows = text("SELECT COUNT(*) FROM exercises");
    EXPECT_EQ(created(fmt::format(R"({{"name":"{}"}})", c.again))["id"], first["id"]);
    EXPECT_EQ(text("SELECT COUNT(*) FROM exercises"), rows);
  }
}

TEST_F(ExerciseCommands, TwoOverlappingCreatesOfANewNameGiveOneRow) {
  std::vector<std::future<commands::Response>> creates;
  for (int i = 0; i < 2; ++i) {
    // The async policy forces two threads; the default one may put both calls off until get(),
    // where they would run one after the other.
    creates.push_back(std::async(std::launch::async, [this] {
      return app.respond("create_exercise", R"({"input":{"name":"Zzyx Twin"}})");
    }));
  }
  // Both callers must get a success, including the one that finds the row already there. get()
  // also waits, so the count below sees the final state.
  for (auto& c : creates) EXPECT_TRUE(c.get().ok);
  EXPECT_EQ(count("name = 'Zzyx Twin'"), "1");
}

TEST_F(ExerciseCommands, TheListSeedsOnceAndCarriesTheCatalogueAliases) {
  std::string listed;
  {
    // This capture ends with the block, which keeps its lines apart from those of the second
    // listing.
    LogCapture logs;
    const auto list = ok_value("list_exercises", "{}");
    EXPECT_EQ(logs.count_starting_with("Seeded offline exercise catalogue"), 1u);
    ASSERT_TRUE(list.is_array() && !list.empty());
    bool found_bench = false;
    for (const auto& e : list) {
      if (e["name"] == "Bench Press") {
        found_bench = true;
        const auto& aliases = e["aliases"];
        EXPECT_NE(std::find(aliases.begin(), aliases.end(), json::Value("développé couché")), aliases.end());
      }
    }
    EXPECT_TRUE(found_bench);
  }
  // A custom exercise whose name is no alias: the next listing has to leave it alone.
  exec("INSERT INTO exercises (id, name, category, is_custom, user_id, owner_key, created_at) VALUES"
       " (2002, 'Zzyx odd', 'other', 1, 1, 'local:default', '2024-01-01T00:00:00+00:00');");
  LogCapture logs;
  const auto again = ok_value("list_exercises", "{}");
  EXPECT_EQ(logs.count_starting_with("Seeded offline exercise catalogue"), 0u);
  EXPECT_EQ(logs.count_starting_with("Reconciled curated exercise aliases"), 0u);
  for (const auto& e : again) {
    if (e["id"] == 2002) {
      EXPECT_TRUE(e["aliases"].empty());
    }
  }
  // Storing the catalogue and listing it send no event; the folding test below does expect one.
  EXPECT_TRUE(app.events.events().empty());
}

TEST_F(ExerciseCommands, CustomAliasesAreFoldedIntoTheCatalogueExercise) {
  ASSERT_TRUE(ok_value("list_exercises", "{}").is_array());  // the catalogue is stored
  // The row is found by its catalogue id, since its numeric id is given by the database.
  const std::string bench = text("SELECT id FROM exercises WHERE catalog_id = 'orlix:bench-press'");
  // Two custom rows are both aliases of the bench press. Each has one set, of 90 and 70 kg, and
  // the first also holds a weight record of 90 tied to set 80, so the fold has sets and a record
  // to move.
  exec("INSERT INTO exercises (id, name, category, is_custom, user_id, owner_key, created_at) VALUES"
       " (2003, 'développé couché', 'chest', 1, 1, 'local:default', '2024-01-01T00:00:00+00:00'),"
       " (2004, 'dev couché', 'chest', 1, 1, 'local:default', '2024-01-01T00:00:00+00:00');"
       "INSERT INTO workout_sessions (id, user_id, owner_key, sport_type, started_at, created_at) VALUES"
       " (1, 1, 'local:default', 'strength', '2025-03-01T08:00:00+00:00', '2025-03-01T08:00:00+00:00');"
       "INSERT INTO workout_sets (id, session_id, exercise_id, set_number, reps, weight_kg, is_warmup, is_pr,"
       " is_failed, created_at) VALUES (80, 1, 2003, 1, 5, 90, 0, 1, 0, '2025-03-01T08:10:00+00:00'),"
       " (81, 1, 2004, 2, 5, 70, 0, 0, 0, '2025-03-01T08:11:00+00:00');"
       "INSERT INTO personal_records (user_id, owner_key, exercise_id, record_type, value, set_id, achieved_at,"
       " created_at) VALUES (1, 'local:default', 2003, 'weight', 90, 80, '2025-03-01T08:10:00+00:00',"
       " '2025-03-01T08:10:00+00:00');");
  LogCapture logs;
  const auto list = ok_value("list_exercises", "{}");
  EXPECT_EQ(logs.count_starting_with("Reconciled curated exercise aliases (count=1)"), 1u) << "two folds, one target";
  // Both sets now point to the catalogue row, so its id appears twice; neither was lost with the
  // custom rows.
  EXPECT_EQ(text("SELECT group_concat(exercise_id) FROM workout_sets"), bench + "," + bench);
  EXPECT_EQ(count("id IN (2003, 2004)"), "0");
  EXPECT_EQ(text("SELECT COUNT(*) FROM personal_records WHERE exercise_id IN (2003, 2004)"), "0");
  // The best weight survives under the new exercise: 90, the higher of 90 and 70.
  EXPECT_EQ(text(fmt::format("SELECT MAX(value) FROM personal_records WHERE exercise_id = {} AND record_type = "
                             "'weight'",
                             bench)),
            "90");
  for (const auto& e : list) EXPECT_NE(e["id"], 2003);
  // Two folds in one listing still send a single event. The ASSERT stops the test before the next
  // line would index an empty list.
  ASSERT_EQ(app.events.events().size(), 1u);
  EXPECT_EQ(app.events.events()[0].name, "workouts-updated");
}

}  // namespace
}  // namespace orlix::testing
