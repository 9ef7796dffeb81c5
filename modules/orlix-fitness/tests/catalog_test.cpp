// The merged exercise catalogue: building, sorting, lookups and reconciliation.
#include "orlix/fitness/catalog.h"

#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <thread>
#include <utility>

#include <nlohmann/json.hpp>

#include "catalog_build.h"
#include "orlix/core/log.h"
#include "orlix/core/lowercase.h"
#include "orlix/core/white_space.h"
#include "orlix/fitness/seed.h"
#include "orlix/json/convert.h"

namespace orlix::fitness {
namespace {

// Every log line of the catalogue's target; the one sink of this test process.
class CatalogLog : public log::Sink {
 public:
  // Installs the sink on the first call and returns the same object afterwards. The logger takes
  // ownership of the sink, so a raw pointer is kept beside it for reading the lines back.
  static CatalogLog& get() {
    static CatalogLog* sink = [] {
      auto owned = std::make_unique<CatalogLog>();
      CatalogLog* raw = owned.get();
      // When install() refuses, the first object has already been handed over and may be gone, so
      // raw is pointed at a new one. The tests can still call take() on it, but the logger does
      // not write to it.
      if (!log::install(log::Filter::parse("trace").value(), std::move(owned))) raw = new CatalogLog();
      return raw;
    }();
    return *sink;
  }
  // Lines of other targets are dropped here, so the tests can count lines without noise from other
  // modules. The lock lets several threads log at once.
  void write(log::Level level, std::string_view target, std::string_view message) override {
    std::lock_guard lock(mu_);
    if (target == catalog_build::kLogTarget) lines_.emplace_back(level, std::string(message));
  }
  std::vector<std::pair<log::Level, std::string>> take() {
    std::lock_guard lock(mu_);
    // Returns the collected lines and leaves the list empty in one step under the lock, so each
    // call yields just what was logged since the previous one.
    return std::exchange(lines_, {});
  }

