// How the start of a dictation can fail: the kind callers act on, with the display text the system fixes for
// it carried beside it (the front end shows that text unchanged).
//   if (!started && started.error().kind() == StartFailureKind::Busy) ...   // another capture still holds the audio
#pragma once

#include "orlix/core/expected.h"
#include "orlix/core/room_failure.h"

namespace orlix::dictation {

enum class StartFailureKind {
  Busy,                // "Audio capture is already active or finalizing", "Previous capture is still stopping":
                       // another capture runs or stops, or another start is still running; nothing was begun
  NoMicrophone,        // "Audio not available. No microphone detected."
  AudioFailed,         // "Failed to start audio: {}": the microphone would not start; the dictation ended
  EndedWhileStarting,  // "Dictation session ended while starting": a cancel or another capture ended it
  SessionMissing,      // "Dictation session missing after start"
};

using StartFailure = RoomFailure<StartFailureKind>;

template <class T>
using StartResult = Expected<T, StartFailure>;

}  // namespace orlix::dictation
