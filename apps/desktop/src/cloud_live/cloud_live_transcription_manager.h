// Live transcription relayed through the backend: streams a capture's audio over the backend's WebSocket
// "/api/cloud/transcribe/live", publishes the live preview and, when the capture stops, returns the final
// transcript. At most one session runs; a take or an abort overtakes a start in progress.
//   CloudLiveTranscriptionManager manager({.cloud = client, .connector = connector, .clock = clock,
//                                          .spawn = spawner});
//   auto sequence = manager.start_with_vocabulary_owned(access_token, "en", std::nullopt, frames, 48000);
//   if (auto stop = manager.take_active()) auto text = std::move(*stop).stop_and_get_final();
// A session runs four tasks through `spawn` (socket writer, keepalive, audio forwarder, reader), each on a thread
// of its own in the application, never on the blocking pool; every wait of theirs and of the start and stop is
// timed on `clock`. No task outlives the manager. Safe from any thread; the start and the stop block, so call
// them from the blocking pool.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "contracts/channel.h"
#include "contracts/live_session_aborter.h"
#include "contracts/live_transcription.h"
#include "contracts/watch.h"
#include "cloud/cloud_client.h"
#include "cloud_live/reader_outcome.h"
#include "cloud_live/relay_command.h"
#include "cloud_live/start_failure.h"
#include "live_transcript/last_audio_grace.h"
#include "live_transcript/live_audio_forwarder.h"
#include "live_transcript/live_session_slot.h"
#include "live_transcript/live_task.h"
#include "live_transcript/owned_tasks.h"
#include "live_transcript/start_race.h"
#include "orlix/core/result.h"
#include "orlix/core/steady_clock.h"
#include "orlix/net/web_socket.h"

namespace orlix::cloud_live {

inline constexpr std::chrono::milliseconds kStopEnqueueLimit{250};
inline constexpr std::chrono::seconds kFinalTranscriptLimit{16};

// True when the operation token may go to `ws_url`: a wss:// address, or a ws:// one whose host is on this
// machine. Anything else would carry the token unencrypted.
bool relay_may_carry_token(std::string_view ws_url);

struct CloudLiveDeps {
  cloud::CloudClient cloud;                             // mints the operation token; its base URL is the relay's
  // Opens the relay socket; kept until every task of the manager has ended, so that a connector owning its
  // network thread keeps it under every connect and socket of those tasks.
  std::shared_ptr<net::WebSocketConnector> connector;
  time::SteadyClock& clock;                              // every wait of the manager and its tasks
  live_transcript::BlockingSpawner spawn;               // runs the start's provider call and the session's tasks
  std::stop_token shutdown;                             // requested at shutdown: the stop grace then ends at once
};

// One running relayed session as the slot holds it. Destroying it aborts the forwarder, queues Abort when
// there is room, then aborts the keepalive, the writer and the reader, and waits until all four have returned.
class ActiveCloudLiveSession {
 public:
  ActiveCloudLiveSession(std::shared_ptr<contracts::Channel<RelayCommand>> commands,
                         std::optional<ReaderOutcomeReceiver> result, live_transcript::LiveTask forwarder,
                         live_transcript::LiveTask writer, live_transcript::LiveTask keepalive,
                         live_transcript::LiveTask reader);
  ActiveCloudLiveSession(ActiveCloudLiveSession&&) noexcept = default;
  ActiveCloudLiveSession& operator=(ActiveCloudLiveSession&&) = delete;
  ~ActiveCloudLiveSession();

  std::shared_ptr<contracts::Channel<RelayCommand>> commands;
  std::optional<ReaderOutcomeReceiver> result;  // taken by the stop
  live_transcript::LiveTask forwarder, writer, keepalive, reader;
};

// The handle a take returns: the session (until the stop consumes it) and the preview at the take.
class CloudLiveTranscriptionStop {
 public:
  CloudLiveTranscriptionStop(std::optional<ActiveCloudLiveSession> session, std::string preview,
                             time::SteadyClock& clock)
      : session_(std::move(session)), preview_(std::move(preview)), clock_(&clock) {}

