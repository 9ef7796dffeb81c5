#include "orlix/fitness/parser.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <span>
#include <stop_token>
#include <unordered_set>
#include <utility>

#include "jaro_winkler.h"
#include "orlix/core/lowercase.h"
#include "orlix/core/regex.h"
#include "orlix/core/uppercase.h"
#include "orlix/core/utf8.h"
#include "orlix/core/white_space.h"
#include "orlix/core/words.h"
#include "orlix/fitness/detection.h"
#include "text_contains.h"

namespace orlix::fitness {
namespace {

using Group = std::optional<std::string_view>;

// A name or alias scores only above this Jaro-Winkler similarity.
constexpr double kSimilarityFloor = 0.85;

constexpr float kSetsFirstConfidence = 0.85f;
constexpr float kRepsFirstConfidence = 0.82f;
constexpr float kPhraseConfidence = 0.8f;
constexpr float kMeasuredConfidence = 0.7f;
constexpr float kLastResortConfidence = 0.5f;

text::Regex compile_or_abort(std::string_view pattern) {
  auto compiled = text::Regex::compile(pattern);
  if (!compiled) {
    std::fprintf(stderr, "workout parser pattern does not compile: %s\n", compiled.error().to_string().c_str());
    std::abort();
  }
  return std::move(compiled).value();
}

// A 32-bit integer from ASCII digits; other digits ('٣'), and values that do not fit, cannot be read.
std::optional<std::int32_t> read_int(Group g) {
  if (!g || g->empty()) return std::nullopt;
  std::int32_t value = 0;
  const auto [end, ec] = std::from_chars(g->data(), g->data() + g->size(), value);
  if (ec != std::errc() || end != g->data() + g->size()) return std::nullopt;
  return value;
}

// A 32-bit float from ASCII digits with an optional fraction; too large a value reads as infinity.
std::optional<float> read_decimal(Group g) {
  if (!g || g->empty()) return std::nullopt;
  for (char c : *g) {
    if ((c < '0' || c > '9') && c != '.') return std::nullopt;
  }
  float value = 0;
  const auto [end, ec] = std::from_chars(g->data(), g->data() + g->size(), value, std::chars_format::fixed);
  if (end != g->data() + g->size()) return std::nullopt;
  if (ec == std::errc::result_out_of_range) {
    const std::string_view whole = g->substr(0, g->find('.'));
    const bool large = whole.find_first_not_of('0') != std::string_view::npos;
    return large ? std::numeric_limits<float>::infinity() : 0.0f;
  }
  if (ec != std::errc()) return std::nullopt;
  return value;
}

// The shortest decimal text that reads back as `v`, never in exponent form: "80", "62.5".
std::string decimal_text(float v) {
  char buffer[64];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed);
  if (ec != std::errc()) return "0";  // a float's fixed form always fits the buffer
  return std::string(buffer, end);
}

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

bool is_pound_unit(Group unit) {
  if (!unit) return false;
  const std::string u = text::to_lowercase(*unit);
  const std::size_t length = text::count_code_points(u);
  return (length >= 2 && starts_with(u, "lb")) || (length >= 5 && starts_with(u, "pound"));
}

// Sums and products the text can push past 32 bits wrap, as 32-bit arithmetic does, without the undefined
// behaviour of signed overflow.
std::int32_t wrapping_mul(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}
std::int32_t wrapping_add(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// Each word with its first character upper-cased (fully: 'ß' gives "SS") and the rest lower-cased, joined by
// single spaces: 'BENCH  press' gives "Bench Press".
std::string title_case_words(std::string_view s) {
  std::string out;
  for (std::string_view word : text::split_white_space(s)) {
    if (!out.empty()) out += ' ';
    std::size_t pos = 0;
    const char32_t first = text::utf8::next(word, pos);
    if (first == text::utf8::kInvalid) {
      out.append(word.substr(0, pos));
    } else {
      text::append_uppercase(out, first);
    }
    out += text::to_lowercase(word.substr(pos));
  }
  return out;
}

// Words that name no exercise: connectors, units and counting words ("3 rounds of", "5 km en").
constexpr std::string_view kConnectorWords[] = {"of",  "and", "then", "with", "at", "for", "to", "the", "a",
                                                "en",  "de",  "et",   "puis", "avec", "à"};
constexpr std::string_view kUnitAndCountWords[] = {
    "km",     "m",      "mi",     "mile",    "miles",   "meter",   "meters",  "metre",  "metres", "mètres",
    "min",    "mins",   "minute", "minutes", "s",       "sec",     "secs",    "second", "seconds", "secondes",
    "h",      "hour",   "hours",  "heure",   "heures",  "kg",      "kilo",    "kilos",  "lb",     "lbs",
    "pound",  "pounds", "round",  "rounds",  "tour",    "tours",   "set",     "sets",   "série",  "séries",
    "serie",  "series", "rep",    "reps",    "x",       "fois",    "times",   "amrap",  "emom",   "cap"};

bool is_one_of(std::string_view word, std::span<const std::string_view> words) {
  return std::find(words.begin(), words.end(), word) != words.end();
}
bool is_connector(std::string_view lower_word) { return is_one_of(lower_word, kConnectorWords); }
bool is_filler(std::string_view lower_word) {
  return is_connector(lower_word) || is_one_of(lower_word, kUnitAndCountWords);
}

// Whether a phrase's candidate name can name an exercise: not when every word is a filler word, nor when it
// ends with a connector, whose following number starts the next phrase ("push-ups and 15 squats").
bool can_name_exercise(std::string_view lower_candidate) {
  const std::vector<std::string_view> words = text::split_white_space(lower_candidate);
  if (words.empty() || is_connector(words.back())) return false;
  return !std::all_of(words.begin(), words.end(), is_filler);
}

struct WeightRange {
  float min = 0;
  float max = 0;
  bool pounds = false;
};

}  // namespace

// The patterns stay one per line, as written, so each reads whole. Each reads a text in linear time: a
// leading number starts where a run of digits starts ((?<!\d)), a name where a word starts (\b) with each of
// its hyphenated words taken whole ((?>…)) and never from a word inside a hyphen chain ("a-b-c" is tried once
// from "a"; a search that starts at a hyphen still takes the rest of the chain, \G-), and the joining words
// where a run of spaces starts ((?<!\s)), so a long run of digits, letters, spaces or hyphenated words is tried
// once rather than again from each of its characters; the set count after the repetitions is looked for within
// 200 characters, so that many repetitions cannot each rescan the rest.
struct detail::ParserPatterns {
  // The curated names and aliases lower-cased once, in list order.
  struct LoweredExercise {
    std::string name;
    std::vector<std::string> aliases;
  };

