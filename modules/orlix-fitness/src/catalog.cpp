/*
 * Builds one catalogue from the curated list and an external dataset, then answers lookups by id,
 * by exact name and by similar name. The build runs once, on first use; afterwards the vector is
 * only read, so returned pointers and views stay valid for the rest of the process. Names pass
 * through normalize_exercise_name on both sides of a comparison, so case, punctuation and French
 * accents do not matter. canonical_exercise_name takes the first exact hit, whereas
 * reconcile_exercise_name scores the whole catalogue and gives up when the two best are too close.
 */
#include "orlix/fitness/catalog.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <tuple>
#include <utility>

#include "catalog_build.h"
#include "jaro_winkler.h"
#include "orlix/core/log.h"
#include "orlix/core/lowercase.h"
#include "orlix/core/utf8.h"
#include "orlix/core/white_space.h"
#include "orlix/core/words.h"
#include "orlix/fitness/detection.h"
#include "orlix/fitness/seed.h"
#include "orlix/json/convert.h"
#include "orlix/json/record.h"

namespace orlix::fitness {
namespace {

// One record of the external exercise dataset, as an object or as an array of the five values in this order
// (the muscles may be left out; the equipment must be there, null allowed).
struct ExternalExercise {
  std::string id;
  std::string name;
  std::string category;
  std::optional<std::string> equipment;
  std::vector<std::string> primary_muscles;
};

}  // namespace
}  // namespace orlix::fitness

// The specialisation has to sit in a scope that encloses orlix::json, so the fitness namespace is
// closed above and reopened below.
template <>
struct orlix::json::Record<orlix::fitness::ExternalExercise> {
  using M = orlix::fitness::ExternalExercise;
  static constexpr std::string_view name = "ExternalExercise";
  static constexpr auto fields = std::tuple{
      json::required("id", &M::id),
      json::required("name", &M::name),
      json::required("category", &M::category),
      json::optional("equipment", &M::equipment),
      json::defaulted("primaryMuscles", &M::primary_muscles),
  };
};

namespace orlix::fitness {
namespace {

constexpr std::string_view kExternalIdPrefix = "free-exercise-db:";

constexpr double kCandidateFloor = 0.84;
constexpr double kLongQueryThreshold = 0.90;
constexpr double kShortQueryThreshold = 0.94;
constexpr std::size_t kShortQueryCharacters = 6;
constexpr double kRequiredMargin = 0.025;

// Words that qualify how an exercise was done rather than which exercise it is.
constexpr std::string_view kIgnoredNameWords[] = {"rep",    "reps",      "prise",      "prone",      "strict",
                                                  "stricte", "stricts",   "strictes",   "pronation",  "repetition",
                                                  "repetitions"};

// The category of an external record whose name says nothing: its dataset category, else its first known
// muscle.
ExerciseCategory external_category(const ExternalExercise& record, std::string_view trimmed_name) {
  // The name outranks the dataset's own category, so a "cardio" record whose name is recognised
  // keeps the category of its name.
  if (const ExerciseCategory by_name = exercise_category_from_name(trimmed_name); by_name != ExerciseCategory::Other) {
    return by_name;
  }
  if (record.category == "cardio") return ExerciseCategory::Cardio;
  if (record.category == "stretching") return ExerciseCategory::Stretching;
  if (record.category == "plyometrics") return ExerciseCategory::Plyometric;
  if (record.category == "olympic weightlifting") return ExerciseCategory::Olympic;
  static constexpr std::pair<std::string_view, ExerciseCategory> kMuscles[] = {
      {"lats", ExerciseCategory::Back},        {"neck", ExerciseCategory::Back},
      {"traps", ExerciseCategory::Back},       {"lower back", ExerciseCategory::Back},
      {"middle back", ExerciseCategory::Back}, {"chest", ExerciseCategory::Chest},
      {"glutes", ExerciseCategory::Glutes},    {"calves", ExerciseCategory::Legs},
      {"adductors", ExerciseCategory::Legs},   {"abductors", ExerciseCategory::Legs},
      {"hamstrings", ExerciseCategory::Legs},  {"quadriceps", ExerciseCategory::Legs},
      {"biceps", ExerciseCategory::Arms},      {"triceps", ExerciseCategory::Arms},
      {"forearms", ExerciseCategory::Arms},    {"shoulders", ExerciseCategory::Shoulders},
      {"abdominals", ExerciseCategory::Core},
  };
  // The record's muscle order decides, not the table's: "triceps" before "chest" gives Arms.
  for (const std::string& muscle : record.primary_muscles) {
    for (const auto& [known, category] : kMuscles) {
      if (muscle == known) return category;
    }
  }
  return ExerciseCategory::Other;
}

// Entries in the order offered; the first of a name wins, later ones are dropped with their aliases.
class EntryCollector {
 public:
  void add(CatalogExercise entry) {
    if (text::trim_white_space(entry.id).empty()) return;
    std::string key = text::to_lowercase(text::trim_white_space(entry.name));
    // insert reports false for a name already taken, and the entry is dropped. Names are compared
    // trimmed and lower-cased but with accents and punctuation kept, so "Pull-Up" and "Pull Up"
    // are two entries.
    if (key.empty() || !seen_.insert(std::move(key)).second) return;
    entries_.push_back(std::move(entry));
  }
  std::vector<CatalogExercise> take() && { return std::move(entries_); }

