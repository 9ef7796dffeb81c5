// How well the notes Ask kept are grounded in the question: its content words, and whether a kept full-text
// hit contains enough of them, together with the best vector similarity among the kept notes.
//   lexical_grounding_tokens("Quand ai-je parlé du budget marketing avec Léa ?")
//       -> {"quand", "parle", "budget", "marketing"}
// Pure functions; safe on any thread.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "orlix/db/repository/note_search.h"

namespace orlix::ask {

inline constexpr std::size_t kMaxGroundingTokens = 12;

struct GroundingSignals {
  bool has_confident_lexical_hit = false;
  float best_similarity = 0.0f;
  friend bool operator==(const GroundingSignals&, const GroundingSignals&) = default;
};

// The distinct words of the question's matching form of at least 4 bytes that are not filler words, in order,
// at most 12.
std::vector<std::string> lexical_grounding_tokens(std::string_view text);

// Lexically grounded: some kept document that is a full-text hit holds (as a word or a word's beginning) all of
// one or two tokens, or at least 2 and at least half of three or more. Best similarity: the largest of the kept
// documents' similarities, at least 0; NaN never counts. Nothing kept gives {false, 0}.
GroundingSignals retained_grounding_signals(std::span<const std::string> tokens,
                                            std::span<const std::int64_t> lexical_hit_ids,
                                            const std::unordered_map<std::int64_t, float>& similarity_by_note,
                                            std::span<const db::NoteSearchDocument> kept);

}  // namespace orlix::ask