  // Unit words end at a word boundary, so '3 sets' is no duration and '5 min' no distance; minutes are written
  // "min…", a bare "m" being metres.
  static constexpr std::string_view kDuration =
      R"((?i)(?<!\d)(\d+)\s*(s|secs?|seconds?|secondes?|min(?:ute)?s?|h|hours?|heures?)\b)";
  static constexpr std::string_view kDistance =
      R"((?i)(?<!\d)(\d+(?:\.\d+)?)\s*(km|kilometers?|kilometres?|kilomètres?|m|meters?|metres?|mètres?|mi|miles?)\b)";

  text::Regex exercise_weight_reps = compile_or_abort(
      R"((?i)(?:\G-\b|\b(?<!\w-))(?P<exercise>(?>\w+(?:-\w+)*)(?:\s+(?>\w+(?:-\w+)*))?)\s+(?:for\s+)?(?P<weight>\d+(?:\.\d+)?)\s*(?P<unit>kg|lbs?|kilos?|pounds?)?\s*(?:for|x|×)?\s*(?P<reps>\d+)(?:\s*reps?)?)");
  // A count before a name, "10 push-ups and 15 squats"; names are letters, possibly hyphenated.
  text::Regex reps_then_name = compile_or_abort(
      R"((?i)(?<!\d)(?P<reps>\d+)\s*(?P<exercise>[^\W\d_]+(?:-[^\W\d_]+)*(?:\s+[^\W\d_]+(?:-[^\W\d_]+)*)?)\b)");
  text::Regex sets_reps = compile_or_abort(
      R"((?i)(?<!\d)(?P<sets>\d+)\s*(?:sets?|séries?|series?|fois|x|×)\s*(?:de|of)?\s*(?P<reps>\d+)(?:\s*(?:reps?|rép(?:étitions?)?))?(?:\s*(?:at|@|with|à|a)\s*(?P<weight>\d+(?:\.\d+)?))?(?:\s*(?P<unit>kg|lbs?|kilos?|pounds?))?)");
  text::Regex reps_sets = compile_or_abort(
      R"((?i)(?<!\d)(?P<reps>\d+)\s*(?:reps?|rép(?:étitions?)?)\s*(?:à|at|a|@)?\s*(?P<weight>\d+(?:\.\d+)?)?\s*(?P<unit>kg|lbs?|kilos?|pounds?)?.{0,200}?(?:x|×|fois|séries?|series?)\s*(?P<sets>\d+))");
  text::Regex weight = compile_or_abort(R"((?i)(?<!\d)(\d+(?:\.\d+)?)\s*(kg|lbs?|kilos?|pounds?))");
  text::Regex range_between = compile_or_abort(
      R"((?i)(?:entre|between)\s*(?P<min>\d+(?:\.\d+)?)\s*(?:et|and)\s*(?P<max>\d+(?:\.\d+)?)\s*(?P<unit>kg|lbs?|kilos?|pounds?))");
  text::Regex range_dash = compile_or_abort(
      R"((?i)(?<!\d)(?P<min>\d+(?:\.\d+)?)\s*(?:-|–|to)\s*(?P<max>\d+(?:\.\d+)?)\s*(?P<unit>kg|lbs?|kilos?|pounds?))");
  text::Regex reps = compile_or_abort(R"((?i)(?<!\d)(\d+)\s*(?:reps?|times|rép(?:étitions?)?))");
  text::Regex rpe = compile_or_abort(R"((?i)(?:rpe|@)\s*(\d+(?:\.\d+)?))");
  text::Regex rir = compile_or_abort(R"((?i)(?<!\d)(\d+)\s*(?:rir|in\s+reserve))");
  text::Regex distance = compile_or_abort(kDistance);
  text::Regex pace = compile_or_abort(R"((?i)(?<!\d)(\d+):?(\d{2})?\s*(?:/\s*km|per\s*km|pace|min(?:ute)?s?\s*/\s*km))");
  text::Regex speed = compile_or_abort(R"((?i)(?<!\d)(\d+(?:\.\d+)?)\s*(km/h|kmh|kph|mph))");
  text::Regex heart_rate = compile_or_abort(R"((?i)(?:(?<!\d)(\d+)\s*bpm|(?:hr|heart\s*rate)\s*(\d+)))");
  text::Regex power = compile_or_abort(R"((?i)(?<!\d)(\d+)\s*(?:watts?|w\b))");
  text::Regex calories = compile_or_abort(R"((?i)(?<!\d)(\d+)\s*(?:cal(?:ories?)?|kcal))");
  text::Regex laps = compile_or_abort(R"((?i)(?<!\d)(\d+)\s*(?:laps?|lengths?|longueurs?))");
  text::Regex rounds = compile_or_abort(R"((?i)(?<!\d)(\d+)\s*(?:rounds?|tours?))");
  // A time cap: its minutes before the word "cap" ("12 min cap", "20 minutes time cap"), or the minutes an
  // AMRAP lasts, after it ("AMRAP 12 min", "AMRAP in 12 minutes", "AMRAP en 12 min") or before it ("12-minute
  // AMRAP"). An AMRAP with no minutes ("AMRAP 3 rounds") has no cap.
  text::Regex time_cap = compile_or_abort(
      R"((?i)(?<!\d)(\d+)\s*(?:min(?:ute)?s?)?\s*(?:time\s*)?cap)"
      R"(|\bamrap[\s:,]*(?:(?:in|of|for|en|de)\s+)?(\d+)\s*-?\s*min(?:ute)?s?\b)"
      R"(|\b(\d+)\s*-?\s*min(?:ute)?s?\s+amrap\b)");
  text::Regex warmup = compile_or_abort(R"((?i)\b(warmup|warm-up|warm up|échauffement)\b)");
  text::Regex personal_record = compile_or_abort(R"((?i)\b(pr|pb|personal\s*(?:record|best)|record\s*personnel)\b)");
  text::Regex duration = compile_or_abort(kDuration);
  // The words that join the exercises of one session, one after the other.
  text::Regex sequence = compile_or_abort(R"((?i)(?<!\s)\s*(?:,\s*)?\b(?:and\s+then|then|et\s+puis|puis|ensuite)\b\s*)");
  // Hours with their minutes written compactly, "1h30" or "1 h 30", which the unit words leave unread.
  text::Regex hours_minutes = compile_or_abort(R"((?i)(?<!\d)(\d+)\s*h\s*([0-5]\d)\b)");
  text::Regex clock = compile_or_abort(R"(\b(\d{1,2}):(\d{2})(?::(\d{2}))?\b)");
  text::Regex small_number = compile_or_abort(R"(\b(\d{1,2})\b)");
  text::Regex capitalised_name = compile_or_abort(R"(\b([A-Z][a-z]+(?:\s+[A-Z][a-z]+)?)\b)");

