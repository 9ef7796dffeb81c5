// The curated exercise list: its size, order, ids and the duplicates the order decides.
#include "orlix/fitness/seed.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>

#include "orlix/core/lowercase.h"

namespace orlix::fitness {
namespace {

// "orlix:" and the name lower-cased with every run of other characters than letters and digits as one "-".
std::string slug_id(std::string_view name) {
  std::string out = "orlix:";
  // Remembers a pending dash instead of writing it at once, so a run of several characters gives a
  // single "-". A run at the start also leaves one, right after the colon.
  bool separator = false;
  for (char c : name) {
    // The cast is needed because isalnum and tolower are undefined for negative char values, which
    // bytes outside ASCII can have.
    if (std::isalnum(static_cast<unsigned char>(c))) {
      if (separator) out += '-';
      separator = false;
      out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    } else {
      separator = true;
    }
  }
  // A run at the end has no following letter to trigger its dash, so it is written here: "Row
  // (Erg)" becomes "orlix:row-erg-".
  if (separator) out += '-';
  return out;
}

// The 1-based position of the first entry whose name or alias equals `text`, compared lower-cased.
std::size_t first_entry_named(const std::vector<SeedExercise>& list, std::string_view text) {
  // `text` must already be lower-cased, as only the list side is converted. Name and aliases of
  // one entry are tried before the next entry, so an early alias wins over a later name. The
  // parameter does not hide the namespace in text::to_lowercase, because lookup before "::"
  // ignores variables. No match gives 0, which is no valid position.
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (text::to_lowercase(list[i].name) == text) return i + 1;
    for (const std::string& alias : list[i].aliases) {
      if (text::to_lowercase(alias) == text) return i + 1;
    }
  }
  return 0;
}

TEST(CuratedList, Holds146EntriesWithSlugIdsAndNoOtherCategory) {
  const std::vector<SeedExercise> list = seed::get_exercises();
  // Fatal on a wrong size, since the lines below read the first and last entries.
  ASSERT_EQ(list.size(), 146u);
  EXPECT_EQ(list.front().id, "orlix:bench-press");
  EXPECT_EQ(list.back().id, "orlix:marathon");
  EXPECT_EQ(list.back().category, ExerciseCategory::Cardio);

  std::size_t aliases = 0;
  std::map<ExerciseCategory, int> per_category;
  for (const SeedExercise& e : list) {
    SCOPED_TRACE(e.name);
    EXPECT_EQ(e.id, slug_id(e.name));
    EXPECT_NE(e.category, ExerciseCategory::Other);
    EXPECT_FALSE(e.aliases.empty());
    for (const std::string& alias : e.aliases) EXPECT_FALSE(alias.empty());
    aliases += e.aliases.size();
    ++per_category[e.category];
  }
  EXPECT_EQ(aliases, 385u);
  // Checks the helper itself on an apostrophe, which separates like a space.
  EXPECT_EQ(slug_id("World's Greatest Stretch"), "orlix:world-s-greatest-stretch");

  // The counts add up to the 146 entries. Whole maps are compared, so a category missing here
  // fails the test just as a wrong count does.
  const std::map<ExerciseCategory, int> kCounts = {
      {ExerciseCategory::Crossfit, 21}, {ExerciseCategory::Olympic, 11},   {ExerciseCategory::Hyrox, 11},
      {ExerciseCategory::Core, 11},     {ExerciseCategory::Chest, 9},      {ExerciseCategory::Back, 9},
      {ExerciseCategory::Legs, 9},      {ExerciseCategory::Gymnastics, 9}, {ExerciseCategory::Arms, 8},
      {ExerciseCategory::Shoulders, 7}, {ExerciseCategory::Running, 7},    {ExerciseCategory::Cardio, 7},
      {ExerciseCategory::Swimming, 6},  {ExerciseCategory::Plyometric, 6}, {ExerciseCategory::Mobility, 5},
      {ExerciseCategory::Glutes, 3},    {ExerciseCategory::Cycling, 3},    {ExerciseCategory::Stretching, 2},
      {ExerciseCategory::Rowing, 1},    {ExerciseCategory::SkiErg, 1},
  };
  EXPECT_EQ(per_category, kCounts);
}

TEST(CuratedList, OnlyTheFiveKnownIdsRepeat) {
  const std::vector<SeedExercise> list = seed::get_exercises();
  std::map<std::string, std::vector<std::size_t>> positions;
  // Positions are 1-based and gathered in list order, so each vector is ascending.
  for (std::size_t i = 0; i < list.size(); ++i) positions[list[i].id].push_back(i + 1);
  std::map<std::string, std::vector<std::size_t>> repeated;
  for (const auto& [id, at] : positions) {
    if (at.size() > 1) repeated[id] = at;
  }
  const std::map<std::string, std::vector<std::size_t>> kRepeated = {
      {"orlix:ski-erg", {70, 89}},      {"orlix:5k-run", {81, 143}}, {"orlix:10k-run", {82, 144}},
      {"orlix:half-marathon", {83, 145}}, {"orlix:marathon", {84, 146}},
  };
  // Equality of the whole map catches a new duplicate as well as one that vanished or moved.
  EXPECT_EQ(repeated, kRepeated);
}

TEST(CuratedList, SharedNamesBelongToTheEarlierEntry) {
  const std::vector<SeedExercise> list = seed::get_exercises();
  struct Case {
    std::string_view text;
    std::size_t entry;
  };
  // Inserting or moving an entry shifts these positions. "marathon", for instance, must find entry
  // 84 although entry 146 has the same id.
  const Case kCases[] = {
      {"ski", 70},  {"ski machine", 70}, {"row", 74},        {"erg", 74},     {"concept 2", 74}, {"wall ball", 57},
      {"wb", 57},   {"5k", 81},          {"10k", 82},        {"half marathon", 83}, {"marathon", 84},
      {"butterfly", 96}, {"du", 60},     {"développé couché", 1}, {"sdt", 10},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(first_entry_named(list, c.text), c.entry);
  }
  // Indexes are one less than positions: list[69] is entry 70, the owner of "ski", and list[88] is
  // entry 89, which repeats its id under another category.
  EXPECT_EQ(list[69].category, ExerciseCategory::Hyrox);
  EXPECT_EQ(list[73].category, ExerciseCategory::Hyrox);
  EXPECT_EQ(list[87].category, ExerciseCategory::Rowing);
  EXPECT_EQ(list[88].category, ExerciseCategory::SkiErg);
}

TEST(Equipment, KeysFollowTheEnumerationOrder) {
  const std::string_view kKeys[] = {"none",        "barbell", "dumbbell", "kettlebell", "machine",      "cable",
                                    "band",        "medicine_ball", "wall_ball", "pull_up_bar", "rings", "box",
                                    "rower",       "ski_erg", "assault_bike", "sled", "treadmill", "bike", "rope",
                                    "other"};
  // The index is cast straight to the enumeration, so the keys must stand in the order of its
  // values, starting at 0. An enumerator inserted in the middle shifts all the keys after it.
  for (std::size_t i = 0; i < std::size(kKeys); ++i) {
    EXPECT_EQ(equipment_key(static_cast<Equipment>(i)), kKeys[i]);
  }
  // Index 56 is entry 57, the one that "wall ball" and "wb" resolve to above.
  EXPECT_EQ(seed::get_exercises()[56].equipment, Equipment::WallBall);
}

}  // namespace
}  // namespace orlix::fitness
