/*
 * Waits for a command's turn in the dictation lane, but for a bounded time, so a stuck command
 * cannot block the later ones for good.
 */
#include "dictation/dictation_turn.h"

#include "app/bounded_wait.h"
#include "dictation/dictation_log.h"
#include "orlix/core/log.h"

namespace orlix::dictation {

DictationTurn DictationTurn::take(app::AppHandle& app, app::DictationLanePlace place, std::string_view command) {
  if (!place) place = app.state->capture().join_dictation_lane();
  if (place.has_turn()) return DictationTurn(std::move(place));
  const auto came = app::run_within_or_stop<bool>(app.runtime, app.state->steady_clock(), kDictationTurnWait,
                                                  app.runtime.stop_token(), place.turn_wait());
  // No answer in time and a false answer are treated alike: the command is logged and goes ahead.
  if (!came.value_or(false)) {
    log::warn(kDictationTarget, "Dictation command {} acts after waiting {}ms for the commands sent before it",
              command, std::chrono::duration_cast<std::chrono::milliseconds>(kDictationTurnWait).count());
  }
  return DictationTurn(std::move(place));
}

}  // namespace orlix::dictation
