/*
 * Turns keys, free text and exercise names into sport and category values, and sums up a list of
 * categories as one sport. Keys are normalised and then looked up in a table, while sentences and
 * names are searched for keywords in a fixed order in which the first hit wins, so that order is
 * part of the result. An unknown key or sentence gives nothing, an unknown name gives Other, and
 * categories that do not agree give Mixed. No state is kept between calls.
 */
#include "orlix/fitness/detection.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>

#include "orlix/core/lowercase.h"
#include "orlix/core/utf8.h"
#include "orlix/core/white_space.h"
#include "orlix/core/words.h"
#include "text_contains.h"

namespace orlix::fitness {
namespace {

using Category = ExerciseCategory;

// Trimmed, A-Z lower-cased (every other character kept, so 'É' stays), "-" and " " made "_".
std::string normalize_key(std::string_view key) {
  std::string out(text::trim_white_space(key));
  for (char& c : out) {
    // Working byte by byte is enough, since the bytes of a multi-byte UTF-8 character are never
    // A-Z, "-" or a space.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c == '-' || c == ' ') c = '_';
  }
  return out;
}

bool contains_any(std::string_view haystack, std::initializer_list<std::string_view> needles) {
  return std::any_of(needles.begin(), needles.end(), [&](std::string_view n) { return contains(haystack, n); });
}

// Lower-cased words of letters and digits joined by one space: 'Cross-fit!' becomes 'cross fit'.
std::string words_of(std::string_view text) {
  const std::string lower = text::to_lowercase(text::trim_white_space(text));
  std::string spaced;
  spaced.reserve(lower.size());
  for (std::size_t pos = 0; pos < lower.size();) {
    const std::size_t begin = pos;
    // Reading a character moves `pos` past it, so the bytes from `begin` to `pos` are that whole
    // character, accented letters included. Punctuation and invalid bytes become a space and so
    // end a word.
    const char32_t c = text::utf8::next(lower, pos);
    if (c != text::utf8::kInvalid && text::is_alphanumeric(c)) {
      spaced.append(lower, begin, pos - begin);
    } else {
      spaced += ' ';
    }
  }
  return text::collapse_white_space(spaced);
}

// Expects text from words_of, where a space is the one separator. A hit inside a longer word moves
// the search on by one byte: for "run" in "brunch run", the hit at 1 fails because "b" stands
// before it, and the hit at 7 succeeds because it follows a space and ends the text.
bool has_word(std::string_view words, std::string_view word) {
  for (std::size_t from = 0; (from = words.find(word, from)) != std::string_view::npos; ++from) {
    const bool starts = from == 0 || words[from - 1] == ' ';
    const std::size_t end = from + word.size();
    const bool ends = end == words.size() || words[end] == ' ';
    if (starts && ends) return true;
  }
  return false;
}

bool is_one_of(Category c, std::initializer_list<Category> set) {
  return std::find(set.begin(), set.end(), c) != set.end();
}

// Rowing, SkiErg and Other give nothing, which sport_from_exercise_categories takes as no opinion
// rather than as a disagreement.
std::optional<SportType> sport_of_category(Category c) {
  switch (c) {
    case Category::Chest:
    case Category::Back:
    case Category::Shoulders:
    case Category::Arms:
    case Category::Legs:
    case Category::Core:
    case Category::Glutes: return SportType::Strength;
    case Category::Olympic: return SportType::Weightlifting;
    case Category::Crossfit:
    case Category::Gymnastics: return SportType::Crossfit;
    case Category::Plyometric:
    case Category::Cardio: return SportType::Hiit;
    case Category::Hyrox: return SportType::Hyrox;
    case Category::Running: return SportType::Running;
    case Category::Cycling: return SportType::Cycling;
    case Category::Swimming: return SportType::Swimming;
    case Category::Mobility:
    case Category::Stretching: return SportType::Mobility;
    case Category::Rowing:
    case Category::SkiErg:
    case Category::Other: return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

std::optional<SportType> sport_type_from_key(std::string_view key) {
  static constexpr std::pair<std::string_view, SportType> kKeys[] = {
      {"strength", SportType::Strength},
      {"strength_training", SportType::Strength},
      {"weightlifting", SportType::Weightlifting},
      {"olympic_weightlifting", SportType::Weightlifting},
      {"halterophilie", SportType::Weightlifting},
      {"haltérophilie", SportType::Weightlifting},
      {"crossfit", SportType::Crossfit},
      {"hyrox", SportType::Hyrox},
      {"running", SportType::Running},
      {"run", SportType::Running},
      {"swimming", SportType::Swimming},
      {"swim", SportType::Swimming},
      {"cycling", SportType::Cycling},
      {"bike", SportType::Cycling},
      {"triathlon", SportType::Triathlon},
      {"hiit", SportType::Hiit},
      {"interval_training", SportType::Hiit},
      {"yoga", SportType::Yoga},
      {"mobility", SportType::Mobility},
      {"stretching", SportType::Mobility},
      {"mixed", SportType::Mixed},
      {"other", SportType::Other},
  };
  // The table is compared with the normalised key, so its entries must be lower case with "_" for
  // spaces and hyphens, or they cannot match. " Olympic-Weightlifting " becomes
  // "olympic_weightlifting" and gives Weightlifting.
  const std::string normalized = normalize_key(key);
  for (const auto& [k, sport] : kKeys) {
    if (normalized == k) return sport;
  }
  return std::nullopt;
}

// The order of the table decides, not the order of the words in the text: "Run, then swim" gives
// Swimming because "swim" is listed before "run".
std::optional<SportType> detect_sport_in_text(std::string_view text) {
  static constexpr std::pair<std::string_view, SportType> kKeywords[] = {
      {"hyrox", SportType::Hyrox},
      {"triathlon", SportType::Triathlon},
      {"crossfit", SportType::Crossfit},
      {"cross fit", SportType::Crossfit},
      {"weightlifting", SportType::Weightlifting},
      {"weight lifting", SportType::Weightlifting},
      {"haltéro", SportType::Weightlifting},
      {"haltero", SportType::Weightlifting},
      {"olympic", SportType::Weightlifting},
      {"swim", SportType::Swimming},
      {"natation", SportType::Swimming},
      {"cycling", SportType::Cycling},
      {"vélo", SportType::Cycling},
      {"velo", SportType::Cycling},
      {"bike", SportType::Cycling},
      {"running", SportType::Running},
      {"course", SportType::Running},
      {"footing", SportType::Running},
      {"run", SportType::Running},
      {"hiit", SportType::Hiit},
      {"yoga", SportType::Yoga},
      {"mobility", SportType::Mobility},
      {"mobilité", SportType::Mobility},
      {"mobilite", SportType::Mobility},
      {"strength", SportType::Strength},
      {"musculation", SportType::Strength},
      {"force", SportType::Strength},
  };
  const std::string words = words_of(text);
  for (const auto& [keyword, sport] : kKeywords) {
    // Short keywords would turn up inside unrelated words ("brunch"), so they count only as whole words.
    const bool whole_word = text::count_code_points(keyword) <= 4;
    // The length is counted in code points, so "vélo" counts as 4 although it takes 5 bytes, and
    // is held to whole words just as "velo" is.
    if (whole_word ? has_word(words, keyword) : contains(words, keyword)) return sport;
  }
  return std::nullopt;
}

std::optional<ExerciseCategory> exercise_category_from_key(std::string_view key) {
  return kExerciseCategoryTexts.find(normalize_key(key));
}

// Tests the lower-cased name against one group of keywords after another and returns at the first
// hit. Later groups hold broader keywords that also occur in names meant for earlier ones, so
// moving a group changes results: "pull up" is Gymnastics only because that test runs before the
// "pull" of Back.
ExerciseCategory exercise_category_from_name(std::string_view name) {
  const std::string n = text::to_lowercase(name);
  if (contains_any(n, {"snatch", "clean", "jerk", "power clean"})) return Category::Olympic;
  // A "burpee broad jump" stops here, while a plain "burpee" goes on to Plyometric. Lunges count
  // only with a sandbag; "walking lunges" goes on to Legs through "lunge".
  if (contains_any(n, {"sled", "ski erg", "burpee broad", "farmers"}) ||
      (contains(n, "lunges") && contains(n, "sandbag"))) {
    return Category::Hyrox;
  }
  if (contains_any(n, {"wall ball", "thrusters", "kipping", "toes to bar", "muscle up", "handstand",
                       "double under", "amrap", "emom"})) {
    return Category::Crossfit;
  }
  if (contains_any(n, {"pull up", "pullup", "ring", "bar muscle", "muscle-up"})) return Category::Gymnastics;
  if (contains_any(n, {"run", "jog", "sprint", "5k", "10k", "marathon"})) return Category::Running;
  if (contains_any(n, {"bike", "cycling", "spin", "assault bike"})) return Category::Cycling;
  if (contains_any(n, {"swim", "freestyle", "backstroke", "breaststroke", "butterfly"})) return Category::Swimming;
  // Must stay ahead of the Back test, which accepts "row" alone: "row erg" is Rowing, and "barbell
  // row" has neither second keyword and ends up as Back.
  if (contains(n, "row") && contains_any(n, {"erg", "machine"})) return Category::Rowing;
  // Catches spellings such as "skierg"; "ski erg" in two words has already returned Hyrox.
  if (contains(n, "ski")) return Category::SkiErg;
  if (contains_any(n, {"box jump", "jump", "burpee", "plyo"})) return Category::Plyometric;
  if (contains_any(n, {"stretch", "mobility", "foam roll"})) return Category::Mobility;
  if (contains_any(n, {"bench", "chest", "fly"}) || (contains(n, "push") && contains(n, "up"))) {
    return Category::Chest;
  }
  if (contains_any(n, {"row", "pull", "lat", "deadlift"})) return Category::Back;
  if (contains(n, "shoulder") || (contains(n, "press") && !contains(n, "bench")) || contains(n, "delt") ||
      contains(n, "ohp")) {
    return Category::Shoulders;
  }
  if (contains_any(n, {"curl", "tricep", "bicep"})) return Category::Arms;
  if (contains_any(n, {"squat", "leg", "lunge", "calf", "hamstring", "quad"})) return Category::Legs;
  if (contains_any(n, {"glute", "hip thrust", "kickback"})) return Category::Glutes;
  // "ab" also occurs inside other words, so it is tried late: "cable curl" has already returned
  // Arms by its "curl".
  if (contains_any(n, {"ab", "core", "plank", "crunch", "sit up"})) return Category::Core;
  if (contains_any(n, {"cardio", "treadmill"})) return Category::Cardio;
  return Category::Other;
}

// Hyrox, then Crossfit, decides alone whatever else is in the list. The two mixtures tested next
// would otherwise end as Mixed, and the rest must agree on one sport.
SportType sport_from_exercise_categories(std::span<const ExerciseCategory> categories) {
  const auto any = [&](Category c) { return std::find(categories.begin(), categories.end(), c) != categories.end(); };
  const auto all_in = [&](std::initializer_list<Category> set) {
    return std::all_of(categories.begin(), categories.end(), [&](Category c) { return is_one_of(c, set); });
  };

  if (any(Category::Hyrox)) return SportType::Hyrox;
  if (any(Category::Crossfit)) return SportType::Crossfit;
  // Strength work beside an Olympic lift still counts as Weightlifting. Without this step, Olympic
  // and Legs would give Weightlifting against Strength, hence Mixed.
  if (any(Category::Olympic) && all_in({Category::Chest, Category::Back, Category::Shoulders, Category::Arms,
                                        Category::Legs, Category::Core, Category::Glutes, Category::Olympic,
                                        Category::Other})) {
    return SportType::Weightlifting;
  }
  // Counts different disciplines, not entries: two Running entries make 1, Running with Cycling
  // makes 2.
  const int endurance = int{any(Category::Running)} + int{any(Category::Cycling)} + int{any(Category::Swimming)};
  if (endurance >= 2 &&
      all_in({Category::Running, Category::Cycling, Category::Swimming, Category::Cardio, Category::Other})) {
    return SportType::Triathlon;
  }

  std::optional<SportType> agreed;
  for (Category c : categories) {
    const std::optional<SportType> sport = sport_of_category(c);
    // A category without a sport is passed over, so Running with Rowing still gives Running.
    if (!sport) continue;
    if (agreed && *agreed != *sport) return SportType::Mixed;
    agreed = sport;
  }
  // Nothing was agreed when the list is empty or holds only categories without a sport, and the
  // answer is then Mixed.
  return agreed.value_or(SportType::Mixed);
}

}  // namespace orlix::fitness