 private:
  std::set<std::string, std::less<>> seen_;
  std::vector<CatalogExercise> entries_;
};

// Folds the lower-case accented Latin letters of French (and their neighbours) to their base letter.
char32_t fold_accent(char32_t c) {
  // Expects lower-case input: 'É' would come back unchanged, which is why normalize_exercise_name
  // lower-cases first.
  switch (c) {
    case U'à': case U'á': case U'â': case U'ã': case U'ä': return U'a';
    case U'ç': return U'c';
    case U'è': case U'é': case U'ê': case U'ë': return U'e';
    case U'í': case U'î': case U'ï': return U'i';
    case U'ó': case U'ô': case U'õ': case U'ö': return U'o';
    case U'ù': case U'ú': case U'û': case U'ü': return U'u';
    case U'ÿ': return U'y';
    default: return c;
  }
}

const std::vector<CatalogExercise>& the_catalog() {
  static std::once_flag once;
  static const std::vector<CatalogExercise>* catalog = nullptr;
  // Concurrent first callers wait here until the build is done. If it throws, the flag stays unset
  // and the next call builds again.
  std::call_once(once, [] {
    catalog = new std::vector<CatalogExercise>(catalog_build::build_catalog(
        catalog_build::exercise_catalogue));  // never freed: references outlive static destruction
  });
  return *catalog;
}

}  // namespace

namespace catalog_build {

// Brings the dataset's wording to the form of equipment_key, as in "medicine ball" to
// "medicine_ball". A value without a counterpart there passes through, and absent stays absent
// rather than becoming "none".
std::optional<std::string> external_equipment_key(const std::optional<std::string>& equipment) {
  if (!equipment) return std::nullopt;
  std::string key = text::to_lowercase(text::trim_white_space(*equipment));
  if (key == "e-z curl bar") return "barbell";
  if (key == "body only") return "none";
  std::replace(key.begin(), key.end(), ' ', '_');
  return key;
}

bool accepts_match(double best, double runner_up, std::size_t query_characters) {
  const double threshold = query_characters > kShortQueryCharacters ? kLongQueryThreshold : kShortQueryThreshold;
  // Six characters still count as short. A seven-character query with best 0.92 clears 0.90, but a
  // runner-up at 0.90 leaves 0.02 and the match is refused.
  return best >= threshold && best - runner_up >= kRequiredMargin;
}

std::vector<CatalogExercise> build_catalog(std::string_view external_json) {
  EntryCollector collector;
  // Curated entries go in first so that they win over external records of the same name.
  // get_exercises returns a fresh copy, so its strings can be moved out.
  for (SeedExercise& seed : seed::get_exercises()) {
    collector.add(CatalogExercise{.id = std::move(seed.id),
                                  .name = std::move(seed.name),
                                  .aliases = std::move(seed.aliases),
                                  .equipment = std::string(equipment_key(seed.equipment)),
                                  .category = seed.category});
  }

  auto records = json::from_text<std::vector<ExternalExercise>>(external_json);
  // A dataset that does not parse is logged, and the catalogue then holds the curated entries
  // alone.
  if (!records) {
    log::error(kLogTarget, "Failed to load vendored exercise catalogue error={}", records.error().to_string());
  } else {
    for (const ExternalExercise& record : *records) {
      const std::string_view name = text::trim_white_space(record.name);
      if (name.empty()) continue;
      collector.add(CatalogExercise{.id = std::string(kExternalIdPrefix) + record.id,
                                    .name = std::string(name),
                                    .aliases = {},
                                    .equipment = external_equipment_key(record.equipment),
                                    .category = external_category(record, name)});
    }
  }

  std::vector<CatalogExercise> entries = std::move(collector).take();
  std::vector<std::pair<std::string, CatalogExercise>> keyed;
  keyed.reserve(entries.size());
  for (CatalogExercise& e : entries) {
    std::string key = text::to_lowercase(e.name);
    keyed.emplace_back(std::move(key), std::move(e));
  }
  // Bytewise on the lower-cased names, so digits come before letters.
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  entries.clear();
  for (auto& [key, e] : keyed) entries.push_back(std::move(e));
  return entries;
}

}  // namespace catalog_build

const std::vector<CatalogExercise>& catalog_exercises() { return the_catalog(); }

std::string normalize_exercise_name(std::string_view text) {
  const std::string lower = text::to_lowercase(text::trim_white_space(text));
  std::string out;
  out.reserve(lower.size());
  bool pending_space = false;
  for (std::size_t pos = 0; pos < lower.size();) {
    const std::size_t begin = pos;
    const char32_t c = text::utf8::next(lower, pos);
    if (c == text::utf8::kInvalid || !text::is_alphanumeric(c)) {
      // A separator is only remembered, and only after some output, so runs collapse to one space
      // and none appears at either end: " Développé-couché (barre) " becomes "developpe couche
      // barre".
      pending_space = !out.empty();
      continue;
    }
    if (pending_space) out += ' ';
    pending_space = false;
    const char32_t folded = fold_accent(c);
    if (folded != c) {
      text::utf8::append(out, folded);
    } else {
      out.append(lower, begin, pos - begin);
    }
  }
  return out;
}

namespace catalog {

const CatalogExercise* catalog_exercise_by_id(std::string_view id) {
  const std::string_view trimmed = text::trim_white_space(id);
  if (trimmed.empty()) return nullptr;
  for (const CatalogExercise& e : the_catalog()) {
    if (e.id == trimmed) return &e;
  }
  return nullptr;
}

std::optional<std::string_view> canonical_exercise_name(std::string_view name) {
  const std::string q = normalize_exercise_name(name);
  if (q.empty()) return std::nullopt;
  // The catalogue is sorted by name, so an alias shared by two entries goes to the one whose name
  // sorts first, whatever their order in the curated list.
  for (const CatalogExercise& e : the_catalog()) {
    if (normalize_exercise_name(e.name) == q) return std::string_view(e.name);
    for (const std::string& alias : e.aliases) {
      if (normalize_exercise_name(alias) == q) return std::string_view(e.name);
    }
  }
  return std::nullopt;
}

const CatalogExercise* reconcile_exercise_name(std::string_view name) {
  const std::string q1 = normalize_exercise_name(name);
  if (q1.size() < 3) return nullptr;
  std::string q2;
  // "Strict pull-up reps" gives q1 "strict pull up reps" and q2 "pull up"; both are scored, so a
  // catalogue name containing such a word can still match.
  for (std::string_view word : text::split_white_space(q1)) {
    if (std::find(std::begin(kIgnoredNameWords), std::end(kIgnoredNameWords), word) != std::end(kIgnoredNameWords)) {
      continue;
    }
    if (!q2.empty()) q2 += ' ';
    q2.append(word);
  }
  // A name made of ignored words alone is kept whole.
  if (q2.empty()) q2 = q1;

  std::vector<std::pair<const CatalogExercise*, double>> candidates;
  for (const CatalogExercise& e : the_catalog()) {
    double score = 0;
    // Returns true on an exact hit, which ends the alias loop; otherwise raises `score` to the
    // best similarity seen for this entry, over both query forms.
    const auto consider = [&](const std::string& candidate_text) {
      const std::string t = normalize_exercise_name(candidate_text);
      if (t == q1 || t == q2) return true;
      score = std::max(score, jaro_winkler(q1, t));
      if (q2 != q1) score = std::max(score, jaro_winkler(q2, t));
      return false;
    };
    bool exact = consider(e.name);
    for (std::size_t i = 0; !exact && i < e.aliases.size(); ++i) exact = consider(e.aliases[i]);
    // Exact hits compete as well: two entries hit exactly tie at 1.0, the margin is 0 and neither
    // is returned.
    if (exact) score = 1.0;
    if (score >= kCandidateFloor) candidates.emplace_back(&e, score);
  }
  if (candidates.empty()) return nullptr;
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  const double best = candidates[0].second;
  // With a lone candidate the margin is its whole score, so only the threshold decides.
  const double runner_up = candidates.size() > 1 ? candidates[1].second : 0.0;
  // The length of q2, not q1, picks the threshold: "strict dips" is judged as the 4 characters of
  // "dips" and needs 0.94.
  return catalog_build::accepts_match(best, runner_up, text::count_code_points(q2)) ? candidates[0].first : nullptr;
}

}  // namespace catalog
}  // namespace orlix::fitness
