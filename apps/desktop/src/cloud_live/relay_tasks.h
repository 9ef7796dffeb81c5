// The loops of one relayed session, each run as a LiveTask on the blocking pool and ended by its stop token:
// the socket writer, the keepalive, and the reader that turns the relay's messages into previews and the
// session's outcome. None reports an error: each ends, and the stop sees the consequence (a closed queue or
// a missing outcome).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <stop_token>

#include "contracts/channel.h"
#include "cloud_live/reader_outcome.h"
#include "cloud_live/relay_command.h"
#include "live_transcript/live_preview.h"
#include "orlix/core/steady_clock.h"
#include "orlix/net/web_socket.h"

namespace orlix::cloud_live {

inline constexpr std::chrono::seconds kRelayKeepaliveInterval{12};

// Sends the queued commands in order: Audio as an "audio_chunk" text frame, Keepalive as an empty ping, Stop
// as {"type":"stop"} (later commands still go), Abort as {"type":"abort"} followed by a close frame without
// a reason, which ends the writer. Also ends when a send fails or the queue is closed and drained; closes
// the queue as it ends, so that the other tasks and the stop see it. Commands queued before a stop request
// are still sent, so an Abort queued by a dropped session reaches the relay. `stopping` turns true as the
// Stop goes out: every audio block queued before it has been sent by then.
void run_relay_writer(contracts::Channel<RelayCommand>& commands, net::WebSocket& socket, std::atomic<bool>& stopping,
                      std::stop_token stop);

// Queues a Keepalive every 12 s on `clock`, the first 12 s after the start; ends when the queue is closed.
void run_relay_keepalive(contracts::Channel<RelayCommand>& commands, time::SteadyClock& clock, std::stop_token stop);

// Reads the relay's frames until a close frame, the end of the stream, a provider error or a receive error,
// or, once `stopping` is true, the session's closing message ("final" or "post_final_transcript"): a backend
// that keeps the socket open after it has answered the stop must not hold the stop for its whole bound. Sends
// the session's outcome once: the gathered result, the provider's error, or Network "Cloud live websocket
// receive failed: {}" when the receive failed before any text. Previews go through `preview` while
// `sequence` is current. Ends without an outcome when `stop` is requested.
void run_relay_reader(net::WebSocket& socket, ReaderOutcomeSender outcome, live_transcript::LivePreview& preview,
                      std::uint64_t sequence, const std::atomic<bool>& stopping, std::stop_token stop);

}  // namespace orlix::cloud_live
