// The rule-based extraction: the workout-log detector, the workout built from the parser, the content-type
// guess, the shortening of titles, and the whole record for the texts a user actually dictates.
#include "enrichment/heuristic_extraction.h"

#include <gtest/gtest.h>

#include <set>

#include "records/extraction_items.h"
#include "orlix/core/testing/manual_clock.h"
#include "orlix/core/timestamp.h"

namespace orlix::enrichment::dictation {
namespace {

// Dereferences the parse result unchecked, so it is meant for valid literals only.
time::Timestamp at(std::string_view rfc3339) { return *time::parse_rfc3339(rfc3339); }

struct HeuristicExtractionTest : ::testing::Test {
  // Half an hour before midnight UTC, so a date taken in a zone east of UTC would come out as May
  // 2nd. The weekday matters for due dates such as "by friday".
  time::testing::ManualClock clock{at("2024-05-01T23:30:00Z")};  // a Wednesday
};

// Keeps the record's order, so comparing with a list also checks the order in which the tags were
// added.
std::vector<std::string> tag_names(const records::CoreExtraction& r) {
  std::vector<std::string> out;
  for (const auto& t : r.tags) out.push_back(t.name);
  return out;
}

std::vector<std::string> item_texts(const records::CoreExtraction& r) {
  std::vector<std::string> out;
  for (const auto& a : r.action_items) out.push_back(a.text);
  return out;
}

// One kind of evidence is not enough: "3x10 squats" has only the set notation, while "squat 3x10"
// adds an exercise word. A workout-log phrase is the exception and decides alone. The negative
// rows guard the word lists against loose matching, for instance "three" against the alias "row".
TEST(WorkoutLogDetector, NeedsTwoKindsOfEvidence) {
  const struct {
    const char* text;
    bool expected;
  } cases[] = {
      {"Bench 3 x 10 at 60 kg", true},         // set notation and an exercise word
      {"3x10 squats", false},                  // "squats" is no exercise word, and no strength word
      {"squat 3x10", true},                    // one-token set notation
      {"4 sets of 12 pushups", true},          // strength and exercise words
      {"run 5 km this morning", true},         // cardio and unit words
      {"ran 5 km", false},
      {"Séance de sport : rien de spécial", true},  // a workout-log phrase
      {"SÉANCE DE SPORT", true},                    // full Unicode lower-casing
      {"bench 99999999999x10", false},              // a number must fit 32 bits
      {"Développé couché 4 séries de 8 à 60 kg", true},  // a curated exercise's alias and a strength word
      {"three sets of keys by tomorrow", false},     // an alias ("row") counts as whole words only
      {"", false},
      {"!!! ...", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(enrichment::looks_like_workout_log(c.text), c.expected);
  }
}

TEST_F(HeuristicExtractionTest, WorkoutFromTheParserMergesNamesAndConvertsPounds) {
  auto w = enrichment::build_workout_data_from_parser("Bench press 3x5 at 100 lb, then squat 3x5 at 80 kg", clock);
  ASSERT_TRUE(w.has_value());
  ASSERT_FALSE(w->exercises.empty());
  // The loop looks for the converted weight in any exercise, so the test does not depend on the
  // order or the exact names the parser gives.
  bool saw_pounds = false;
  for (const auto& e : w->exercises) {
    SCOPED_TRACE(e.name);
    // 100 lb times 0.453592 is 45.3592 kg. The tolerance absorbs float rounding, and an exercise
    // without a weight is skipped before it is dereferenced.
    if (e.weight_kg && std::abs(*e.weight_kg - 45.3592F) < 1e-3F) saw_pounds = true;
  }
  EXPECT_TRUE(saw_pounds);
  EXPECT_EQ(w->workout_date, "2024-05-01");  // UTC, though it is already May 2nd in some zones

  // The two spellings differ only in their capital, so they must become one exercise that keeps
  // the first spelling. The sets of both mentions belong to it, hence at least two.
  auto merged = enrichment::build_workout_data_from_parser("Squat 3x5 at 100 kg. squat 3x5 at 110 kg", clock);
  ASSERT_TRUE(merged.has_value());
  ASSERT_EQ(merged->exercises.size(), 1u);
  EXPECT_EQ(merged->exercises[0].name, "Squat");
  EXPECT_GE(*merged->exercises[0].sets, 2u);

  EXPECT_FALSE(enrichment::build_workout_data_from_parser("I need to buy milk", clock).has_value());  // not a log
}

// The alias is stored under the curated English name, so French and English logs of one exercise
// share a name. The numbers are read from "4 séries de 8 à 60 kg" as sets, reps and weight.
TEST_F(HeuristicExtractionTest, AFrenchLogNamingACuratedExerciseIsAWorkout) {
  auto w = enrichment::build_workout_data_from_parser("Développé couché 4 séries de 8 à 60 kg", clock);
  ASSERT_TRUE(w.has_value());
  ASSERT_EQ(w->exercises.size(), 1u);
  EXPECT_EQ(w->exercises[0].name, "Bench Press");
  EXPECT_EQ(w->exercises[0].sets, 4u);
  EXPECT_EQ(w->exercises[0].reps, 8u);
  EXPECT_EQ(w->exercises[0].weight_kg, 60.0F);
}

// Durations under a minute are left out, so 59 seconds gives none. From a minute on, a started
// minute counts in full: 61 seconds is one minute and one second, stored as 2.
TEST_F(HeuristicExtractionTest, WorkoutDurationIsRoundedUpFromAMinute) {
  auto short_one = enrichment::build_workout_data_from_parser("Workout log: plank 59 seconds", clock);
  ASSERT_TRUE(short_one.has_value());
  EXPECT_EQ(short_one->duration_minutes, std::nullopt);
  auto long_one = enrichment::build_workout_data_from_parser("Workout log: plank 61 seconds", clock);
  ASSERT_TRUE(long_one.has_value());
  EXPECT_EQ(long_one->duration_minutes, 2u);
}

// The first row names two efforts, "hard" and "good", and only one can be stored. The words are
// matched as parts of longer words, which the second and third rows pin down, so adding a short
// word to a group can change the result for unrelated sentences.
TEST_F(HeuristicExtractionTest, EffortIsTheFirstGroupNamed) {
  const struct {
    const char* text;
    std::optional<ai::PerceivedEffort> effort;
  } cases[] = {
      {"squat 3x5 at 100 kg, it was hard but I felt good", ai::PerceivedEffort::Hard},
      {"squat 3x5 at 100 kg during the warm-up", ai::PerceivedEffort::Hard},  // "during" holds "dur"
      {"squat 3x5 at 100 kg, took a break", ai::PerceivedEffort::Moderate},   // "took" holds "ok"
      {"squat 3x5 at 100 kg all out", ai::PerceivedEffort::Max},
      {"squat 3x5 at 100 kg", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto w = enrichment::build_workout_data_from_parser(c.text, clock);
    ASSERT_TRUE(w.has_value());
    EXPECT_EQ(w->perceived_effort, c.effort);
  }
}

TEST(ContentTypeHeuristic, MeetingsNeedTwelveWordsAndEvidence) {
  const struct {
    const char* text;
    std::size_t action_items;
    ai::NoteContentType expected;
  } cases[] = {
      {"speaker 0: hello there. speaker 1: hi, how are you doing", 0, ai::NoteContentType::Other},  // 11 words
      {"speaker 0: hello there. speaker 1: hi, how are you doing today", 0, ai::NoteContentType::Meeting},
      {"speaker 0: hello there. speaker 0: hi, how are you doing today", 0, ai::NoteContentType::Other},
      {"We discussed the budget during the team call and agreed on next steps", 0, ai::NoteContentType::Meeting},
      {"We discussed the budget", 0, ai::NoteContentType::Other},
      {"We discussed the budget at length and then we had lunch together in town", 0,
       ai::NoteContentType::Other},  // a discussion phrase without a meeting context
      {"Meeting notes: one two three four five six seven eight nine ten", 0, ai::NoteContentType::Meeting},
      {"todo: buy milk", 0, ai::NoteContentType::Task},
      {"call the bank", 1, ai::NoteContentType::Task},
      {"Today I walked along the river", 0, ai::NoteContentType::Journal},
      {"nothing in particular", 0, ai::NoteContentType::Other},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(enrichment::infer_content_type_heuristic(c.text, nullptr, c.action_items), c.expected);
  }
  // An empty workout is enough: the pointer being set decides before the text is looked at, so
  // "meeting notes" does not matter here.
  ai::WorkoutData workout;
  EXPECT_EQ(enrichment::infer_content_type_heuristic("meeting notes", &workout, 0), ai::NoteContentType::Workout);
}

// The ellipsis counts towards the limit: seven letters with a limit of 6 become five letters and
// the ellipsis, six code points in all. A text of exactly 6 is left whole, and a limit of 0 leaves
// no room even for the ellipsis.
TEST(TruncateWithEllipsis, KeepsExactlyTheLimit) {
  EXPECT_EQ(enrichment::truncate_with_ellipsis("short", 80), "short");
  EXPECT_EQ(enrichment::truncate_with_ellipsis("abcdef", 6), "abcdef");
  EXPECT_EQ(enrichment::truncate_with_ellipsis("abcdefg", 6), "abcde\u2026");
  EXPECT_EQ(enrichment::truncate_with_ellipsis("ééééééé", 6), "ééééé\u2026");  // code points, not bytes
  EXPECT_EQ(enrichment::truncate_with_ellipsis("abc", 0), "");
}

// Names are compared trimmed and without regard to capitals, and the first one stays as it was
// written, apart from the spaces around it. The later "SHOPPING" is refused although its
// confidence is higher, 0.9 against 0.78. A name of spaces alone is refused as well.
TEST(PushUniqueExtractionItem, OneNameOnceWhateverItsCapitals) {
  std::set<std::string> seen;
  std::vector<ai::Tag> tags;
  EXPECT_TRUE(records::push_unique_extraction_item(seen, tags, "  Shopping ", ai::TagCategory::Topic, 0.78F));
  EXPECT_FALSE(records::push_unique_extraction_item(seen, tags, "SHOPPING", ai::TagCategory::Custom, 0.9F));
  EXPECT_FALSE(records::push_unique_extraction_item(seen, tags, "   ", ai::TagCategory::Topic, 0.9F));
  ASSERT_EQ(tags.size(), 1u);
  EXPECT_EQ(tags[0].name, "Shopping");
  EXPECT_EQ(tags[0].category, ai::TagCategory::Topic);
}

TEST_F(HeuristicExtractionTest, ShoppingListKeepsItsItemsWithoutTheHeading) {
  const auto r = enrichment::heuristic_core_extraction("Shopping list: milk, eggs, bread", clock);
  EXPECT_EQ(item_texts(r), (std::vector<std::string>{"eggs", "bread"}));
  EXPECT_EQ(r.content_type, ai::NoteContentType::Task);
  EXPECT_EQ(tag_names(r), (std::vector<std::string>{"tasks", "shopping", "action-items"}));
  EXPECT_EQ(r.title, "Tasks - Shopping list: milk, eggs, bread");

  // Fifteen items go in and twelve come out. The last one kept is "item12", so the limit cuts the
  // end of the list and not its beginning.
  std::string long_list = "Shopping list";
  for (int i = 1; i <= 15; ++i) long_list += ", item" + std::to_string(i);
  const auto many = enrichment::heuristic_core_extraction(long_list, clock);
  ASSERT_EQ(many.action_items.size(), 12u);
  EXPECT_EQ(many.action_items.back().text, "item12");
  EXPECT_EQ(many.action_items.back().priority, ai::ActionItemPriority::Medium);
}

// The hint is made of the words after "project" or "projet" up to a filler: "for" ends the first
// and "du" the second, where the leading "de" is skipped. When a mention is followed directly by a
// filler, as in "the project is late", the search goes on to the next mention.
TEST_F(HeuristicExtractionTest, ProjectHintStopsAtFillers) {
  EXPECT_EQ(enrichment::heuristic_core_extraction("Update on project Apollo launch plan for Q3", clock).project_hint,
            "Apollo launch plan");
  EXPECT_EQ(enrichment::heuristic_core_extraction("projet de refonte du site", clock).project_hint, "refonte");
  EXPECT_EQ(enrichment::heuristic_core_extraction("the project is late. Project Zeus rocks", clock).project_hint, "Zeus rocks");
  EXPECT_EQ(enrichment::heuristic_core_extraction("no hint here", clock).project_hint, std::nullopt);
  const auto tagged = enrichment::heuristic_core_extraction("Update on project Apollo launch plan for Q3", clock);
  ASSERT_FALSE(tagged.tags.empty());
  // The hint also becomes a tag of its own category, added after the others.
  EXPECT_EQ(tagged.tags.back().name, "Apollo launch plan");
  EXPECT_EQ(tagged.tags.back().category, ai::TagCategory::Project);
}

// Empty text and text of white space take the same path, so a note always has a title and a
// summary to show.
TEST_F(HeuristicExtractionTest, BlankTextGivesTheFallbackTexts) {
  for (const char* blank : {"", "  \n\t "}) {
    const auto r = enrichment::heuristic_core_extraction(blank, clock);
    EXPECT_EQ(r.title, "Voice note");
    EXPECT_EQ(r.summary, "No clear content extracted.");
    EXPECT_EQ(r.content_type, ai::NoteContentType::Other);
    EXPECT_TRUE(r.tags.empty());
    EXPECT_EQ(r.prompt_version, "heuristic-v1");
    EXPECT_EQ(r.source, records::CoreExtractionSource::Heuristic);
    EXPECT_FALSE(r.embedding.has_value());
    EXPECT_FALSE(r.meeting_recap.has_value());
  }
}

TEST_F(HeuristicExtractionTest, TitleTakesSevenWordsOfTheFirstSentenceAndEightyCharacters) {
  EXPECT_EQ(enrichment::heuristic_core_extraction("one two three four five six seven eight nine ten. More", clock).title,
            "one two three four five six seven");
  // 7 times 12 letters plus 6 spaces is 90, so the seven-word limit alone does not bring the title
  // under 80 characters. The title keeps 79 of them plus the ellipsis, while the summary keeps the
  // sentence whole.
  const std::string word(12, 'w');  // seven words of 12 characters and six spaces: 90 characters
  std::string sentence;
  for (int i = 0; i < 7; ++i) sentence += (i ? " " : "") + word;
  const auto r = enrichment::heuristic_core_extraction(sentence, clock);
  EXPECT_EQ(r.title, sentence.substr(0, 79) + "\u2026");
  EXPECT_EQ(r.summary, sentence);
}

TEST_F(HeuristicExtractionTest, CaptureTranscriptGivesTasksWithDueDates) {
  const auto r = enrichment::heuristic_core_extraction(
      "Shopping list: milk, eggs, bread. todo: call the plumber by friday. I will send the report.", clock);
  EXPECT_EQ(r.title, "Tasks - Shopping list: milk, eggs, bread");
  EXPECT_EQ(r.summary, "Shopping list: milk, eggs, bread. todo: call the plumber by friday. I will send the report.");
  EXPECT_EQ(tag_names(r), (std::vector<std::string>{"tasks", "shopping", "action-items"}));
  ASSERT_EQ(item_texts(r), (std::vector<std::string>{"call the plumber by friday", "send the report"}));
  // The clock stands on Wednesday, May 1st, so the coming Friday is May 3rd.
  EXPECT_EQ(r.action_items[0].due_date, "2024-05-03");
}

// A parsed workout decides the content type, and through it the tags and the prefix of the title.
TEST_F(HeuristicExtractionTest, WorkoutTextIsTaggedAndTitledAsAWorkout) {
  const auto r = enrichment::heuristic_core_extraction("Squat 3x5 at 100 kg", clock);
  ASSERT_TRUE(r.workout_data.has_value());
  EXPECT_EQ(r.content_type, ai::NoteContentType::Workout);
  EXPECT_EQ(tag_names(r), (std::vector<std::string>{"workout", "fitness", "exercise"}));
  EXPECT_EQ(r.title, "Workout - Squat 3x5 at 100 kg");
}

}  // namespace
}  // namespace orlix::enrichment::dictation