 private:
  std::mutex mu_;
  std::vector<std::pair<log::Level, std::string>> lines_;
};

constexpr std::size_t kCuratedEntries = 141;  // 146 less the five repeated names

// Accents fold to plain letters, runs of separators become one space, and the ends are trimmed. "
// Développé-Couché !! " therefore ends as "developpe couche", and a text of separators alone ends
// empty.
TEST(NormalizeExerciseName, FoldsFrenchAccentsAndSeparators) {
  struct Case {
    std::string_view input;
    std::string_view normalized;
  };
  const Case kCases[] = {
      {"  Développé-Couché !! ", "developpe couche"},
      {"Pull-Up", "pull up"},
      {"3/4 Sit-Up", "3 4 sit up"},
      {"ÀÁÂÃÄ Ç ÈÉÊË ÍÎÏ ÓÔÕÖ ÙÚÛÜ ÿ", "aaaaa c eeee iii oooo uuuu y"},
      {"Ñandú ßø ì ò å æ", "ñandu ßø ì ò å æ"},  // only the listed letters fold
      {"__bench__press__", "bench press"},
      {"", ""},
      {"!!", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(normalize_exercise_name(c.input), c.normalized);
  }
}

// Checks the merged list in three ways: its first entries, the order and uniqueness of names over
// the whole list, and its size worked out independently from the two sources.
TEST(Catalog, MergesCuratedAndExternalEntriesSortedByName) {
  const std::vector<CatalogExercise>& all = catalog_exercises();
  // Stops the test here if the list is too short, because the next lines read entries 0 to 3 by
  // index.
  ASSERT_GE(all.size(), 4u);
  EXPECT_EQ(all[0].name, "10K Run");
  EXPECT_EQ(all[0].id, "orlix:10k-run");
  EXPECT_EQ(all[0].category, ExerciseCategory::Running);  // the first of the two curated entries
  EXPECT_EQ(all[1].name, "3/4 Sit-Up");
  EXPECT_EQ(all[2].name, "5K Run");
  // Names sort as text, not as numbers: "10K" comes before "3/4" because '1' is less than '3', and
  // "90/90" follows "5K".
  EXPECT_EQ(all[3].name, "90/90 Hamstring");

  std::set<std::string> keys;
  for (std::size_t i = 0; i < all.size(); ++i) {
    SCOPED_TRACE(all[i].name);
    if (i > 0) {
      // Lower-cased on both sides, since the order ignores case; comparing the raw names would put
      // capitals ahead of small letters.
      EXPECT_LE(text::to_lowercase(all[i - 1].name), text::to_lowercase(all[i].name));
    }
    // insert() reports false when the key is already in the set, so this fails on a second entry
    // whose name differs only in case or outer white space.
    EXPECT_TRUE(keys.insert(text::to_lowercase(text::trim_white_space(all[i].name))).second);
  }

  // One entry per curated name, then one per external record whose name the curated list lacks.
  std::set<std::string> curated_names;
  // The set merges names that the curated list holds more than once, which is how 146 entries come
  // down to the 141 expected below.
  for (const SeedExercise& e : seed::get_exercises()) curated_names.insert(text::to_lowercase(e.name));
  // The source text is parsed again here, apart from build_catalog(), so that the expected size
  // does not rest on the code under test.
  const json::Value records = json::parse_value(catalog_build::exercise_catalogue).value();
  std::size_t external = 0;
  for (const json::Value& record : records) {
    const std::string name = record.at("name").get<std::string>();
    // The name is trimmed and lower-cased like the curated keys. External names are not compared
    // with one another, so the total below also relies on the records having no blank or repeated
    // names among themselves, which build_catalog() would drop.
    if (!curated_names.count(text::to_lowercase(text::trim_white_space(name)))) ++external;
  }
  EXPECT_EQ(curated_names.size(), kCuratedEntries);
  EXPECT_EQ(all.size(), kCuratedEntries + external);
}

// Both sources have a "Clean". The external id must lead nowhere, and the curated entry must keep
// its own category, aliases and equipment.
TEST(Catalog, CuratedEntriesWinOverExternalOnesOfTheSameName) {
  EXPECT_EQ(catalog::catalog_exercise_by_id("free-exercise-db:Clean"), nullptr);
  const CatalogExercise* clean = catalog::catalog_exercise_by_id("orlix:clean");
  ASSERT_NE(clean, nullptr);
  EXPECT_EQ(clean->category, ExerciseCategory::Olympic);
  EXPECT_EQ(clean->aliases, (std::vector<std::string>{"squat clean", "full clean"}));
  EXPECT_EQ(clean->equipment, "barbell");
}

// White space around an id is ignored but its case is not: the upper-cased prefix with
// "zottman_curl" finds nothing. An empty or blank id gives a null pointer.
TEST(Catalog, FindsEntriesByTrimmedExactId) {
  struct Case {
    std::string_view id;
    std::optional<std::string_view> name;
  };
  const Case kCases[] = {
      {"  free-exercise-db:Zottman_Curl ", "Zottman Curl"},
      {"FREE-EXERCISE-DB:zottman_curl", std::nullopt},
      {"orlix:bench-press", "Bench Press"},
      {"orlix:ski-erg", "Ski Erg"},
      {"", std::nullopt},
      {" \t ", std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.id);
    const CatalogExercise* e = catalog::catalog_exercise_by_id(c.id);
    // A missing entry and an expected "not found" both become an empty optional, so one comparison
    // serves both kinds of case.
    EXPECT_EQ(e ? std::optional<std::string_view>(e->name) : std::nullopt, c.name);
  }
  EXPECT_EQ(catalog::catalog_exercise_by_id("orlix:ski-erg")->category, ExerciseCategory::Hyrox);
}

// The first table tests the conversion of equipment names alone, the second the entries that come
// out of the whole build.
TEST(Catalog, ConvertsExternalEquipmentAndCategories) {
  struct Case {
    std::optional<std::string> equipment;
    std::optional<std::string> key;
  };
  const Case kCases[] = {
      {"e-z curl bar", "barbell"}, {"body only", "none"},     {"Medicine Ball", "medicine_ball"},
      {" Kettlebells ", "kettlebells"}, {"bands", "bands"}, {"foam roll", "foam_roll"},
      {std::nullopt, std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.equipment.value_or("null"));
    // Absent equipment must stay absent, which is different from "body only": that one becomes the
    // key "none".
    EXPECT_EQ(catalog_build::external_equipment_key(c.equipment), c.key);
  }

  struct Entry {
    std::string_view id;
    std::optional<std::string_view> equipment;
    ExerciseCategory category;
  };
  const Entry kEntries[] = {
      {"free-exercise-db:3_4_Sit-Up", "none", ExerciseCategory::Core},             // by its muscle
      {"free-exercise-db:Adductor_Groin", std::nullopt, ExerciseCategory::Stretching},  // by its category
      {"free-exercise-db:Close-Grip_EZ-Bar_Curl_with_Band", "barbell", ExerciseCategory::Arms},  // by its name
      {"free-exercise-db:Atlas_Stones", "other", ExerciseCategory::Back},
      {"free-exercise-db:Medicine_Ball_Chest_Pass", "medicine_ball", ExerciseCategory::Chest},
      {"orlix:push-up", "none", ExerciseCategory::Chest},
  };
  for (const Entry& c : kEntries) {
    SCOPED_TRACE(c.id);
    const CatalogExercise* e = catalog::catalog_exercise_by_id(c.id);
    ASSERT_NE(e, nullptr);
    // The stored optional string is rewrapped as an optional view to match the table's type. The
    // view points into the catalogue entry and is used just within this comparison.
    EXPECT_EQ(e->equipment ? std::optional<std::string_view>(*e->equipment) : std::nullopt, c.equipment);
    EXPECT_EQ(e->category, c.category);
    // The first six characters tell the two sources apart: an "orlix:" entry here must have
    // aliases, an external one must have none.
    EXPECT_EQ(e->aliases.empty(), c.id.substr(0, 6) != "orlix:");
  }
}

// No fuzzy matching at this level: "Bench Presss", with one letter too many, finds nothing here
// although reconcile_exercise_name() accepts it below. Case, accents and punctuation do not count,
// as both sides are normalised.
TEST(Catalog, CanonicalNamesNeedAnEqualNormalisedNameOrAlias) {
  struct Case {
    std::string_view input;
    std::optional<std::string_view> name;
  };
  const Case kCases[] = {
      {"  BENCH   press!! ", "Bench Press"},
      {"Développé Couché", "Bench Press"},
      {"developpe couche", "Bench Press"},
      {"SDT", "Deadlift"},
      {"zottman curl", "Zottman Curl"},
      {"row", "Rowing"},         // an alias of two entries: the first in catalogue order
      {"wb", "Wall Ball"},
      {"Bench Presss", std::nullopt},
      {"Pull up strict", std::nullopt},
      {"", std::nullopt},
      {"!!", std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(catalog::canonical_exercise_name(c.input), c.name);
  }
}

// The tolerant lookup: it accepts misspellings and drops qualifiers such as "strict", but gives no
// entry when the query is too short or two entries fit equally well. "row" shows the difference
// from canonical_exercise_name(), which takes the first of the two.
TEST(Catalog, ReconcilesOnlyClearMatches) {
  struct Case {
    std::string_view input;
    std::optional<std::string_view> id;
  };
  const Case kCases[] = {
      {"Bench Presss", "orlix:bench-press"},  // about 0.98 against the next best far below
      {"Pull up strict", "orlix:pull-up"},    // 'pull up' without the qualifier equals the name
      {"tractions strictes", "orlix:pull-up"},
      {"Développé couché", "orlix:bench-press"},
      {"zotman curl", "free-exercise-db:Zottman_Curl"},
      {"bp", std::nullopt},    // fewer than 3 bytes
      {"!!", std::nullopt},
      {"reps", std::nullopt},  // the only word is a qualifier: kept, and matches nothing
      {"row", std::nullopt},   // equal to aliases of two entries: no margin
      {"wb", std::nullopt},
      {"5k", std::nullopt},
      {"xyzzy plugh", std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.input);
    const CatalogExercise* e = catalog::reconcile_exercise_name(c.input);
    EXPECT_EQ(e ? std::optional<std::string_view>(e->id) : std::nullopt, c.id);
  }
}

// Two conditions must both hold: a score that is high enough for the length of the query, and a
// lead over the second best. A lead of 1.0 - 0.975 = 0.025 is enough, while 0.95 - 0.93 = 0.02 is
// not, even though 0.95 passes the threshold for six characters.
TEST(Catalog, AcceptsAMatchAboveTheThresholdAndClearOfTheRunnerUp) {
  struct Case {
    double best;
    double runner_up;
    std::size_t characters;
    bool accepted;
  };
  const Case kCases[] = {
      {0.96, 0.93, 6, true},   // margin 0.03
      {0.93, 0.0, 6, false},   // a short query needs 0.94
      {0.93, 0.0, 7, true},    // a longer one 0.90
      {0.95, 0.93, 6, false},  // margin 0.02
      {0.90, 0.0, 7, true},
      {0.899, 0.0, 7, false},
      {1.0, 1.0, 10, false},   // two exact matches
      {1.0, 0.975, 10, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.best << " over " << c.runner_up << ", " << c.characters << " characters");
    EXPECT_EQ(catalog_build::accepts_match(c.best, c.runner_up, c.characters), c.accepted);
  }
}

TEST(CatalogBuild, KeepsOnlyCuratedEntriesWhenTheExternalTextCannotBeRead) {
  // Empties the sink of lines left by earlier tests, and installs it if this is its first use;
  // otherwise the count of one line per build below would not hold.
  CatalogLog::get().take();
  const std::string_view kBroken[] = {
      R"([{"id": "A", "name": "Alpha Move", "category": "strength", "equipment": null},
          {"id": "B", "name": "Beta Move", "name": "Gamma Move", "category": "strength"}])",  // a key twice
      R"([{"id": "A", "name": "Alpha Move"}])",                                                 // no category
      R"([{"id": "A", "name": "Alpha Move", "category": "strength", "equipment": 3}])",         // wrong type
      R"([["A", "Alpha Move", "strength"]])",  // the array form needs the equipment, null allowed
      R"([{"id": "A",)",
  };
  for (std::string_view text : kBroken) {
    SCOPED_TRACE(text);
    const std::vector<CatalogExercise> entries = catalog_build::build_catalog(text);
    // One bad record discards the whole external list: in the first text "Alpha Move" is well
    // formed, yet it must not appear either.
    EXPECT_EQ(entries.size(), kCuratedEntries);
    for (const CatalogExercise& e : entries) EXPECT_EQ(e.id.substr(0, 6), "orlix:");
    const auto lines = CatalogLog::get().take();
    // Stops before lines[0] is read from an empty list. It also fixes that a failed load is logged
    // once, not once per record.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].first, log::Level::Error);
    // rfind with position 0 tests for a prefix without searching further. What follows "error="
    // depends on the kind of failure and is left open; it is printed if the check fails.
    EXPECT_EQ(lines[0].second.rfind("Failed to load vendored exercise catalogue error=", 0), 0u) << lines[0].second;
  }
}

TEST(CatalogBuild, ReadsBothRecordFormsAndDropsBlankAndRepeatedNames) {
  const std::vector<CatalogExercise> entries = catalog_build::build_catalog(R"([
      ["Alpha_Move", "Alpha Move", "cardio", null],
      ["Beta_Move", "  Beta Move ", "strength", "cable", ["glutes"]],
      {"id": "Blank", "name": "   ", "category": "strength", "equipment": null},
      {"id": "Squat_Again", "name": " SQUAT ", "category": "strength", "equipment": "barbell"},
      {"id": "Beta_2", "name": "beta move", "category": "cardio", "primaryMuscles": [], "extra": {"x": 1}}
  ])");
  // Two of the five records survive: the blank name is dropped, " SQUAT " equals a curated name
  // once trimmed and lower-cased, and "beta move" repeats the record before it.
  EXPECT_EQ(entries.size(), kCuratedEntries + 2);
  std::vector<std::string> external;
  for (const CatalogExercise& e : entries) {
    if (e.id.substr(0, 6) != "orlix:") external.push_back(e.id + " " + e.name);
  }
  // Beta_Move is kept and not Beta_2, so the first of two equal names wins, and its name is stored
  // without the outer spaces.
  EXPECT_EQ(external, (std::vector<std::string>{"free-exercise-db:Alpha_Move Alpha Move",
                                                "free-exercise-db:Beta_Move Beta Move"}));
  for (const CatalogExercise& e : entries) {
    if (e.id == "free-exercise-db:Alpha_Move") {
      // This record lists no muscles, so its own category decides, and the null equipment stays
      // absent.
      EXPECT_EQ(e.category, ExerciseCategory::Cardio);
      EXPECT_EQ(e.equipment, std::nullopt);
    }
    if (e.id == "free-exercise-db:Beta_Move") {
      // The record says "strength", but its muscle "glutes" gives the more precise category.
      EXPECT_EQ(e.category, ExerciseCategory::Glutes);
      EXPECT_EQ(e.equipment, "cable");
    }
  }
}

TEST(Catalog, IsBuiltOnceForEveryThread) {
  // Sized before the threads start, so each one writes to its own slot and the vector does not
  // move; no lock is needed.
  std::vector<const std::vector<CatalogExercise>*> seen(4);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < seen.size(); ++i) {
    // The index is captured by value because the loop goes on changing it while the thread runs.
    threads.emplace_back([&, i] { seen[i] = &catalog_exercises(); });
  }
  for (auto& t : threads) t.join();
  // Compares addresses, not contents: equal copies built by different threads would fail here.
  // Reading the slots is fine since join() has returned for every thread.
  for (const auto* s : seen) EXPECT_EQ(s, &catalog_exercises());
}

}  // namespace
}  // namespace orlix::fitness
