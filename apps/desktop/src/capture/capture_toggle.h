// The one-button recording control: starts a microphone-only voice capture when nothing records, stops and
// transcribes the running meeting or voice capture (answering within 4 s of the steady clock while a slower
// transcription goes on in the background), and stops a running dictation.
//   auto toggled = toggle_recording(app, stop_the_dictation);   // {"action":"started"} or a stop's record
// Blocks on the audio thread and the bounded wait: run it on the blocking pool.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "app/app_handle.h"
#include "capture/capture_failure.h"
#include "records/json_text.h"

namespace orlix::capture {

inline constexpr std::chrono::seconds kToggleStopWait{4};

// Stops the running dictation (its text pasted) and gives its final text, or a Dictation failure with the
// dictation's own message.
using DictationStop = std::function<CaptureResult<std::string>()>;

// {"action":"started"}, or {"action":"stopped","note_id":…,"transcription":…}. Fails as the start fails, as
// the dictation stop fails, Failed with the stop pipeline's message, NoAudio "Audio not available. No
// microphone detected." or Busy "Recording is still being saved. Try again in a moment."
CaptureResult<records::JsonText> toggle_recording(const app::AppHandle& app, const DictationStop& stop_dictation);

}  // namespace orlix::capture