  std::vector<LoweredExercise> lowered;
};

namespace {

// One parse over one text: the parser's list and patterns, the text and what every strategy shares.
class Parse {
 public:
  Parse(const std::vector<SeedExercise>& known, const detail::ParserPatterns& p, std::string_view text,
        std::stop_token stop)
      : known_(known), p_(p), text_(text), lower_(text::to_lowercase(text)), stop_(std::move(stop)) {
    // Every record of one parse carries the same flags and measurements, all read from the whole text.
    metrics_.is_warmup = p_.warmup.search(text_).has_value();
    pr_ = p_.personal_record.search(text_).has_value();
    metrics_.is_pr = pr_;
    extract_metrics(metrics_);
  }

  // The first strategy's records that gives any; none once a stop is requested, checked before each strategy.
  std::vector<ParsedExercise> run() {
    const auto stopped = [&] { return stop_.stop_requested(); };
    if (stopped()) return {};
    if (auto records = sets_first(p_.sets_reps, kSetsFirstConfidence); !records.empty()) return records;
    if (stopped()) return {};
    if (auto records = sets_first(p_.reps_sets, kRepsFirstConfidence); !records.empty()) return records;
    if (stopped()) return {};
    if (auto records = one_per_phrase(); !records.empty()) return records;
    if (stopped()) return {};
    if (auto records = counted_phrases(); !records.empty()) return records;
    if (stopped()) return {};
    if (auto record = measured()) return {std::move(*record)};
    if (stopped()) return {};
    if (auto record = last_resort()) return {std::move(*record)};
    return {};
  }

