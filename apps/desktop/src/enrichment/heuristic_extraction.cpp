/*
 * Turns a transcript into a record by matching it against fixed word and phrase lists and by
 * running the workout text parser and the quick task extractor. heuristic_core_extraction sets the
 * order: workout, action items and project hint come first, the content type is chosen from the
 * first two, and the tags and title then depend on that type. looks_like_workout_log is the gate
 * in front of the workout parser, so text that fails it never reaches the parser. The one state
 * kept between calls is the list of curated exercise names, built on first use.
 */
#include "enrichment/heuristic_extraction.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <limits>
#include <set>
#include <span>
#include <vector>

#include "workouts/capture_workout.h"
#include "workouts/workout_text_parse.h"
#include "records/extraction_items.h"
#include "records/text_helpers.h"
#include "orlix/ai/task_extractor.h"
#include "orlix/core/ascii_case.h"
#include "orlix/core/lowercase.h"
#include "orlix/core/timestamp.h"
#include "orlix/core/utf8.h"
#include "orlix/core/white_space.h"
#include "orlix/core/words.h"
#include "orlix/fitness/parser.h"
#include "orlix/fitness/seed.h"

namespace orlix::enrichment {
namespace {

using Words = std::span<const std::string_view>;

// Compared with whole tokens, so an entry must be a single lower-case word; a name of several
// words can only match through curated_exercise_names. "row" and "rowing" also stand in
// kCardioWords, so they can pass either with sets or reps or with a distance or time.
constexpr std::string_view kExerciseWords[] = {"bench",   "squat",    "deadlift", "press",     "row",      "rowing",
                                  "rameur",  "pullup",   "pullups",  "pushup",    "pushups",  "burpee",
                                  "burpees", "lunge",    "lunges",   "fentes",    "kettlebell", "dumbbell",
                                  "barbell", "tractions", "pompes",  "abdos"};
// These count only beside an exercise word: "two sets of keys" is no training log on the strength
// of "sets" alone.
constexpr std::string_view kStrengthWords[] = {"set",   "sets", "rep",    "reps",  "serie", "series", "série", "séries",
                                  "round", "rounds", "amrap", "emom", "wod",   "rpe",    "rir"};
constexpr std::string_view kCardioWords[] = {"run",      "running", "jog",  "jogging",  "sprint",   "bike", "cycling", "velo",
                                "vélo",     "swim",    "swimming", "natation", "row", "rowing", "walk", "hike"};
constexpr std::string_view kUnitWords[] = {"km",  "kilometer", "kilometers", "kilometre", "kilometres", "mile",  "miles",
                              "mi",  "min",       "mins",       "minute",    "minutes",    "sec",   "secs",
                              "second", "seconds", "heure",     "heures",    "hour",       "hours", "pace"};
// Each of these is enough by itself to pass the workout gate. Accents are not folded, hence the
// spellings with and without them.
constexpr std::string_view kWorkoutLogPhrases[] = {"workout log",     "journal d'entrainement", "journal d'entraînement",
                                      "training log",    "log workout",            "séance de sport",
                                      "seance de sport"};
constexpr std::string_view kSpeakerLabels[] = {"speaker 0:",      "speaker 1:",      "speaker 2:",      "speaker 3:",
                                  "intervenant 0:",  "intervenant 1:",  "intervenant 2:",  "intervenant 3:",
                                  "hablante 0:",     "hablante 1:",     "sprecher 0:",     "sprecher 1:"};
constexpr std::string_view kMeetingPhrases[] = {"meeting notes",     "meeting recap",     "notes from the meeting",
                                   "compte rendu",      "compte-rendu",      "notes de réunion",
                                   "résumé de réunion", "resumen de reunión", "meeting-protokoll",
                                   "besprechungsprotokoll"};
// Too weak to mark a meeting alone, since "meeting with Ana tomorrow" may be a plan; a phrase from
// kDiscussionPhrases must occur in the same text.
constexpr std::string_view kMeetingContextPhrases[] = {"meeting with", "réunion avec",       "standup",          "stand-up",
                                          "rétro",        "retro",              "consultation avec", "entretien avec",
                                          "rendez-vous avec", "appel client",   "client call",      "team call",
                                          "reunión con",  "besprechung mit"};
constexpr std::string_view kDiscussionPhrases[] = {"we discussed",       "we agreed",          "we decided",
                                      "during the",         "in the meeting",     "notes from",
                                      "nous avons discuté", "nous avons décidé",  "nous avons convenu",
                                      "pendant la",         "lors de la",         "on a décidé",
                                      "hemos hablado",      "acordamos",          "wir haben besprochen",
                                      "wir haben beschlossen"};
constexpr std::string_view kTaskCues[] = {"todo", "to-do", "task", "tasks", "tâche", "tache", "à faire", "a faire", "shopping",
                             "grocery", "courses"};
constexpr std::string_view kJournalCues[] = {"journal", "today i", "aujourd'hui je", "je me sens", "i feel"};
constexpr std::string_view kListCues[] = {"list", "liste", "todo", "to-do", "shopping", "grocery", "courses", "à acheter",
                             "a acheter"};
// Used for the "exercise" tag only, as substrings; the workout gate has its own token lists, so a
// change here does not alter what counts as a workout.
constexpr std::string_view kGymWords[] = {"bench", "squat", "deadlift", "cardio", "run", "running", "reps", "sets", "gym"};
constexpr std::string_view kShoppingWords[] = {"shopping", "grocery", "groceries", "courses", "liste de courses"};
constexpr std::string_view kDroppedListItemPrefixes[] = {"list", "shopping list", "todo", "to-do"};

// The phrases are a non-owning span, so the array behind it must have static storage, as the
// constants below do.
struct EffortGroup {
  ai::PerceivedEffort effort;
  Words phrases;
};
constexpr std::string_view kMaxEffort[] = {"all out", "max effort", "à fond", "maximum effort", "to failure"};
constexpr std::string_view kHardEffort[] = {"hard", "difficile", "dur", "struggled", "lourd"};
constexpr std::string_view kEasyEffort[] = {"easy", "facile", "léger", "light", "smooth"};
// Holds the shortest and vaguest words, such as "ok", which is also found inside longer words.
// Being tested last, they decide only when no stronger effort phrase occurs: "hard but felt good"
// gives Hard.
constexpr std::string_view kModerateEffort[] = {"moderate", "modéré", "ok", "bien", "felt good", "bonne sensation"};
// Tested in this order: the first group with a hit wins.
constexpr std::array<EffortGroup, 4> kEffortGroups = {{
    {ai::PerceivedEffort::Max, kMaxEffort},
    {ai::PerceivedEffort::Hard, kHardEffort},
    {ai::PerceivedEffort::Easy, kEasyEffort},
    {ai::PerceivedEffort::Moderate, kModerateEffort},
}};

// Fillers skipped before the first word of a project name, and the words that end a name once it has begun.
constexpr std::string_view kProjectLeadingFillers[] = {"de", "du", "la", "le", "et", "des", "the", "les", "for", "and", "pour"};
// The leading fillers plus "is" and "est". Those two are kept out of the filler list because
// before any name they mean that none follows, and project_hint then gives up on that mention.
constexpr std::string_view kProjectNameEnders[] = {"de", "du",  "la",  "le",  "et", "is", "des",
                                      "the", "les", "for", "and", "est", "pour"};
constexpr std::size_t kMaxProjectHintWords = 4;
constexpr std::size_t kMaxListItems = 12;
constexpr std::size_t kMaxTags = 8;
constexpr std::size_t kTitleWords = 7;
// Counted in code points and applied before the content type's prefix, so a finished title can be
// longer: "Workout - " brings it to 90.
constexpr std::size_t kTitleChars = 80;
// Includes the ellipsis: a longer text keeps 239 code points and "…".
constexpr std::size_t kSummaryChars = 240;
// Counted on white-space-separated words, not on the tokens the workout tests use.
constexpr std::size_t kMeetingMinWords = 12;
constexpr float kKilogramsPerPound = 0.453592F;

// Case-sensitive, so the caller passes lowered text and the lists stay lower case. An empty phrase
// in a list would match every text.
bool contains_any(std::string_view text, Words phrases) {
  return std::any_of(phrases.begin(), phrases.end(),
                     [text](std::string_view p) { return text.find(p) != std::string_view::npos; });
}

bool is_one_of(std::string_view word, Words words) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

bool has_token_in(const std::vector<std::string_view>& tokens, Words words) {
  return std::any_of(tokens.begin(), tokens.end(), [words](std::string_view t) { return is_one_of(t, words); });
}

// Decimal digits whose value fits an unsigned 32-bit integer.
bool is_number_token(std::string_view token) {
  if (token.empty()) return false;
  std::uint32_t value = 0;
  // Parsing stops at the first character that is no digit, so comparing the end pointer rejects
  // "10kg"; a value such as 4294967296 is rejected through the error code.
  const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
  return ec == std::errc() && end == token.data() + token.size() &&
         std::all_of(token.begin(), token.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Accepts both ways the notation can be tokenised: "3 x 10" as three tokens and "3x10" as one. The
// tokens must come from lowered text, because only a small "x" is recognised.
bool has_set_notation(const std::vector<std::string_view>& tokens) {
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (i + 2 < tokens.size() && is_number_token(tokens[i]) && tokens[i + 1] == "x" && is_number_token(tokens[i + 2])) {
      return true;
    }
    // Splits at the first "x" and needs a number on both sides. A lone "x" leaves two empty halves
    // and fails, and "3x10x5" fails because "10x5" is no number.
    const std::size_t x = tokens[i].find('x');
    if (x != std::string_view::npos && is_number_token(tokens[i].substr(0, x)) &&
        is_number_token(tokens[i].substr(x + 1))) {
      return true;
    }
  }
  return false;
}

// The curated exercises' names and aliases as token runs, split as a transcript is ("développé couché" is
// two tokens), for the detector's exercise test.
const std::vector<std::vector<std::string>>& curated_exercise_names() {
  // Initialised once, on the first call; the language makes that initialisation thread-safe, and
  // the list is only read afterwards. Callers may keep the reference for the life of the program.
  static const auto names = [] {
    std::vector<std::vector<std::string>> out;
    for (const auto& exercise : fitness::seed::get_exercises()) {
      std::vector<std::string> spellings = exercise.aliases;
      spellings.push_back(exercise.name);
      for (const auto& spelling : spellings) {
        const std::string lowered = text::to_lowercase(spelling);
        std::vector<std::string> tokens;
        // The tokens are views into the lowered string, which ends with this iteration, so each is
        // copied into a string of its own.
        for (std::string_view token : text::split_words(lowered)) tokens.emplace_back(token);
        // An empty run must never enter the list: std::equal on an empty range is true, so it
        // would make names_curated_exercise accept every text.
        if (!tokens.empty()) out.push_back(std::move(tokens));
      }
    }
    return out;
  }();
  return names;
}

// Whether the tokens name a curated exercise by its name or an alias, word for word.
bool names_curated_exercise(const std::vector<std::string_view>& tokens) {
  for (const auto& name : curated_exercise_names()) {
    // The bound is written as a sum because sizes are unsigned: tokens.size() - name.size() would
    // wrap for a name longer than the text. The run must be contiguous, so {"développé", "couché"}
    // matches at index 1 of "fait développé couché 3x10".
    for (std::size_t start = 0; start + name.size() <= tokens.size(); ++start) {
      if (std::equal(name.begin(), name.end(), tokens.begin() + static_cast<std::ptrdiff_t>(start))) return true;
    }
  }
  return false;
}

// Tests presence, not size: a weight that is present but 0 counts here, although
// exercise_from_entries later leaves it out.
bool carries_measurement(const fitness::ParsedExercise& e) {
  return e.reps || e.weight || e.rpe || e.rir || e.duration_seconds || e.distance_meters || e.pace_sec_per_km ||
         e.speed_kmh || e.heart_rate || e.power_watts || e.calories || e.laps || e.rounds || e.time_cap_seconds;
}

// Drops zero and negative values before the cast to unsigned, where -1 would become 4294967295.
std::optional<std::uint32_t> positive_count(std::optional<std::int32_t> value) {
  if (!value || *value < 1) return std::nullopt;
  return static_cast<std::uint32_t>(*value);
}

// Needs at least one entry, as it reads the first for the name. The number of entries becomes the
// set count, and each measure is the first usable one found, so measures may come from different
// entries. With 10 reps and no weight, then 8 reps at 135 lb, the result is 2 sets, 10 reps and
// about 61.23 kg.
ai::ExerciseData exercise_from_entries(const std::vector<const fitness::ParsedExercise*>& entries) {
  ai::ExerciseData out{.name = std::string(text::trim_white_space(entries.front()->exercise_name)),
                       .sets = static_cast<std::uint32_t>(std::max<std::size_t>(entries.size(), 1))};
  for (const auto* e : entries) {
    if (!out.reps) out.reps = positive_count(e->reps);
    // The unit flag is read from the same entry as the weight, so a text mixing pounds and
    // kilograms converts only when the chosen entry is in pounds.
    if (!out.weight_kg && e->weight && *e->weight > 0) {
      out.weight_kg = e->weight_in_pounds ? *e->weight * kKilogramsPerPound : *e->weight;
    }
    if (!out.duration_seconds) out.duration_seconds = positive_count(e->duration_seconds);
    if (!out.distance_meters && e->distance_meters && *e->distance_meters > 0) out.distance_meters = e->distance_meters;
    if (!out.notes && e->notes) out.notes = e->notes;
  }
  return out;
}

// Searches the whole transcript, so the effort belongs to the workout as a whole and not to one
// exercise. Nothing is returned when no group hits.
std::optional<ai::PerceivedEffort> effort_named_in(std::string_view transcript) {
  const std::string lowered = text::to_ascii_lowercase(transcript);
  for (const auto& group : kEffortGroups) {
    if (contains_any(lowered, group.phrases)) return group.effort;
  }
  return std::nullopt;
}

// The day is the UTC one, not the user's: 23:30 on 4 May at UTC-4 is already 5 May here.
time::Date utc_today(const time::Clock& clock) {
  return time::Date{std::chrono::floor<std::chrono::days>(clock.now())};
}

std::vector<ai::ActionItem> quick_action_items(std::string_view transcript, const time::Clock& clock) {
  std::vector<ai::ActionItem> items;
  for (auto& task : ai::TaskExtractor(clock).extract_quick(transcript)) {
    items.push_back(ai::ActionItem{
        .text = std::move(task.text),
        .due_date = task.due_date ? std::optional<std::string>(time::format_date(*task.due_date)) : std::nullopt,
        .priority = task.priority,
        .assignee = std::move(task.assignee)});
  }
  return items;
}

// The items of a dictated list, when the text names a list at all: its lines and comma-separated pieces,
// without the heading piece ("Shopping list: milk").
std::vector<ai::ActionItem> list_action_items(std::string_view transcript) {
  if (!contains_any(text::to_ascii_lowercase(transcript), kListCues)) return {};
  std::string joined(transcript);
  // Turning line breaks into commas lets a list dictated one item per line split like a
  // comma-separated one.
  std::replace(joined.begin(), joined.end(), '\n', ',');
  std::vector<ai::ActionItem> items;
  for (auto& item : records::split_list_items(joined)) {
    // Lowered only for the heading test; the item itself keeps its original spelling and is moved
    // from afterwards, so this copy has to come first.
    const std::string lowered = text::to_lowercase(item);
    const bool heading = std::any_of(std::begin(kDroppedListItemPrefixes), std::end(kDroppedListItemPrefixes),
                                     [&](std::string_view p) { return lowered.starts_with(p); });
    if (heading) continue;
    items.push_back(ai::ActionItem{.text = std::move(item), .priority = ai::ActionItemPriority::Medium});
    // Counts kept items, so a dropped heading does not use up one of the twelve places.
    if (items.size() == kMaxListItems) break;
  }
  return items;
}

// Takes the words after the first "project" or "projet" that is followed by a name, in their
// original case. In "Projet de la Maison Bleue est en retard", "de" and "la" are skipped, "Maison"
// and "Bleue" are collected and "est" ends the name, giving "Maison Bleue".
std::optional<std::string> project_hint(std::string_view transcript) {
  const auto words = records::punctuation_trimmed_words(transcript);
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string lowered = text::to_ascii_lowercase(words[i]);
    if (lowered != "project" && lowered != "projet") continue;
    std::vector<std::string_view> collected;
    // The limit applies to collected words, so skipped fillers do not shorten the name.
    for (std::size_t j = i + 1; j < words.size() && collected.size() < kMaxProjectHintWords; ++j) {
      const std::string word = text::to_ascii_lowercase(words[j]);
      if (collected.empty()) {
        if (is_one_of(word, kProjectLeadingFillers)) continue;
        // In "the project is late" no name follows the word, so this mention yields nothing.
        if (word == "is" || word == "est") break;
      } else if (is_one_of(word, kProjectNameEnders)) {
        break;
      }
      collected.push_back(words[j]);
    }
    // A mention without a name does not end the search; a later "project" in the text may still
    // supply one.
    if (collected.empty()) continue;
    std::string hint;
    for (std::string_view word : collected) {
      if (!hint.empty()) hint += ' ';
      hint += word;
    }
    return hint;
  }
  return std::nullopt;
}

std::vector<ai::Tag> heuristic_tags(std::string_view transcript, ai::NoteContentType content_type, bool has_workout,
                                    std::size_t action_items, const std::optional<std::string>& hint) {
  // Shared by all the add calls below, so a project hint is checked against the fixed tags added
  // before it.
  std::set<std::string> seen;
  std::vector<ai::Tag> tags;
  auto add = [&](std::string_view name, ai::TagCategory category, float confidence) {
    records::push_unique_extraction_item(seen, tags, name, category, confidence);
  };
  switch (content_type) {
    case ai::NoteContentType::Workout:
      add("workout", ai::TagCategory::Topic, 0.85F);
      add("fitness", ai::TagCategory::Topic, 0.75F);
      break;
    case ai::NoteContentType::Task:
      add("tasks", ai::TagCategory::Topic, 0.82F);
      break;
    case ai::NoteContentType::Meeting:
      add("meeting", ai::TagCategory::Topic, 0.82F);
      break;
    default:
      break;
  }
  const std::string lowered = text::to_ascii_lowercase(transcript);
  // A parsed workout earns the tag even without a gym word, and a gym word earns it even when the
  // note is not a workout.
  if (has_workout || contains_any(lowered, kGymWords)) add("exercise", ai::TagCategory::Topic, 0.72F);
  if (contains_any(lowered, kShoppingWords)) add("shopping", ai::TagCategory::Topic, 0.78F);
  if (action_items > 0) add("action-items", ai::TagCategory::Topic, 0.72F);
  if (hint) add(*hint, ai::TagCategory::Project, 0.70F);
  // Cuts from the end, so the order of the add calls is also their priority, with the project hint
  // last.
  if (tags.size() > kMaxTags) tags.resize(kMaxTags);
  return tags;
}

// Expects non-empty text with its white space collapsed. Takes the first sentence, at most seven
// words of it, then the character limit, then the prefix: "Buy milk. Then call Anna." as a task
// becomes "Tasks - Buy milk".
std::string heuristic_title(const std::string& normalized, ai::NoteContentType content_type) {
  std::string_view sentence = normalized;
  sentence = sentence.substr(0, sentence.find_first_of(".!?\n"));
  sentence = text::trim_white_space(sentence);
  // Text that opens with a sentence mark, such as "...call Anna", is cut at position 0; the whole
  // text is used instead of an empty title.
  if (sentence.empty()) sentence = normalized;
  const auto words = text::split_white_space(sentence);
  std::string head;
  for (std::size_t i = 0; i < words.size() && i < kTitleWords; ++i) {
    if (!head.empty()) head += ' ';
    head += words[i];
  }
  std::string title = truncate_with_ellipsis(text::trim_white_space(head), kTitleChars);
  if (title.empty()) title = "Voice note";
  switch (content_type) {
    case ai::NoteContentType::Workout:
      return "Workout - " + title;
    case ai::NoteContentType::Task:
      return "Tasks - " + title;
    case ai::NoteContentType::Meeting:
      return "Meeting - " + title;
    default:
      return title;
  }
}

}  // namespace

// Lowers with the full to_lowercase, unlike the other tests here, which fold ASCII letters only,
// so accented capitals also match the lists. The tokens are views into the lowered copy, which
// must stay alive and unchanged until the last test.
bool looks_like_workout_log(std::string_view transcript) {
  const std::string lowered = text::to_lowercase(transcript);
  const std::vector<std::string_view> tokens = text::split_words(lowered);
  if (tokens.empty()) return false;
  // The exercise words are English and French gym words; the curated list's names and aliases add the
  // exercises they leave out ("développé couché" is the bench press).
  const bool exercise = has_token_in(tokens, kExerciseWords) || names_curated_exercise(tokens);
  // Four independent ways to pass, for example "bench 3x10", "squat 5 reps", "run 5 km" and
  // "séance de sport". Set notation by itself is not one of them, since "3 x 10" may describe
  // anything.
  return (exercise && has_set_notation(tokens)) || (exercise && has_token_in(tokens, kStrengthWords)) ||
         (has_token_in(tokens, kCardioWords) && has_token_in(tokens, kUnitWords)) ||
         contains_any(lowered, kWorkoutLogPhrases);
}

std::optional<ai::WorkoutData> build_workout_data_from_parser(std::string_view transcript, const time::Clock& clock,
                                                              std::stop_token stop) {
  // The gate comes before the parse, so ordinary text with numbers in it is not turned into a
  // workout.
  if (!looks_like_workout_log(transcript)) return std::nullopt;
  const auto parsed = workouts::parse_workout_text(transcript, stop);
  // none_of is true for an empty list, so a parse that found no entries ends here too.
  if (std::none_of(parsed.begin(), parsed.end(), carries_measurement)) return std::nullopt;

  // Entries grouped by trimmed name, ASCII case ignored, in order of first appearance.
  std::vector<std::pair<std::string, std::vector<const fitness::ParsedExercise*>>> groups;
  // Summed in 64 bits and clamped after each addition, so the total stays in the unsigned 32-bit
  // range however many entries there are.
  std::uint64_t total_seconds = 0;
  for (const auto& entry : parsed) {
    if (entry.duration_seconds && *entry.duration_seconds >= 1) {
      total_seconds = std::min<std::uint64_t>(total_seconds + static_cast<std::uint64_t>(*entry.duration_seconds),
                                              std::numeric_limits<std::uint32_t>::max());
    }
    const std::string key = text::to_ascii_lowercase(text::trim_white_space(entry.exercise_name));
    // Follows the duration sum on purpose: an entry without a name gives no exercise, but its time
    // still counts in the total.
    if (key.empty()) continue;
    auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == key; });
    // The insertion may reallocate the vector and invalidate the old iterator, so the one returned
    // by insert is taken for the next line.
    if (group == groups.end()) group = groups.insert(groups.end(), {key, {}});
    // Stores a pointer into parsed, which must therefore outlive the groups and not be changed
    // while they are in use.
    group->second.push_back(&entry);
  }

  ai::WorkoutData workout;
  for (const auto& [key, entries] : groups) workout.exercises.push_back(exercise_from_entries(entries));
  // Compares bytes, so capitals sort before small letters and "Squat" precedes "bench". Grouping
  // has already merged names that differ only in ASCII case, so no two names are equal and the
  // order is fully determined.
  std::sort(workout.exercises.begin(), workout.exercises.end(),
            [](const ai::ExerciseData& a, const ai::ExerciseData& b) { return a.name < b.name; });
  if (auto blocks = workouts::derive_workout_blocks_from_transcript(transcript, std::move(stop))) {
    workout.blocks = std::move(*blocks);
  }
  // Adding 59 before the division rounds up: 90 s gives 149 / 60 = 2 minutes. Below 60 s the field
  // stays unset.
  if (total_seconds >= 60) workout.duration_minutes = static_cast<std::uint32_t>((total_seconds + 59) / 60);
  workout.perceived_effort = effort_named_in(transcript);
  workout.workout_date = time::format_date(utc_today(clock));
  return workout;
}

