// The background work a dictation start launches and never waits for: the capture of the focused application
// as the dictation's target, and the direct live session fed by the microphone. Both may finish after their
// dictation ended; each checks before it writes that its dictation is still the current one and otherwise
// leaves no trace.
//   spawn_startup_cursor_context_capture(app, generation);
//   spawn_direct_live_dictation_startup(app, {.stamp = stamp, .manager = starter, .audio = service});
// The spawn_ functions run the work on the blocking pool; the run_ functions on the calling thread.
#pragma once

#include <cstdint>
#include <memory>

#include "app/app_handle.h"
#include "contracts/audio_service.h"
#include "contracts/live_session_starter.h"
#include "dictation/dictation_start_support.h"

namespace orlix::dictation {

// Keeps the focused application on the dictation of `generation` when it names a usable target other than
// this application, logging "Captured cursor context: {}"; an unusable one is only logged at debug.
void run_startup_cursor_context_capture(const app::AppHandle& app, std::uint64_t generation);
void spawn_startup_cursor_context_capture(const app::AppHandle& app, std::uint64_t generation);

struct DirectLiveDictationStartup {
  LiveStartupStamp stamp;
  std::shared_ptr<contracts::LiveSessionStarter> manager;
  std::shared_ptr<contracts::AudioService> audio;
};

// Opens the direct live session with the owner's vocabulary (given up after 150 ms) while the dictation stays
// current, and removes only that session again when the dictation ended while it opened. A failure is logged
// and leaves the stop to transcribe the recording in batch.
void run_direct_live_dictation_startup(app::AppHandle& app, DirectLiveDictationStartup startup);
void spawn_direct_live_dictation_startup(app::AppHandle& app, DirectLiveDictationStartup startup);

}  // namespace orlix::dictation