 private:
  ParsedExercise record(std::string name, ExerciseCategory category, float confidence) const {
    ParsedExercise r = metrics_;
    r.exercise_name = std::move(name);
    r.category = category;
    r.confidence = confidence;
    return r;
  }

  // Strategies 1 and 2: "3x10 at 80 kg" or "10 reps at 80 kg x 3", one record per set.
  std::vector<ParsedExercise> sets_first(const text::Regex& pattern, float confidence) const {
    const auto m = pattern.search(text_);
    if (!m) return {};
    const std::int32_t sets = read_int(m->group("sets")).value_or(1);
    const std::optional<std::int32_t> reps = read_int(m->group("reps"));
    std::optional<float> weight;
    std::optional<std::string> notes;
    bool pounds = false;
    if (const auto written = read_decimal(m->group("weight"))) {
      weight = written;
      pounds = is_pound_unit(m->group("unit"));
    } else if (const auto range = weight_range()) {
      weight = range->max;
      pounds = range->pounds;
      notes = "weight range " + decimal_text(range->min) + "-" + decimal_text(range->max);
    } else {
      pounds = is_pound_unit(m->group("unit"));
    }
    std::optional<std::string> name = find_exercise_name();
    if (!name) return {};
    const ExerciseCategory category = category_for_text();
    if (sets < 1) return {};

    const auto count =
        static_cast<std::int32_t>(std::min<std::size_t>(static_cast<std::size_t>(sets), kMaxParsedRecords));
    std::vector<ParsedExercise> out;
    out.reserve(static_cast<std::size_t>(count));
    for (std::int32_t k = 1; k <= count; ++k) {
      ParsedExercise r = record(*name, category, confidence);
      r.notes = notes;
      r.set_number = k;
      r.reps = reps;
      r.weight = weight;
      r.weight_in_pounds = pounds;
      r.is_pr = pr_ && k == count;  // the record falls on the last set
      out.push_back(std::move(r));
    }
    return out;
  }

