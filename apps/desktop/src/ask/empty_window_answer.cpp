/*
 * Picks one of four fixed sentences by language and by whether the scope's label is "today"; the
 * returned view points at a string literal and stays valid.
 */
#include "ask/empty_window_answer.h"

namespace orlix::ask {

std::optional<std::string_view> empty_window_answer(const std::optional<ResolvedTemporalScope>& scope,
                                                    std::size_t notes_found, bool is_french) {
  // `scope` is tested before its origin is read, so an empty optional is never dereferenced.
  if (notes_found != 0 || !scope || scope->origin != ScopeOrigin::Explicit) return std::nullopt;
  if (scope->scope.label == "today") {
    return is_french ? "Je n\u2019ai trouv\u00e9 aucune note enregistr\u00e9e aujourd\u2019hui."
                     : "I found no notes recorded today.";
  }
  return is_french ? "Je n\u2019ai trouv\u00e9 aucune note enregistr\u00e9e dans cette p\u00e9riode."
                   : "I found no notes recorded in that period.";
}

}  // namespace orlix::ask
