// Background work started once the application state exists. Each task runs detached on the runtime: nobody
// waits for it or cancels it, and its outcome is only logged (or, for the live transcript, turned into events).
// Long-lived loops run on the blocking pool and wait through the runtime's clock and stop token, so that they
// end when the runtime shuts down. The task bodies take their clock as a parameter so that tests drive them
// with a ManualSteadyClock on their own thread.
#pragma once

#include <chrono>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>

#include "app/app_handle.h"
#include "app/app_state.h"
#include "app/runtime.h"
#include "orlix/core/steady_clock.h"
#include "contracts/watch.h"
#include "platform/event_sink.h"
#include "platform/permissions.h"
#include "platform/window_shell.h"

namespace orlix::app {

inline constexpr std::string_view kTranscriptionSnapshotEvent = "transcription-snapshot";
inline constexpr std::string_view kWorkoutsUpdatedEvent = "workouts-updated";
// At most one live-transcript event per source in this time.
inline constexpr std::chrono::milliseconds kLiveTranscriptThrottle{150};

// Forwards the latest live-transcript text of one source to the front end as "transcription-snapshot" events
// (the text itself as a JSON string), at most one per kLiveTranscriptThrottle, always the newest text, never an
// empty or all-blank one. A snapshot sent before the forwarder started is forwarded at once. Ends when the
// snapshot's sender is gone (logging "Live transcription UI forwarder stopped") or when `stop` is requested.
// `provider` names the source in log lines only.
void run_live_transcription_forwarder(platform::EventSink& events, contracts::WatchReceiver<std::string> snapshots,
                                      std::string_view provider, time::SteadyClock& clock, std::stop_token stop);

// Starts run_live_transcription_forwarder on the runtime and returns at once. `events` must outlive `runtime`.
void forward_live_transcription(Runtime& runtime, platform::EventSink& events, contracts::WatchReceiver<std::string> snapshots,
                                std::string provider);

// Creates the overlay window, hidden, so that the first show is fast; a failure is logged at WARN.
void prewarm_recording_overlay(platform::WindowShell& shell);

// The settling delay between the permission check and the prewarm.
inline constexpr std::chrono::milliseconds kAudioPrewarmDelay{400};

// Opens the microphone input once at start-up so that the first capture starts fast: only when the microphone
// is already granted (it never asks), after kAudioPrewarmDelay, and only when there is an audio service and no
// capture is in progress. Sleeps the delay on `clock`; every outcome is logged.
void prewarm_audio_input(platform::Permissions& permissions, const SharedState& state, time::SteadyClock& clock);

// The same without holding a thread for the delay: the permission is checked on the blocking pool, the delay
// is a timer of `app.timers` (a shutdown drops it) and the prewarm runs on the blocking pool. Returns at once;
// `app` must outlive its runtime's tasks.
void start_audio_prewarm(AppHandle& app);

// 1.5 s from now, runs the state's note-embedding backfill for the owner signed in at that moment on the
// blocking pool; a failure is logged as "Note embedding backfill at startup failed: {}". Returns at once.
void start_note_embedding_backfill(Runtime& runtime, const SharedState& state);

// The ticks of a periodic timer that skips missed ticks: the first at `start`, then every `period`; when a pass
// overruns, the next tick is the next whole period after `start`, never several ticks in a row.
class TickSchedule {
 public:
  TickSchedule(time::SteadyClock::time_point start, time::SteadyClock::duration period)
      : start_(start), period_(period), next_(start) {}
  time::SteadyClock::time_point next() const { return next_; }
  // Moves past the tick that just ran, given the time now (after its pass).
  void advance(time::SteadyClock::time_point now);

 private:
  time::SteadyClock::time_point start_;
  time::SteadyClock::duration period_;
  time::SteadyClock::time_point next_;
};

// Sleeps `first_delay`, then runs `pass` at every tick of a TickSchedule of `period` starting then, waiting
// for each pass to finish before waiting for the next tick. Returns when a sleep of `clock` is cut short.
void run_every(time::SteadyClock& clock, time::SteadyClock::duration first_delay, time::SteadyClock::duration period,
               const std::function<void()>& pass);

}  // namespace orlix::app
