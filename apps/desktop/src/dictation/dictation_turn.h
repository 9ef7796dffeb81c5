// A dictation control command's turn in the lane of app/dictation_lane.h: it acts once the commands that
// arrived before it have left, so that each acts on what the one before it made.
//   auto turn = DictationTurn::take(app, std::move(place), "cancel_dictation");
//   ...act...;  turn.end();                         // or let it go out of scope
// Blocks while it waits: run it on the blocking pool.
#pragma once

#include <chrono>
#include <string_view>

#include "app/app_handle.h"
#include "app/dictation_lane.h"

namespace orlix::dictation {

// A start holds the lane for its microphone start and its first-audio wait (1200 ms at most), so a turn comes
// well within the time a stop grants a dictation still starting.
inline constexpr std::chrono::seconds kDictationTurnWait{3};

class DictationTurn {
 public:
  // The turn of `place`, the place its call took as it arrived; a caller that is no dispatched call passes none
  // and takes a place now. Waits at most kDictationTurnWait on the state's steady clock, ending early with the
  // runtime's stop token; a turn that has not come by then acts on things as they are, with a warning naming
  // `command`.
  static DictationTurn take(app::AppHandle& app, app::DictationLanePlace place, std::string_view command);

  // Leaves the lane: the next command acts. Later calls do nothing; destruction leaves too.
  void end() { place_.leave(); }

 private:
  explicit DictationTurn(app::DictationLanePlace place) : place_(std::move(place)) {}

  app::DictationLanePlace place_;
};

}  // namespace orlix::dictation