// The order of the tests is the priority: a meeting that also mentions a task stays a meeting, and
// a journal entry with an action item becomes a task. The workout is only tested for null; its
// contents are not read.
ai::NoteContentType infer_content_type_heuristic(std::string_view transcript, const ai::WorkoutData* workout,
                                                 std::size_t action_item_count) {
  if (workout != nullptr) return ai::NoteContentType::Workout;
  const std::string lowered = text::to_ascii_lowercase(transcript);
  if (text::split_white_space(lowered).size() >= kMeetingMinWords) {
    // Counts different labels, not occurrences: "Speaker 0:" five times is 1, while "Speaker 0:"
    // and "Speaker 1:" together reach the 2 needed.
    const auto labels = std::count_if(std::begin(kSpeakerLabels), std::end(kSpeakerLabels),
                                      [&](std::string_view l) { return lowered.find(l) != std::string::npos; });
    if (labels >= 2 || contains_any(lowered, kMeetingPhrases) ||
        (contains_any(lowered, kMeetingContextPhrases) && contains_any(lowered, kDiscussionPhrases))) {
      return ai::NoteContentType::Meeting;
    }
  }
  if (contains_any(lowered, kTaskCues) || action_item_count > 0) return ai::NoteContentType::Task;
  if (contains_any(lowered, kJournalCues)) return ai::NoteContentType::Journal;
  return ai::NoteContentType::Other;
}

