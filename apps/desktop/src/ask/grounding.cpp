/*
 * Measures how well the kept notes support a question in two independent ways, by words and by
 * vectors. lexical_grounding_tokens turns the question into search words, and
 * retained_grounding_signals checks them against the kept full-text hits until one passes, then
 * scans the similarities of the kept notes. Question and notes go through the same
 * normalize_match_text, so case and French accents cannot keep them apart.
 */
#include "ask/grounding.h"

#include <algorithm>
#include <array>
#include <set>

#include "ask/match_text.h"
#include "orlix/core/white_space.h"

namespace orlix::ask {
namespace {

constexpr std::size_t kGroundingTranscriptChars = 8000;

// Requires at least one token: with none, 0 == 0 would count as grounded, and the caller rules
// that out.
bool grounds(std::span<const std::string> tokens, const db::NoteSearchDocument& document) {
  std::string text(text::trim_white_space(document.title));
  text += ' ';
  if (document.summary) text += text::trim_white_space(*document.summary);
  text += ' ';
  // Only the start of the transcript is searched; a word that first occurs after the cut cannot
  // ground the note.
  text += truncate_chars(text::trim_white_space(document.transcription_text), kGroundingTranscriptChars);
  const std::string normalized = normalize_match_text(text);
  // The views point into `normalized`, which must outlive both the list and the set.
  const std::vector<std::string_view> words_list = text::split_white_space(normalized);
  const std::set<std::string_view> words(words_list.begin(), words_list.end());
  std::size_t matched = 0;
  for (const std::string& token : tokens) {
    // The words that start with the token sort from the token itself onwards.
    const auto first = words.lower_bound(token);
    if (first != words.end() && first->starts_with(token)) ++matched;
  }
  const std::size_t k = tokens.size();
  // Three or four tokens need 2 matches, five need 3 (2 * 2 = 4 is below 5); one or two tokens
  // must all match.
  return k >= 3 ? matched >= 2 && 2 * matched >= k : matched == k;
}

}  // namespace

std::vector<std::string> lexical_grounding_tokens(std::string_view text) {
  static constexpr std::array<std::string_view, 35> kFiller = {
      "avec", "avoir",  "comment", "dans",  "dernier", "derniere", "donne", "est",      "fait",
      "faire", "mes",   "mon",     "note",  "notes",   "nous",     "passe", "peux",     "quoi",
      "recap", "recapitulatif", "recent", "recente", "resume", "sont", "sujet", "sur",  "tes",
      "ton",  "trouve", "what",    "when",  "where",   "which",    "with",  "your"};
  std::vector<std::string> tokens;
  const std::string normalized = normalize_match_text(text);
  for (const std::string_view word : text::split_white_space(normalized)) {
    if (tokens.size() == kMaxGroundingTokens) break;
    // The length is in bytes of the folded form, so "été" counts 3 and is dropped.
    if (word.size() < 4 || std::find(kFiller.begin(), kFiller.end(), word) != kFiller.end()) continue;
    if (std::find(tokens.begin(), tokens.end(), word) == tokens.end()) tokens.emplace_back(word);
  }
  return tokens;
}

GroundingSignals retained_grounding_signals(std::span<const std::string> tokens,
                                            std::span<const std::int64_t> lexical_hit_ids,
                                            const std::unordered_map<std::int64_t, float>& similarity_by_note,
                                            std::span<const db::NoteSearchDocument> kept) {
  GroundingSignals signals;
  if (kept.empty()) return signals;
  if (!lexical_hit_ids.empty() && !tokens.empty()) {
    for (const db::NoteSearchDocument& document : kept) {
      const bool is_hit =
          std::find(lexical_hit_ids.begin(), lexical_hit_ids.end(), document.id) != lexical_hit_ids.end();
      if (is_hit && grounds(tokens, document)) {
        signals.has_confident_lexical_hit = true;
        break;
      }
    }
  }
  for (const db::NoteSearchDocument& document : kept) {
    const auto found = similarity_by_note.find(document.id);
    // A NaN similarity compares false and never replaces the best.
    if (found != similarity_by_note.end() && found->second > signals.best_similarity) {
      signals.best_similarity = found->second;
    }
  }
  return signals;
}

}  // namespace orlix::ask
