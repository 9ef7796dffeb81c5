// One live (streaming) session of the cloud speech-to-text service, opened by
// GladiaEngine::start_live_session_with_vocabulary. Two background loops serve it over one WebSocket: the
// sender turns queued 16 kHz blocks into "audio_chunk" messages and ends with "stop_recording"; the reader
// gathers the transcript, queues an update per transcript message, reconnects to the same session at most three
// times, and hands its final text over when it ends.
//   auto session = engine->start_live_session_with_vocabulary(vocabulary);
//   (*session)->send_audio(block_16k);                   // waits while 100 blocks are queued
//   while (auto u = (*session)->try_recv_partial()) show(u->text);
//   Result<std::string> text = (*session)->stop_and_get_final();
// Destroying the session without stopping it ends the audio: the sender sends "stop_recording" and ends, and
// what the reader still delivers is dropped. The loops are never joined; they end on their own, or at once when
// the task runner's shutdown token fires. One thread at a time uses a session object.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "orlix/core/change_notifier.h"
#include "orlix/core/result.h"

namespace orlix::stt {

class GladiaEngine;

namespace detail {
struct LiveSessionLink;
}

// One transcript message as the reader queued it.
struct LiveTranscriptUpdate {
  std::string text;       // as received: not trimmed, may be empty
  float confidence = 0;   // 0 when the message had none
  bool is_final = false;
  friend bool operator==(const LiveTranscriptUpdate&, const LiveTranscriptUpdate&) = default;
};

// Where the two loops of every live session run, and what ends them when the application shuts down.
struct LiveTaskRunner {
  std::function<void(std::function<void()>)> spawn;  // null: a detached thread per loop
  std::stop_token shutdown;                          // ends reads, sends and waits of both loops at once
};

class GladiaLiveSession {
 public:
  static constexpr std::size_t kAudioQueueCapacity = 100;
  static constexpr std::size_t kUpdateQueueCapacity = 100;

  GladiaLiveSession(std::shared_ptr<const GladiaEngine> engine, std::shared_ptr<detail::LiveSessionLink> link);
  ~GladiaLiveSession();
  GladiaLiveSession(const GladiaLiveSession&) = delete;
  GladiaLiveSession& operator=(const GladiaLiveSession&) = delete;

  const std::string& session_id() const;

  // Queues one block of 16 kHz mono samples, waiting while the queue is full. Transcription "Live session
  // closed" once the sender has ended (or when `stop` is requested while waiting).
  Status send_audio(std::vector<std::int16_t> block, std::stop_token stop = {});
  // The oldest queued update, or nothing; never waits.
  std::optional<LiveTranscriptUpdate> try_recv_partial();
  // Woken by the next update queued (or the end of the updates) after this call: register, drain
  // try_recv_partial(), then wait on the registration.
  ChangeNotifier::Waiter watch_updates();

  // Waits the stop grace (GLADIA_LIVE_STOP_GRACE_MS), sends the queued audio then "stop_recording", and waits
  // for the reader's final text; a missing or blank text is fetched from "/live/{id}" instead (polled every
  // 250 ms for at most 6 s). The reader gives up 10 s after "stop_recording" went out without a post-final
  // message or a close, and at once when "stop_recording" could not be sent; whatever else keeps it reading,
  // the stop ends it once the post-final wait, the send retries and the reconnection budget (26.5 s in all)
  // have passed, so this never waits on a silent service for ever. Transcription "Session already stopped" on
  // a second call; the fallback's network, transcription and time-out errors otherwise.
  Result<std::string> stop_and_get_final();

 private:
  Result<std::string> fetch_final_fallback() const;

  std::shared_ptr<const GladiaEngine> engine_;
  std::shared_ptr<detail::LiveSessionLink> link_;
  bool stop_sent_ = false;     // the stop signal has been given
  bool final_taken_ = false;   // the final text has been asked for
};

}  // namespace orlix::stt
