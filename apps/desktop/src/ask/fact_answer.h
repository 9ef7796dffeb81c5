// Ask's answer from a stored fact: the value of the newest current fact that one of the fact question forms
// (ask/fact_patterns.h) asks for and whose source note still exists for the owner; forms are tried in
// order. Source "fact", confidence the fact's own. Blocking reads on the caller's connection.
#pragma once

#include <string_view>

#include "ask/ask_data.h"

namespace orlix::ask {

// Nothing when no form matches or no matching fact keeps its note; a failed read is a Store failure.
StructuredAnswer try_fact_lookup(const AskData& data, std::string_view rewritten_question);

}  // namespace orlix::ask