  // Strategy 3: "bench 80 kg x 8, squat 100 kg x 5", one record per phrase.
  std::vector<ParsedExercise> one_per_phrase() const {
    std::vector<ParsedExercise> out;
    for (const text::RegexMatch& m : p_.exercise_weight_reps.find_all(text_)) {
      if (out.size() == kMaxParsedRecords) break;
      const std::string_view ex = *m.group("exercise");
      const std::string lower_ex = text::to_lowercase(ex);
      if (!can_name_exercise(lower_ex)) continue;
      ParsedExercise r = phrase_record(ex);
      r.weight = read_decimal(m.group("weight"));
      r.weight_in_pounds = is_pound_unit(m.group("unit"));
      r.reps = read_int(m.group("reps"));
      out.push_back(std::move(r));
    }
    return out;
  }

  // Strategy 3 read the other way: "10 push-ups and 15 squats", one record per count followed by a name. A
  // count followed by a filler word ("3 rounds", "5 km", "25 min") is a measurement, not repetitions; a
  // trailing connector is left out of the name.
  std::vector<ParsedExercise> counted_phrases() const {
    std::vector<ParsedExercise> out;
    for (const text::RegexMatch& m : p_.reps_then_name.find_all(text_)) {
      if (out.size() == kMaxParsedRecords) break;
      std::vector<std::string_view> words = text::split_white_space(*m.group("exercise"));
      if (is_filler(text::to_lowercase(words.front()))) continue;
      if (words.size() > 1 && is_connector(text::to_lowercase(words.back()))) words.pop_back();
      std::string ex;
      for (std::string_view word : words) {
        if (!ex.empty()) ex += ' ';
        ex.append(word);
      }
      ParsedExercise r = phrase_record(ex);
      r.reps = read_int(m.group("reps"));
      out.push_back(std::move(r));
    }
    return out;
  }

  // The record of a phrase's exercise: the curated entry it names, else its own words title-cased.
  ParsedExercise phrase_record(std::string_view ex) const {
    if (const SeedExercise* entry = entry_for_phrase(text::to_lowercase(ex))) {
      return record(entry->name, entry->category, kPhraseConfidence);
    }
    std::string name = title_case_words(ex);
    const ExerciseCategory category = exercise_category_from_name(name);
    return record(std::move(name), category, kPhraseConfidence);
  }

  // Strategy 4: a named exercise with a duration or a distance ("Running 5 km", "plank 1:30").
  std::optional<ParsedExercise> measured() const {
    std::optional<std::string> name = find_exercise_name();
    if (!name) return std::nullopt;
    ParsedExercise r = record(std::move(*name), category_for_text(), kMeasuredConfidence);
    if (!r.duration_seconds && !r.distance_meters) return std::nullopt;
    return r;
  }

