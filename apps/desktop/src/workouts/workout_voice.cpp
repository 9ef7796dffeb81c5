/*
 * Does two separate jobs on dictated workouts. One path flattens extracted workout data into
 * preview sets, naming movements through the catalogue and reading warm-ups from the words around
 * them. The other path strips control words from a transcript: a word is reduced to a comparison
 * form for the test alone, while its original spelling goes into the result. The two paths share
 * no state.
 */
#include "workouts/workout_voice.h"

#include <algorithm>
#include <array>

#include "orlix/core/ascii_case.h"
#include "orlix/core/lowercase.h"
#include "orlix/core/utf8.h"
#include "orlix/core/white_space.h"
#include "orlix/core/words.h"
#include "orlix/fitness/catalog.h"

namespace orlix::workouts {
namespace {

// Both bounds hold together: 20 rounds of 10 movements would make 200 sets, and the list still
// ends at 120.
constexpr std::size_t kMaxPreviewSets = 120;
constexpr std::uint32_t kMaxPreviewCopies = 20;

// Entries are compared with normalised words, so they are lower-case and have no punctuation at
// the edges. Accented and plain spellings are listed apart because no step here strips accents.
constexpr std::array<std::string_view, 28> kControlTokens = {
    "ok",      "okay",     "fin",      "fini",      "finie",     "finis",    "finies",
    "finish",  "finished", "done",     "stop",      "arret",     "arrêt",    "arrete",
    "arrête",  "fait",     "faite",    "faits",     "faites",    "termine",  "terminé",
    "terminee", "terminée", "termines", "terminés", "terminees", "terminées", "terminer",
};

std::uint32_t clamp_copies(std::optional<std::uint32_t> count) {
  // A missing count and a zero both become 1, so the movement still shows once; 50 becomes 20.
  return std::clamp<std::uint32_t>(count.value_or(1), 1, kMaxPreviewCopies);
}

// The catalogue's name for a trimmed, non-empty name, or the name itself.
std::string preview_name(std::string_view trimmed) {
  if (const auto* entry = fitness::catalog::reconcile_exercise_name(trimmed)) return entry->name;
  return std::string(trimmed);
}

bool keeps_edge(char32_t c) { return text::is_alphanumeric(c) || c == U'\'' || c == U'\u2019'; }

}  // namespace

bool is_warmup_text(std::string_view text) {
  const std::string folded = text::to_ascii_lowercase(text);
  for (std::string_view marker : {"warmup", "warm-up", "echauffement", "échauffement"}) {
    if (folded.find(marker) != std::string::npos) return true;
  }
  return false;
}

std::vector<ParsedSetResponse> parsed_sets_from_workout_data(const ai::WorkoutData& workout) {
  std::vector<ParsedSetResponse> sets;
  for (const auto& block : workout.blocks) {
    const std::uint32_t rounds = clamp_copies(block.rounds);
    // The whole block is walked once per round, so two rounds of A and B give A, B, A, B and not
    // A, A, B, B.
    for (std::uint32_t round = 1; round <= rounds; ++round) {
      for (const auto& item : block.items) {
        const std::string_view trimmed = text::trim_white_space(item.exercise);
        if (trimmed.empty()) continue;
        std::string name = preview_name(trimmed);
        // The parts are joined with spaces, so no marker can form across the seam between two of
        // them.
        const bool warmup = is_warmup_text(name + " " + block.label.value_or("") + " " + item.notes.value_or(""));
        const bool measured = item.reps || item.weight_kg || item.duration_seconds || item.distance_meters;
        sets.push_back(ParsedSetResponse{std::move(name), item.reps, item.weight_kg, item.duration_seconds,
                                         item.distance_meters, warmup, measured ? 0.92F : 0.75F});
        // Tested after each push, so the size meets the limit exactly and equality is enough.
        if (sets.size() == kMaxPreviewSets) return sets;
      }
    }
  }
  // The plain exercises are a fallback, not an addition: one set from the blocks leaves them out.
  if (!sets.empty()) return sets;
  for (const auto& exercise : workout.exercises) {
    const std::string_view trimmed = text::trim_white_space(exercise.name);
    if (trimmed.empty()) continue;
    const std::string name = preview_name(trimmed);
    const bool warmup = is_warmup_text(name + " " + exercise.notes.value_or(""));
    for (std::uint32_t copy = clamp_copies(exercise.sets); copy > 0; --copy) {
      // The name is copied, not moved, because the same exercise may be pushed up to 20 times.
      sets.push_back(ParsedSetResponse{name, exercise.reps, exercise.weight_kg, exercise.duration_seconds,
                                       exercise.distance_meters, warmup, 0.88F});
      if (sets.size() == kMaxPreviewSets) return sets;
    }
  }
  return sets;
}

std::string normalize_voice_token(std::string_view word) {
  // For "(Stop)." the first loop sets start to 1, the second finds the last kept character ending
  // at 5, and "stop" comes out. A word of punctuation only ends with both positions equal and
  // gives an empty string.
  std::size_t start = 0;
  std::size_t end = word.size();
  // Leading characters to drop.
  while (start < end) {
    // Decodes on a copy of the position, so the first kept character is not skipped.
    std::size_t next = start;
    if (keeps_edge(text::utf8::next(word, next))) break;
    start = next;
  }
  // Trailing characters to drop: walk forward and remember where the last kept character ends.
  std::size_t last_kept_end = start;
  for (std::size_t pos = start; pos < end;) {
    const char32_t c = text::utf8::next(word, pos);
    if (keeps_edge(c)) last_kept_end = pos;
  }
  return text::to_lowercase(word.substr(start, last_kept_end - start));
}

bool is_voice_control_token(std::string_view token) {
  return std::find(kControlTokens.begin(), kControlTokens.end(), token) != kControlTokens.end();
}

std::string normalize_workout_voice_transcript(std::string_view transcript) {
  std::vector<std::string_view> words = text::split_white_space(transcript);
  auto is_noise = [](std::string_view word) {
    const std::string token = normalize_voice_token(word);
    return token.empty() || is_voice_control_token(token);
  };
  while (!words.empty() && is_noise(words.back())) words.pop_back();
  std::size_t first = 0;
  while (first < words.size() && is_noise(words[first])) ++first;
  std::string joined;
  for (std::size_t i = first; i < words.size(); ++i) {
    if (!joined.empty()) joined += ' ';
    // The original word is appended, not its token, so capitals and inner punctuation reach the
    // reader of the transcript.
    joined.append(words[i]);
  }
  std::string_view out = text::trim_white_space(joined);
  // Repeats because marks can be stacked: "kg,-" loses the dash and then the comma. A full stop is
  // not among them and stays.
  for (;;) {
    if (out.ends_with(",") || out.ends_with("-") || out.ends_with(":") || out.ends_with(";")) {
      out.remove_suffix(1);
    } else if (out.ends_with("\u2013")) {
      out.remove_suffix(std::string_view("\u2013").size());
    } else {
      break;
    }
  }
  return std::string(text::trim_white_space(out));
}

}  // namespace orlix::workouts
