// The reply of a dictation stop: its result, or the display text its failure carries.
//   return reply_of(stop_outcome(dictation::stop_dictation_and_paste(call.app, options)));
#pragma once

#include <utility>

#include "dictation/dictation_stop.h"
#include "commands/reply.h"

namespace orlix::commands {

inline CommandError stop_failure_error(const dictation::StopFailure& failure) { return CommandError(failure.text()); }

inline Outcome<dictation::DictationStopResult> stop_outcome(dictation::StopResult<dictation::DictationStopResult> stopped) {
  if (!stopped) return stop_failure_error(stopped.error());
  return std::move(*stopped);
}

}  // namespace orlix::commands
