// The temporal scope of one Ask turn together with where it was found: in the question itself, or only in the
// question rewritten from the previous turn of a follow-up. Plain value.
#pragma once

#include "ask/temporal/temporal_scope.h"

namespace orlix::ask {

enum class ScopeOrigin { Explicit, Inherited };

struct ResolvedTemporalScope {
  temporal::TemporalScope scope;
  ScopeOrigin origin = ScopeOrigin::Explicit;
  friend bool operator==(const ResolvedTemporalScope&, const ResolvedTemporalScope&) = default;
};

}  // namespace orlix::ask
