// What a live session shares with its two background loops: the current WebSocket (the reader swaps in a new
// one after a reconnection), the audio and update queues, the final-text hand-over, the stop signal and the two
// flags that tell the reader how far the sender has got.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "orlix/core/channel.h"
#include "orlix/core/steady_clock.h"
#include "orlix/net/web_socket.h"
#include "orlix/stt/gladia/gladia_live_session.h"

namespace orlix::stt::detail {

struct LiveSessionLink {
  static constexpr int kMaxSendAttempts = 12;
  static constexpr std::chrono::milliseconds kSendRetryDelay{250};
  static constexpr std::uint32_t kMaxReconnects = 3;
  static constexpr std::chrono::milliseconds kFirstReconnectDelay{250};
  static constexpr std::chrono::seconds kReconnectTimeout{4};
  // How long the reader waits, once "stop_recording" is out, for the post-final message or a close.
  static constexpr std::chrono::seconds kFinalWaitAfterStop{10};
  // The longest the reader can take to hand its text over after the stop signal when it ends on its own: the
  // send retries of "stop_recording", every reconnection's delay and time limit, then the post-final wait.
  static constexpr std::chrono::milliseconds kReaderEndLimit =
      kSendRetryDelay * (kMaxSendAttempts - 1) + kFirstReconnectDelay * ((1 << kMaxReconnects) - 1) +
      kReconnectTimeout * kMaxReconnects + kFinalWaitAfterStop;

  LiveSessionLink(std::string session_id, std::string url, std::shared_ptr<net::WebSocketConnector> connector,
                  std::shared_ptr<net::WebSocket> socket, time::SteadyClock& clock, std::stop_token shutdown);

  const std::string session_id;
  const std::string url;
  // Declared before the socket, so that the socket goes first when the last loop lets go of both.
  const std::shared_ptr<net::WebSocketConnector> connector;
  time::SteadyClock& clock;

  std::mutex socket_mu;
  std::shared_ptr<net::WebSocket> socket;  // guarded by socket_mu; one send attempt holds the lock

  std::atomic<bool> stopping{false};   // the sender has begun to stop
  std::atomic<bool> stop_sent{false};  // "stop_recording" went out

  Channel<std::vector<std::int16_t>> audio{GladiaLiveSession::kAudioQueueCapacity};
  Channel<LiveTranscriptUpdate> updates{GladiaLiveSession::kUpdateQueueCapacity};
  Channel<std::string> final_text{1};  // one text at most; closed without one when the reader dies early

  std::atomic<bool> stop_requested{false};  // the session's stop signal (the audio may still be queued)
  std::stop_source sender_wake;             // requested by the stop signal and by shutdown
  std::stop_source reader_stop;             // ends the reader's reads and waits: shutdown or give-up
  std::stop_source reader_done;             // requested when the reader has handed its text over
  std::atomic<bool> reader_gave_up{false};
  std::stop_token shutdown;

 private:
  std::stop_callback<std::function<void()>> on_shutdown_;
};

// Sends `text` as one text frame, retrying every 250 ms (at most 12 attempts) while the reader replaces a
// broken connection. False after the last failed attempt or when shutdown stops the waits. `marked_on_send`, when
// given, is set while the socket's lock is still held after the frame went out.
bool send_live_ws_text_with_retry(LiveSessionLink& link, std::string_view text, std::string_view frame_kind,
                                  std::atomic<bool>* marked_on_send = nullptr);

void live_sender_task(std::shared_ptr<LiveSessionLink> link);
void live_reader_task(std::shared_ptr<LiveSessionLink> link);

}  // namespace orlix::stt::detail
