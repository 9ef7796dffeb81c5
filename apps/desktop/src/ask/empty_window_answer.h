// The fixed answer Ask gives when the period a question names holds no note at all, in the question's language.
//   empty_window_answer({today, Explicit}, 0, false) -> "I found no notes recorded today."
// Pure function; safe on any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "ask/resolved_scope.h"

namespace orlix::ask {

// The answer for an Explicit scope in which `notes_found` is 0; none otherwise (no scope, an inherited one, or
// notes found).
std::optional<std::string_view> empty_window_answer(const std::optional<ResolvedTemporalScope>& scope,
                                                    std::size_t notes_found, bool is_french);

}  // namespace orlix::ask
