// How Ask gathers notes for a question that the fitness tables did not answer: by searching, as the timeline
// of a period, or by re-reading the notes the previous answer cited.
//   select_memory_skill("et les décisions ?", {..., assistant citing [7, 3, 7]}, none, now) -> SourceFollowup [7, 3]
//   select_memory_skill("qu'est-ce que j'ai fait hier", {}, yesterday, now)              -> TimelineOverview
// Pure functions of their arguments; `now` is the reference instant of the follow-up test. Safe on any thread
// that does not change TZ meanwhile.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "ask/qa_turn.h"
#include "ask/resolved_scope.h"
#include "orlix/core/timestamp.h"

namespace orlix::ask {

inline constexpr std::size_t kMaxSourceFollowupNotes = 12;

struct MemorySkill {
  enum class Kind { Search, TimelineOverview, SourceFollowup };
  Kind kind = Kind::Search;
  // SourceFollowup: the notes the previous answer cited, in its order, positive, without repeats, at most 12.
  std::vector<std::int64_t> note_ids;

  // "search", "timeline_overview" or "source_followup", as logs name the skill.
  std::string_view label() const;
  friend bool operator==(const MemorySkill&, const MemorySkill&) = default;
};

// SourceFollowup for a follow-up or detail request right after an answer that cited notes, unless the question
// names its own period; TimelineOverview for a request about "my notes", or, with a period, for a recap or a
// bare "what happened"; Search otherwise. `history` is oldest first.
MemorySkill select_memory_skill(std::string_view question, std::span<const QATurn> history,
                                const std::optional<ResolvedTemporalScope>& scope, time::Timestamp now);

}  // namespace orlix::ask
