// A dictation's capture that goes on recording after its dictation ended without it: its start could not
// throw it away (the audio thread refused the discard, or another stop or cancel held the capture's slot at
// that moment). A later stop or cancel ends it, so that nothing records once they have answered and the next
// start finds the microphone free; a meeting's or a voice note's capture is never taken for one.
//   auto claim = service->begin_recording_operation("cancel");
//   if (claim && end_orphaned_dictation_capture(app, *service)) (void)service->cancel_claimed();
#pragma once

#include "contracts/audio_service.h"

namespace orlix::app {
struct AppHandle;
}

namespace orlix::dictation {

// True when `service`'s running capture is the one the last dictation start opened and that dictation has no
// live operation: its session, if still there, is ended and the capture's owner cleared, with a warning. The
// caller holds the capture's claim and ends the capture itself. False, changing nothing, otherwise.
bool end_orphaned_dictation_capture(const app::AppHandle& app, const contracts::AudioService& service);

}  // namespace orlix::dictation