  const std::string& preview() const { return preview_; }

  // Queues Stop (at most 250 ms of waiting for room), waits at most 16 s for the reader's outcome, then queues
  // Abort and drops the session. Returns the final text, or: Audio "Cloud live session already consumed" /
  // "Cloud live result already consumed"; Operation timed out "Cloud live audio queue was saturated while
  // stopping" / "Timed out waiting for cloud live final transcript"; Transcription "Cloud live final
  // transcript channel closed" / "Cloud live session ended without final transcript"; the reader's error.
  Result<std::string> stop_and_get_final() &&;

 private:
  std::optional<ActiveCloudLiveSession> session_;
  std::string preview_;
  time::SteadyClock* clock_;
};

class CloudLiveTranscriptionManager final : public contracts::CloudLiveTranscription, public contracts::LiveSessionAborter {
 public:
  explicit CloudLiveTranscriptionManager(CloudLiveDeps deps);
  // Aborts the running session, overtakes a start in progress and waits for every task the manager spawned,
  // provider starts included; its connector goes only after them. An exception that escapes a task is logged
  // and ends that task only, never the process.
  ~CloudLiveTranscriptionManager() override;

  // Mints an operation token for "transcription" with `access_token`, opens the relay socket with it, sends
  // the start message and starts the session's tasks on `frames` (capture rate `sample_rate_hz`). Returns
  // the session's sequence number. Failures, each of kind Failed unless said, with the error they show: the
  // mint's (map_cloud_error; TokenRefused for "Not authenticated" and "Session expired"), Network "Invalid
  // cloud relay URL: {}", "Invalid operation token header: {}", "Cloud live websocket connection failed: {}"
  // (TokenRefused when the relay declined the handshake with HTTP 401; also, before connecting, for a ws://
  // address outside this machine, which would expose the token), "Cloud live start failed: {}"; Audio "Cloud
  // live session startup was cancelled" (a take or abort came first), "Cloud live session already active",
  // "Cloud live session became active during startup"; Operation timed out "Cloud live transcription startup
  // timed out" after 12 s.
  StartResult<std::uint64_t> start_with_vocabulary_owned(std::string access_token,
                                                         std::optional<std::string> language,
                                                         std::optional<std::vector<std::string>> vocabulary,
                                                         live_transcript::LiveFrameReceiver frames,
                                                         std::uint32_t sample_rate_hz);

  // Cancels a start in progress, clears the preview and takes the session; only its audio forwarder stops, so
  // that the stop can still finish it. Nothing when no session runs.
  std::optional<CloudLiveTranscriptionStop> take_active();
  // The same once the session's audio forwarder has queued the capture's last audio: waits 180 ms at most, no
  // longer once `shutdown` is requested, and not at all when no session runs.
  std::optional<CloudLiveTranscriptionStop> take_active_after_grace();
  // take_active() and drop the handle: the relay receives "abort" and a close frame. Always succeeds.
  void abort_active() override;
  // Removes and drops the running session only when it is the one started as `sequence` (a session whose
  // capture ended while it connected); a newer session stays. Whether it did.
  bool abort_if_current(std::uint64_t sequence);

  // A receiver of the live preview ("" between sessions); the channel closes once the manager and its
  // sessions' tasks are gone.
  contracts::WatchReceiver<std::string> live_text() const { return slot_.preview()->subscribe(); }

 private:
  struct RelayConnection {
    std::shared_ptr<net::WebSocket> socket;
  };
  StartResult<RelayConnection> open_relay(const std::string& access_token,
                                          const std::optional<std::string>& language,
                                          const std::optional<std::vector<std::string>>& vocabulary,
                                          std::stop_token stop) const;

  live_transcript::OwnedTasks tasks_;  // first: its spawner is deps_.spawn
  CloudLiveDeps deps_;
  live_transcript::LiveSessionSlot<ActiveCloudLiveSession> slot_;
};

}  // namespace orlix::cloud_live