  // Strategy 5: a named exercise with a load or a small number read as repetitions ("squat 8").
  std::optional<ParsedExercise> last_resort() const {
    std::optional<std::string> name = find_exercise_name();
    if (!name) return std::nullopt;
    const ExerciseCategory category = category_for_text();

    float load = 0;
    bool pounds = false;
    if (const auto m = p_.weight.search(text_)) {
      if (const auto value = read_decimal(m->group(1))) {
        load = *value;
        // Here only "lb…" counts as pounds, not "pound…".
        const std::string unit = text::to_lowercase(*m->group(2));
        pounds = text::count_code_points(unit) >= 2 && starts_with(unit, "lb");
      }
    }
    std::optional<std::int32_t> reps;
    if (const auto m = p_.reps.search(text_)) reps = read_int(m->group(1));
    if (!reps) {
      for (const text::RegexMatch& m : p_.small_number.find_all(text_)) {
        const auto n = read_int(m.group(1));
        if (n && *n >= 1 && *n <= 30) {
          reps = n;
          break;
        }
      }
    }
    if (!(load > 0) && !reps) return std::nullopt;

    ParsedExercise r = record(std::move(*name), category, kLastResortConfidence);
    r.reps = reps;
    if (load > 0) r.weight = load;
    r.weight_in_pounds = pounds;
    return r;
  }

  // The entry a phrase of strategy 3 names: the first whose name or an alias it contains, else the most
  // similar name or alias above the floor (the earliest of equal scores).
  const SeedExercise* entry_for_phrase(std::string_view lower_ex) const {
    for (std::size_t i = 0; i < known_.size(); ++i) {
      if (names_in(i, lower_ex)) return &known_[i];
    }
    const SeedExercise* best = nullptr;
    double best_score = kSimilarityFloor;
    score_candidates(lower_ex, best, best_score);
    return best;
  }

  std::optional<std::string> find_exercise_name() const {
    for (std::size_t i = 0; i < known_.size(); ++i) {
      if (names_in(i, lower_)) return known_[i].name;
    }

    const std::vector<std::string_view> words = text::split_white_space(text_);
    const SeedExercise* best = nullptr;
    double best_score = kSimilarityFloor;
    // A phrase met again scores as it did and cannot beat the best, which is at least that score: each phrase
    // is scored once, so a text that repeats a few words costs what those words cost.
    std::unordered_set<std::string> scored;
    for (std::size_t size = 3; size >= 1; --size) {
      if (size > words.size()) continue;
      for (std::size_t start = 0; start + size <= words.size(); ++start) {
        std::string phrase;
        for (std::size_t w = start; w < start + size; ++w) {
          if (w > start) phrase += ' ';
          phrase.append(words[w]);
        }
        auto [seen, added] = scored.insert(text::to_lowercase(phrase));
        if (added) score_candidates(*seen, best, best_score);
      }
    }
    if (best) return best->name;

    if (const auto m = p_.capitalised_name.search(text_)) return std::string(*m->group(1));
    return std::nullopt;
  }

  ExerciseCategory category_for_text() const {
    for (std::size_t i = 0; i < known_.size(); ++i) {
      if (names_in(i, lower_)) return known_[i].category;
    }
    return exercise_category_from_name(text_);
  }

  std::optional<WeightRange> weight_range() const {
    auto m = p_.range_between.search(text_);
    if (!m) m = p_.range_dash.search(text_);
    if (!m) return std::nullopt;
    const auto min = read_decimal(m->group("min"));
    const auto max = read_decimal(m->group("max"));
    if (!min || !max) return std::nullopt;
    return WeightRange{*min, *max, is_pound_unit(m->group("unit"))};
  }

