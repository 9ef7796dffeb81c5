/*
 * Runs work beside the user's commands: passing live transcript text to the UI at a limited rate,
 * warming up the overlay and the microphone, repeating a pass on a schedule and starting the
 * embedding backfill. The two loops block their thread and end when a wait reports false. Work
 * started from a timer is handed on to run_blocking, so the timer callback itself does no audio or
 * database work.
 */
#include "app/background_tasks.h"

#include <nlohmann/json.hpp>

#include "app/logging.h"
#include "app/recording_overlay.h"
#include "auth_store/auth_store.h"
#include "orlix/core/log.h"
#include "orlix/core/white_space.h"

namespace orlix::app {

void run_live_transcription_forwarder(platform::EventSink& events, contracts::WatchReceiver<std::string> snapshots,
                                      std::string_view provider, time::SteadyClock& clock, std::stop_token stop) {
  auto next_allowed = clock.now();
  for (;;) {
    if (!snapshots.changed(stop)) {
      if (!stop.stop_requested()) {
        log::debug(kAppTarget, "Live transcription UI forwarder stopped provider={}", provider);
      }
      return;
    }
    if (clock.now() < next_allowed && !clock.sleep_until(next_allowed, stop)) return;
    // Read after the sleep, so that every change that arrived meanwhile is folded into this one event.
    const std::string text = snapshots.borrow_and_update();
    // Blank text leaves next_allowed alone, so it adds no delay to the first real words that
    // follow.
    if (text::is_ascii_blank(text)) continue;
    if (auto sent = events.emit(kTranscriptionSnapshotEvent, json::Value(text)); !sent) {
      log::debug(kAppTarget, "Could not emit live transcription update error={} provider={}",
                 log::untrusted(sent.error().to_string()), provider);
    }
    // Counted from the end of the attempt, and a failed one counts too, so a failing event sink is
    // not called more often than a working one.
    next_allowed = clock.now() + kLiveTranscriptThrottle;
  }
}

void forward_live_transcription(Runtime& runtime, platform::EventSink& events, contracts::WatchReceiver<std::string> snapshots,
                                std::string provider) {
  (void)runtime.spawn_blocking([&runtime, &events, snapshots = std::move(snapshots), provider = std::move(provider)] {
    run_live_transcription_forwarder(events, snapshots, provider, runtime.clock(), runtime.stop_token());
  });
}

void prewarm_recording_overlay(platform::WindowShell& shell) {
  if (auto ensured = ensure_overlay_window(shell); !ensured) {
    log::warn(kAppTarget, "Failed to prewarm recording overlay: {}", ensured.error().message());
  }
}

namespace {

bool audio_prewarm_permitted(platform::Permissions& permissions) {
  if (permissions.microphone_status() == platform::PermissionStatus::Granted) return true;
  log::debug(kAppTarget, "Skipping audio prewarm because microphone permission is not granted yet");
  return false;
}

void prewarm_audio_input_now(const SharedState& state) {
  std::shared_ptr<contracts::AudioService> service = state->audio_input().service();
  if (!service) {
    log::debug(kAppTarget, "Skipping audio prewarm because no audio service is available");
    return;
  }
  if (service->capture_in_progress()) {
    log::debug(kAppTarget, "Audio prewarm skipped because capture was already active");
    return;
  }
  if (auto warmed = service->prewarm_input(); !warmed) {
    log::warn(kAppTarget, "Audio prewarm failed at startup: {}", log::untrusted(warmed.error().to_string()));
    return;
  }
  log::info(kAppTarget, "Audio capture prewarm completed at startup");
}

}  // namespace

void prewarm_audio_input(platform::Permissions& permissions, const SharedState& state, time::SteadyClock& clock) {
  if (!audio_prewarm_permitted(permissions)) return;
  if (!clock.sleep_for(kAudioPrewarmDelay)) return;
  prewarm_audio_input_now(state);
}

void start_audio_prewarm(AppHandle& app) {
  app.runtime.run_blocking([&app] {
    // Checked before the delay is scheduled and not again after it, so permission granted during
    // the delay does not lead to a prewarm here.
    if (!audio_prewarm_permitted(app.platform.permissions)) return;
    app.timers->schedule_after(kAudioPrewarmDelay, [&app] {
      // The copied state keeps the audio input alive until the prewarm ends; app is held by
      // reference and must live until the timer has fired.
      app.runtime.run_blocking([state = app.state] { prewarm_audio_input_now(state); });
    });
  });
}

// Ticks stay on the grid start_ + k * period_, so a slow pass does not shift later ones, and
// missed ticks are dropped, not made up. With a start of 0, a period of 10 and next_ at 10, now =
// 35 first gives 20, then (35 + 10 - 1) / 10 = 4 and next_ = 40. At now = 40 the result is also
// 40, a tick due at once.
void TickSchedule::advance(time::SteadyClock::time_point now) {
  next_ += period_;
  if (now <= next_) return;
  // Overran: skip to the first tick at or after now, counted from the start.
  const auto periods = (now - start_ + period_ - time::SteadyClock::duration(1)) / period_;
  next_ = start_ + periods * period_;
}

void run_every(time::SteadyClock& clock, time::SteadyClock::duration first_delay, time::SteadyClock::duration period,
               const std::function<void()>& pass) {
  if (!clock.sleep_for(first_delay)) return;
  TickSchedule ticks(clock.now(), period);
  for (;;) {
    if (!clock.sleep_until(ticks.next())) return;
    pass();
    ticks.advance(clock.now());
  }
}

}  // namespace orlix::app

namespace orlix::app {

void start_note_embedding_backfill(Runtime& runtime, const SharedState& state) {
  runtime.spawn_after(std::chrono::milliseconds(1500), [&runtime, state] {
    runtime.run_blocking([state] {
      const auto& backfill = state->ensure_note_embeddings();
      if (!backfill || !state->db()) return;
      // The hook returns text only when it failed; an empty result is success.
      if (auto failed = backfill(*state->db(), state->auth_store()->local_owner_key())) {
        log::warn(kAppTarget, "Note embedding backfill at startup failed: {}", log::untrusted(*failed));
      }
    });
  });
}

}  // namespace orlix::app
