/*
 * Turns free text into an FTS5 MATCH expression. Words that are too short or too common are
 * dropped, and the rest are quoted and joined with OR, so a note matching one of them is enough.
 * For example, "the big meeting" gives "big" OR "meeting"*.
 */
#include <array>
#include <string>

#include "orlix/core/ascii_case.h"
#include "orlix/core/words.h"
#include "orlix/db/repository/note_search.h"

namespace orlix::db::notes {
namespace {

// Words too common to narrow a search, French then English; compared with the term's ASCII-lowercased form.
constexpr std::array<std::string_view, 50> kStopWords = {
    "les",   "des",    "une",     "que",    "qui",   "quoi", "pour",  "avec",  "dans",  "sur",
    "sous",  "par",    "aux",     "est",    "sont",  "cette", "ces",  "son",   "sa",    "ses",
    "nos",   "vos",    "leur",    "leurs",  "mon",   "ton",  "faut",  "quel",  "quelle", "quels",
    "quelles", "vais", "veux",    "avait",  "was",   "were", "for",   "with",  "the",   "and",
    "that",  "this",   "these",   "those",  "what",  "which", "who",  "about", "from",  "into",
};

constexpr std::size_t kMaxTerms = 8;
constexpr std::size_t kMinTermChars = 3;
constexpr std::size_t kMinPrefixChars = 5;

bool is_stop_word(std::string_view term) {
  const std::string lower = text::to_ascii_lowercase(term);
  for (std::string_view stop : kStopWords) {
    if (lower == stop) return true;
  }
  return false;
}

// Inside an FTS5 string a quote is written twice; quoting also keeps a word such as AND or NEAR
// from being read as an operator.
void append_quoted(std::string& out, std::string_view term) {
  out += '"';
  for (char c : term) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

}  // namespace

std::optional<std::string> build_fts5_query(std::string_view text) {
  std::string expression;
  std::size_t kept = 0;
  for (std::string_view term : text::split_words(text)) {
    if (kept == kMaxTerms) break;
    // Counted in code points, not bytes: "thé" has 3 and is kept.
    const std::size_t chars = text::count_code_points(term);
    if (chars < kMinTermChars || is_stop_word(term)) continue;
    if (kept > 0) expression += " OR ";
    append_quoted(expression, term);
    if (chars >= kMinPrefixChars) expression += '*';
    ++kept;
  }
  // No usable word means no expression; NoteRepository::search then returns no hits without
  // running a query.
  if (kept == 0) return std::nullopt;
  return expression;
}

}  // namespace orlix::db::notes