  void extract_metrics(ParsedExercise& r) const {
    const auto first = [&](const text::Regex& re) { return re.search(text_); };
    if (const auto m = first(p_.rpe)) r.rpe = read_decimal(m->group(1));
    if (const auto m = first(p_.rir)) r.rir = read_int(m->group(1));
    if (const auto m = first(p_.heart_rate)) r.heart_rate = read_int(m->group(1) ? m->group(1) : m->group(2));
    if (const auto m = first(p_.power)) r.power_watts = read_int(m->group(1));
    if (const auto m = first(p_.calories)) r.calories = read_int(m->group(1));
    r.duration_seconds = duration();
    if (const auto m = first(p_.distance)) {
      if (const auto value = read_decimal(m->group(1))) {
        const std::string unit = text::to_lowercase(*m->group(2));
        float metres = *value;
        if (starts_with(unit, "km") || starts_with(unit, "kilo")) {
          metres = *value * 1000.0f;
        } else if (starts_with(unit, "mi")) {
          metres = *value * 1609.34f;
        }
        r.distance_meters = metres;
      }
    }
    if (const auto m = first(p_.pace)) {
      const std::int32_t minutes = read_int(m->group(1)).value_or(0);
      const std::int32_t seconds = read_int(m->group(2)).value_or(0);
      if (minutes > 0 || seconds > 0) r.pace_sec_per_km = wrapping_add(wrapping_mul(minutes, 60), seconds);
    }
    if (const auto m = first(p_.speed)) {
      if (const auto value = read_decimal(m->group(1))) {
        r.speed_kmh = text::to_lowercase(*m->group(2)) == "mph" ? *value * 1.60934f : *value;
      }
    }
    if (const auto m = first(p_.laps)) r.laps = read_int(m->group(1));
    if (const auto m = first(p_.rounds)) r.rounds = read_int(m->group(1));
    if (const auto m = first(p_.time_cap)) {
      const auto minutes_group = m->group(1) ? m->group(1) : m->group(2) ? m->group(2) : m->group(3);
      if (const auto minutes = read_int(minutes_group)) r.time_cap_seconds = wrapping_mul(*minutes, 60);
    }
  }

  // Every "<n>h<mm>" and "<n> <time word>" added up, or else the first clock form ("1:30", "1:45:00").
  std::optional<std::int32_t> duration() const {
    std::int32_t total = 0;
    for (const text::RegexMatch& m : p_.hours_minutes.find_all(text_)) {
      const auto hours = read_int(m.group(1));
      const auto minutes = read_int(m.group(2));
      if (!hours || !minutes) return std::nullopt;
      total = wrapping_add(total, wrapping_add(wrapping_mul(*hours, 3600), wrapping_mul(*minutes, 60)));
    }
    // The compact forms are taken out first, so that the "1 h" of "1 h 30" is not counted again.
    const std::string rest = total != 0 ? p_.hours_minutes.replace_all(text_, " ") : std::string(text_);
    for (const text::RegexMatch& m : p_.duration.find_all(rest)) {
      const auto n = read_int(m.group(1));
      if (!n) return std::nullopt;
      const std::string unit = text::to_lowercase(*m.group(2));
      const std::int32_t factor = starts_with(unit, "h") ? 3600 : starts_with(unit, "m") ? 60 : 1;
      total = wrapping_add(total, wrapping_mul(*n, factor));
    }
    if (total != 0) return total > 0 ? std::optional(total) : std::nullopt;

    const auto m = p_.clock.search(text_);
    if (!m) return std::nullopt;
    const auto a = read_int(m->group(1));
    const auto b = read_int(m->group(2));
    if (!a || !b) return std::nullopt;
    std::int32_t value = 0;
    if (const auto c = read_int(m->group(3))) {
      value = wrapping_add(wrapping_add(wrapping_mul(*a, 3600), wrapping_mul(*b, 60)), *c);
    } else {
      value = wrapping_add(wrapping_mul(*a, 60), *b);
    }
    return value > 0 ? std::optional(value) : std::nullopt;
  }

