// The direct live mode: at most one live session streamed from this process straight to the cloud
// speech-to-text service while a recording or dictation is captured. A start opens the provider session and
// spawns two tasks on the blocking pool: the audio forwarder (the capture's newest frames, at 16 kHz, through the
// silence gate) and the preview pump (the session's updates turned into the live preview). A take hands the
// session over as a stop handle, whose stop_and_get_final gives the final transcript. Every operation is safe at
// any moment: a start may be overtaken by a take, a take may find nothing.
//   auto manager = std::make_shared<LiveTranscriptionManager>(engine, LiveManagerOptions{.spawn = pool, .clock = &clock});
//   auto seq = manager->start_with_vocabulary_owned(vocabulary, frames, capture_rate_hz);
//   if (auto stop = manager->take_active_after_grace()) text = stop->stop_and_get_final();
// The application state holds no such manager (no step creates a direct engine); callers skip the direct branch.
// Safe from any thread. Lock order: startup lock, slot, session.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "contracts/live_session_aborter.h"
#include "contracts/live_session_starter.h"
#include "contracts/live_transcription.h"
#include "contracts/watch.h"
#include "live_transcript/last_audio_grace.h"
#include "live_transcript/live_audio_forwarder.h"
#include "live_transcript/live_session_slot.h"
#include "live_transcript/live_task.h"
#include "live_transcript/start_race.h"
#include "orlix/core/result.h"
#include "orlix/core/steady_clock.h"

namespace orlix::stt {
class GladiaEngine;
class GladiaLiveSession;
}  // namespace orlix::stt

namespace orlix::live_transcript {

// The provider session of a running live session, shared with its tasks; emptied when the session is stopped.
struct DirectSessionBox {
  std::mutex mu;
  std::unique_ptr<stt::GladiaLiveSession> session;  // guarded by mu
};

// A taken direct session. Destroying it while it still holds its session aborts both tasks and releases the
// session without asking for a final transcript. One thread at a time.
class LiveTranscriptionStop final : public contracts::LiveTranscriptionStop {
 public:
  LiveTranscriptionStop(std::shared_ptr<DirectSessionBox> session, LiveTask forwarder, LiveTask preview_pump,
                        std::uint64_t sequence);
  ~LiveTranscriptionStop() override;

  // Stops the provider session and returns its final transcript. Audio "Live session already consumed" on a
  // second call, "Session already consumed" when another path stopped the session; the provider's errors
  // unchanged.
  Result<std::string> stop_and_get_final() override;

  std::string preview() const override { return preview_; }
  std::uint64_t sequence() const { return sequence_; }
  void set_preview(std::string preview) { preview_ = std::move(preview); }
  // Requested once the audio forwarder has returned: the capture ended and its frames went to the session.
  std::stop_token forwarder_ended() const { return forwarder_.ended(); }
  // Asks the forwarder and the pump to end at their next wait.
  void abort_tasks() {
    forwarder_.abort();
    preview_pump_.abort();
  }

 private:
  std::shared_ptr<DirectSessionBox> session_;  // null once consumed
  LiveTask forwarder_;
  LiveTask preview_pump_;
  std::uint64_t sequence_;
  std::string preview_;
};

struct LiveManagerOptions {
  BlockingSpawner spawn;                 // the blocking pool: the provider start, the forwarder and the pump
  time::SteadyClock* clock = nullptr;    // the start's checks and deadline, the stop grace
  std::stop_token shutdown;              // requested at shutdown: the stop grace then ends at once
};

class LiveTranscriptionManager final : public contracts::DirectLiveTranscription,
                                       public contracts::LiveSessionAborter,
                                       public contracts::LiveSessionStarter {
 public:
  LiveTranscriptionManager(std::shared_ptr<const stt::GladiaEngine> engine, LiveManagerOptions options);
  // Cancels a start in progress and, when the slot can be locked at once, aborts the active session.
  ~LiveTranscriptionManager() override;

  // Starts a session and returns its sequence number. Audio "Live session startup was cancelled" (a take or
  // abort came first), "Live session already active", "Live session became active during startup"; operation
  // timed out "Live transcription startup timed out" after 12 s; the provider's own errors unchanged.
  Result<std::uint64_t> start_with_vocabulary_owned(std::vector<std::string> vocabulary, LiveFrameReceiver frames,
                                                    std::uint32_t capture_rate_hz) override;
  // Takes the active session out of the slot (cancelling a start in progress, clearing the preview); null when
  // none is active. Both counters move either way.
  std::unique_ptr<LiveTranscriptionStop> take_active_session();
  // Waits until the active session's forwarder has sent the capture's last audio (180 ms at most, no longer once
  // `shutdown` is requested; not at all when no session is active), then takes.
  std::unique_ptr<LiveTranscriptionStop> take_live_after_grace();
  // Aborts the active session only when it is the one started as `sequence`.
  bool abort_if_current(std::uint64_t sequence) override;

  std::unique_ptr<contracts::LiveTranscriptionStop> take_active() override { return take_active_session(); }
  std::unique_ptr<contracts::LiveTranscriptionStop> take_active_after_grace() override { return take_live_after_grace(); }
  void abort_active() override { take_active_session().reset(); }

  // A receiver of the live preview; it sees every change published after the manager's own initial value.
  contracts::WatchReceiver<std::string> subscribe_preview() const { return slot_.preview()->subscribe(); }

 private:
  std::shared_ptr<const stt::GladiaEngine> engine_;
  BlockingSpawner spawn_;
  time::SteadyClock& clock_;
  std::stop_token shutdown_;
  LiveSessionSlot<std::unique_ptr<LiveTranscriptionStop>> slot_;
};

}  // namespace orlix::live_transcript
