/*
 * Picks the menu items' labels and enabled flags from the state word alone, keeping no state
 * between calls.
 */
#include "platform/recording_indicators.h"

namespace orlix::platform {

RecordingMenuItems recording_menu_items(std::string_view state) {
  if (state == "recording") {
    return {{{"menu-recording", "Stop Recording", true}, {"menu-pause", "Pause Recording", true}, {"menu-stop", "", true}}};
  }
  if (state == "paused") {
    return {{{"menu-recording", "Stop Recording", true}, {"menu-pause", "Resume Recording", true}, {"menu-stop", "", true}}};
  }
  // Matching is case-sensitive, so "Recording" or an empty word also lands here and disables pause
  // and stop.
  return {{{"menu-recording", "Start Recording", true}, {"menu-pause", "Pause Recording", false}, {"menu-stop", "", false}}};
}

}  // namespace orlix::platform