  // Whether `lower_text` contains entry i's lower-cased name or one of its lower-cased aliases, an alias as
  // whole words (short ones such as "du" or "ohp" are common inside other words).
  bool names_in(std::size_t i, std::string_view lower_text) const {
    const auto& e = p_.lowered[i];
    if (contains(lower_text, e.name)) return true;
    return std::any_of(e.aliases.begin(), e.aliases.end(),
                       [&](const std::string& alias) { return contains_words(lower_text, alias); });
  }

  // Raises `best_score` to the similarity of `lower_phrase` with each name and alias that beats it, the entry
  // in `best`; the earliest of equal scores stays. A phrase far longer than a name cannot beat the floor and
  // is not compared with it, so one long word costs no more than reading it.
  void score_candidates(std::string_view lower_phrase, const SeedExercise*& best, double& best_score) const {
    static_assert(kSimilarityFloor > 0.7);
    const std::size_t phrase_chars = text::count_code_points(lower_phrase);
    for (std::size_t i = 0; i < known_.size(); ++i) {
      for_each_lowered(i, [&](const std::string& candidate) {
        if (!may_score_above_0_7(phrase_chars, text::count_code_points(candidate))) return;
        const double s = jaro_winkler(lower_phrase, candidate);
        if (s > best_score) {
          best_score = s;
          best = &known_[i];
        }
      });
    }
  }

  template <class F>
  void for_each_lowered(std::size_t i, F&& f) const {
    const auto& e = p_.lowered[i];
    f(e.name);
    for (const std::string& alias : e.aliases) f(alias);
  }

  const std::vector<SeedExercise>& known_;
  const detail::ParserPatterns& p_;
  std::string_view text_;
  std::string lower_;
  std::stop_token stop_;
  bool pr_ = false;
  ParsedExercise metrics_;
};

}  // namespace

WorkoutParser WorkoutParser::with_exercises(std::vector<SeedExercise> known_exercises) {
  auto patterns = std::make_unique<detail::ParserPatterns>();
  patterns->lowered.reserve(known_exercises.size());
  for (const SeedExercise& e : known_exercises) {
    auto& l = patterns->lowered.emplace_back();
    l.name = text::to_lowercase(e.name);
    for (const std::string& alias : e.aliases) l.aliases.push_back(text::to_lowercase(alias));
  }
  return WorkoutParser(std::move(known_exercises), std::move(patterns));
}

WorkoutParser::WorkoutParser(std::vector<SeedExercise> known_exercises,
                             std::unique_ptr<const detail::ParserPatterns> patterns)
    : known_exercises_(std::move(known_exercises)), patterns_(std::move(patterns)) {}
WorkoutParser::WorkoutParser(WorkoutParser&&) noexcept = default;
WorkoutParser& WorkoutParser::operator=(WorkoutParser&&) noexcept = default;
WorkoutParser::~WorkoutParser() = default;

std::vector<ParsedExercise> WorkoutParser::parse(std::string_view text, std::stop_token stop) const {
  // "4 sets of 10 push-ups then a 61 s plank" is two exercises, each with its own measurements: a text whose
  // parts joined by "then" or "puis" each name one is parsed part by part; otherwise it is read as a whole.
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (const text::RegexMatch& m : patterns_->sequence.find_all(text)) {
    parts.push_back(text.substr(start, m.begin() - start));
    start = m.end();
  }
  parts.push_back(text.substr(start));
  if (parts.size() > 1) {
    std::vector<ParsedExercise> records;
    bool every_part = true;
    for (std::string_view part : parts) {
      auto found = Parse(known_exercises_, *patterns_, part, stop).run();
      if (found.empty()) {
        every_part = false;
        break;
      }
      records.insert(records.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
    }
    if (every_part) {
      if (records.size() > kMaxParsedRecords) records.resize(kMaxParsedRecords);
      return records;
    }
  }
  return Parse(known_exercises_, *patterns_, text, std::move(stop)).run();
}

}  // namespace orlix::fitness