std::string truncate_with_ellipsis(std::string_view text, std::size_t max_chars) {
  if (text::count_code_points(text) <= max_chars) return std::string(text);
  if (max_chars == 0) return {};
  std::size_t pos = 0;
  // Steps by whole code points, so the cut never splits a UTF-8 sequence. With a limit of 5,
  // "bonjour" keeps four and becomes "bonj…".
  for (std::size_t kept = 0; kept + 1 < max_chars && pos < text.size(); ++kept) text::utf8::next(text, pos);
  return std::string(text.substr(0, pos)) + "\u2026";
}

records::CoreExtraction heuristic_core_extraction(std::string_view transcript, const time::Clock& clock,
                                                  std::stop_token stop) {
  records::CoreExtraction out{.prompt_version = "heuristic-v1", .source = records::CoreExtractionSource::Heuristic};
  out.workout_data = build_workout_data_from_parser(transcript, clock, std::move(stop));
  out.action_items = quick_action_items(transcript, clock);
  // The list reading is only a fallback, so an item cannot appear once from the task extractor and
  // again from the list.
  if (out.action_items.empty()) out.action_items = list_action_items(transcript);
  out.project_hint = project_hint(transcript);
  // Must follow the workout and the action items, as it reads both; items found by the list
  // fallback count too, so a dictated list without workout or meeting signs becomes a task.
  out.content_type = infer_content_type_heuristic(transcript, out.workout_data ? &*out.workout_data : nullptr,
                                                  out.action_items.size());
  out.tags = heuristic_tags(transcript, out.content_type, out.workout_data.has_value(), out.action_items.size(),
                            out.project_hint);

  // Collapsed only now, for the title and summary; the steps above read the raw transcript, and
  // list_action_items depends on its line breaks.
  const std::string normalized = text::collapse_white_space(transcript);
  // Blank text bypasses heuristic_title, so "Voice note" stands without a content type prefix.
  out.title = normalized.empty() ? "Voice note" : heuristic_title(normalized, out.content_type);
  out.summary = truncate_with_ellipsis(text::trim_white_space(normalized), kSummaryChars);
  if (out.summary.empty()) out.summary = "No clear content extracted.";
  return out;
}

}  // namespace orlix::enrichment
