/*
 * Runs the two background loops of a live session. The sender turns queued audio blocks into JSON
 * text frames and ends with "stop_recording"; the reader gathers transcripts, queues updates and
 * hands over one final text. They share the link: the reader alone replaces a broken socket, under
 * the lock that each send attempt takes, while the sender retries until the new one is there.
 * After the stop message the sender waits for the reader and ends it if it takes too long.
 * Shutdown wakes both loops.
 */
#include <nlohmann/json.hpp>

#include "gladia/gladia_live_link.h"
#include "orlix/core/log.h"
#include "orlix/core/utf8.h"
#include "orlix/json/writer.h"
#include "orlix/net/cancellation.h"
#include "orlix/stt/gladia/gladia_live_fields.h"
#include "orlix/stt/live_transcript_response.h"

namespace orlix::stt::detail {

namespace {

constexpr std::string_view kGladiaLiveTasksLogTarget = "orlix_stt::gladia_live";
constexpr std::string_view kAudioChunk = "audio_chunk";
constexpr std::string_view kStopRecording = "stop_recording";

// The block's samples as little-endian 16-bit values.
std::vector<std::uint8_t> little_endian_bytes(const std::vector<std::int16_t>& block) {
  // The cast to unsigned keeps the bit pattern, so negative samples split cleanly: -2 is 0xFFFE
  // and gives the bytes FE FF.
  std::vector<std::uint8_t> bytes;
  bytes.reserve(block.size() * 2);
  for (const std::int16_t sample : block) {
    const auto bits = static_cast<std::uint16_t>(sample);
    bytes.push_back(static_cast<std::uint8_t>(bits & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(bits >> 8));
  }
  return bytes;
}

// Characters (code points) of a received text, for the logs.
std::size_t char_count(std::string_view text) {
  // The call to next moves pos past one code point, so a two-byte letter counts once.
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < text.size(); ++count) text::utf8::next(text, pos);
  return count;
}

}  // namespace

// The members are built in the order of their declaration, and the shutdown callback comes last
// because it uses the two stop sources. If shutdown has already been requested, the callback runs
// right here in the constructor. It is registered on the member token, as the parameter has been
// moved from by then.
LiveSessionLink::LiveSessionLink(std::string session_id, std::string url,
                                 std::shared_ptr<net::WebSocketConnector> connector,
                                 std::shared_ptr<net::WebSocket> socket, time::SteadyClock& clock,
                                 std::stop_token shutdown_token)
    : session_id(std::move(session_id)),
      url(std::move(url)),
      connector(std::move(connector)),
      clock(clock),
      socket(std::move(socket)),
      shutdown(std::move(shutdown_token)),
      on_shutdown_(shutdown, [this] {
        sender_wake.request_stop();
        reader_stop.request_stop();
      }) {}

bool send_live_ws_text_with_retry(LiveSessionLink& link, std::string_view text, std::string_view frame_kind,
                                  std::atomic<bool>* marked_on_send) {
  // The lock covers one attempt and is free during the waits, or the reader could never swap in a
  // new socket. Each attempt reads link.socket again and so picks up the replacement. Twelve
  // attempts have eleven waits between them, 2750 ms in all.
  for (int attempt = 1;; ++attempt) {
    Status sent = [&] {
      std::lock_guard lock(link.socket_mu);
      Status s = link.socket->send_text(text);
      // The flag is set before the lock is released, so a reader that takes the lock next cannot
      // miss a stop message that went out.
      if (s && marked_on_send) marked_on_send->store(true, std::memory_order_release);
      return s;
    }();
    if (sent) return true;
    if (attempt == LiveSessionLink::kMaxSendAttempts) {
      log::warn(kGladiaLiveTasksLogTarget,
                "Live WebSocket send failed after bounded retries session_id={} frame_kind={} attempt={} error={}",
                log::untrusted(link.session_id), frame_kind, attempt, log::untrusted(sent.error().to_string()));
      return false;
    }
    log::warn(kGladiaLiveTasksLogTarget,
              "Live WebSocket send deferred while connection recovers session_id={} frame_kind={} attempt={} "
              "max_attempts={} error={}",
              log::untrusted(link.session_id), frame_kind, attempt, LiveSessionLink::kMaxSendAttempts,
              log::untrusted(sent.error().to_string()));
    // Only shutdown cuts this wait short; the session's stop signal does not, so audio sent before
    // a stop keeps its retries.
    if (!link.clock.sleep_until(link.clock.now() + LiveSessionLink::kSendRetryDelay, link.shutdown) ||
        link.shutdown.stop_requested()) {
      return false;
    }
  }
}

// Ends in one of four ways: shutdown, the stop signal, a closed audio queue, or a block that could
// not be sent. The second and third send "stop_recording" and then see to the reader's end; the
// other two only close the queue.
void live_sender_task(std::shared_ptr<LiveSessionLink> shared) {
  LiveSessionLink& link = *shared;
  const auto& id = link.session_id;
  std::uint64_t chunks = 0;
  std::uint64_t total_bytes = 0;
  const auto send_block = [&](const std::vector<std::int16_t>& block, bool logged) {
    // A block is counted before it is sent, so the totals in the logs include one that failed.
    ++chunks;
    total_bytes += block.size() * 2;
    // Logs blocks 1, 11, 21 and so on.
    if (logged && (chunks - 1) % 10 == 0) {
      log::debug(kGladiaLiveTasksLogTarget, "[{}] WS sending audio chunk #{}: {} bytes (total: {} bytes)", log::untrusted(id), chunks,
                 block.size() * 2, total_bytes);
    }
    return send_live_ws_text_with_retry(
        link, json::live_audio_chunk_message_to_json(kAudioChunk, little_endian_bytes(block)), kAudioChunk);
  };
  // Sets both flags around "stop_recording"; then gives the reader 10 s for the post-final message or a close.
  const auto send_stop = [&] {
    // Set before the message goes out: the post-final reply can arrive before the send returns,
    // and the reader takes it as the end only when this flag is set.
    link.stopping.store(true, std::memory_order_release);
    const bool sent = send_live_ws_text_with_retry(link, json::live_type_message_to_json(kStopRecording), kStopRecording,
                                                   &link.stop_sent);
    return sent;
  };
  // Without "stop_recording" the service never sends its post-final message: the reader would read on, a
  // reconnection that comes through late included, for as long as the service keeps the socket open.
  const auto end_reader_now = [&] {
    log::warn(kGladiaLiveTasksLogTarget, "[{}] stop_recording could not be sent; finishing with the text received so far",
              log::untrusted(id));
    link.reader_stop.request_stop();
  };
  const auto await_reader = [&] {
    const auto deadline = link.clock.now() + LiveSessionLink::kFinalWaitAfterStop;
    // The second check covers a reader that finishes just as the time runs out, which then does
    // not count as given up.
    if (link.clock.sleep_until(deadline, link.reader_done.get_token()) && !link.reader_done.stop_requested()) {
      // The reader looks at this flag after it sees the stop, so it has to be set first.
      link.reader_gave_up.store(true);
      link.reader_stop.request_stop();
    }
  };

  for (;;) {
    if (link.shutdown.stop_requested()) break;
    std::optional<std::vector<std::int16_t>> block;
    // The wait ends with a block, a closed queue or a wake. It is skipped when the stop came while
    // the previous block was being sent, because the draining below takes over.
    if (!link.stop_requested.load()) block = link.audio.receive(link.sender_wake.get_token());
    if (link.shutdown.stop_requested()) break;
    if (link.stop_requested.load()) {
      link.stopping.store(true, std::memory_order_release);
      // The blocks queued before the stop go first; one that cannot be sent ends the draining.
      std::stop_source now;
      now.request_stop();
      // The receive above may have returned a block just as the stop arrived; that block is older
      // than the queued ones and goes first.
      bool draining = !block || send_block(*block, false);
      while (draining) {
        auto next = link.audio.receive(now.get_token());
        if (!next) break;
        draining = send_block(*next, false);
      }
      // The stop message is tried even when the draining broke off, since the connection may have
      // recovered since, and it has twelve attempts of its own.
      const bool sent = send_stop();
      log::info(kGladiaLiveTasksLogTarget, "[{}] Sent stop_recording signal after {} chunks ({} bytes)", log::untrusted(id), chunks,
                total_bytes);
      link.audio.close();
      if (sent) {
        await_reader();
      } else {
        end_reader_now();
      }
      return;
    }
    // Shutdown and the stop signal are ruled out by now, so no block means that the queue was
    // closed, as the session's destructor does.
    if (!block) {
      const bool sent = send_stop();
      log::info(kGladiaLiveTasksLogTarget, "[{}] Audio channel closed after {} chunks ({} bytes)", log::untrusted(id), chunks,
                total_bytes);
      if (sent) {
        await_reader();
      } else {
        end_reader_now();
      }
      return;
    }
    if (!send_block(*block, true)) {
      log::warn(kGladiaLiveTasksLogTarget, "[{}] Failed to send audio chunk #{} to WebSocket", log::untrusted(id), chunks);
      break;
    }
  }
  // Closing the queue makes later send_audio calls fail, so the caller learns that nobody is
  // sending any more.
  link.audio.close();
}

namespace {

// The reader's gathered texts and counters.
struct ReaderState {
  std::uint64_t messages = 0;
  // Counted over the whole session: a successful reconnection does not set it back.
  std::uint32_t reconnects = 0;
  // Final transcripts joined by spaces, or the post-final text once that has replaced them.
  std::string final_text;
  // The last text seen that was not empty, used when no final text came.
  std::string latest_text;
};

// Reads one text frame into `state`, queueing an update for a transcript. True when it was a post-final message.
bool read_text_frame(LiveSessionLink& link, ReaderState& state, const std::string& text) {
  const auto& id = link.session_id;
  ++state.messages;
  if (state.messages < 4 || state.messages % 10 == 0) {
    log::debug(kGladiaLiveTasksLogTarget, "[{}] WS message #{} received ({} bytes)", log::untrusted(id), state.messages, text.size());
  }
  bool post_final = false;
  // With exceptions turned off, bad JSON gives a discarded value here. The frame is read a second
  // time below as a typed message, because the post-final text is looked up by path.
  const json::Value generic = json::Value::parse(text, nullptr, false);
  if (!generic.is_discarded() && generic.is_object()) {
    const auto type = generic.find("type");
    if (type != generic.end() && type->is_string() && *type == "post_final_transcript") {
      post_final = true;
      if (auto final_text = gladia::extract_post_final_transcript_text(generic)) {
        log::debug(kGladiaLiveTasksLogTarget, "[{}] Parsed post_final_transcript: {} chars", log::untrusted(id),
                   char_count(*final_text));
        state.latest_text = *final_text;
        // The post-final text replaces the gathered one unless it is shorter in bytes: "hello" (5)
        // does not displace "hello there" (11). At equal length the post-final text wins.
        if (final_text->size() >= state.final_text.size()) state.final_text = std::move(*final_text);
      }
    }
  }
  auto message = read_live_transcript_response(text);
  if (!message) {
    log::warn(kGladiaLiveTasksLogTarget, "[{}] Failed to parse LiveTranscriptResponse: {} ({} response bytes)", log::untrusted(id),
              log::untrusted(message.error().message()), text.size());
    // This and the other early returns pass post_final on, so the reader can still finish on a
    // post-final message that the typed reading refuses or finds no utterance in.
    return post_final;
  }
  if (message->error) {
    // The provider's own text may echo what was sent: it is not logged.
    log::error(kGladiaLiveTasksLogTarget, "[{}] Gladia live provider error reported", log::untrusted(id));
    return post_final;
  }
  if (!message->type) return post_final;
  if (*message->type != "transcript") {
    log::debug(kGladiaLiveTasksLogTarget, "[{}] Non-transcript message type: {}", log::untrusted(id), log::untrusted(*message->type));
    return post_final;
  }
  if (!message->data || !message->data->utterance || !message->data->utterance->text) return post_final;
  const bool is_final = message->data->is_final.value_or(false);
  const std::string& utterance_text = *message->data->utterance->text;
  log::debug(kGladiaLiveTasksLogTarget, "[{}] Transcript received (is_final={}, {} chars)", log::untrusted(id), is_final,
             char_count(utterance_text));
  if (!utterance_text.empty()) state.latest_text = utterance_text;
  if (is_final) {
    if (!state.final_text.empty()) state.final_text += ' ';
    state.final_text += utterance_text;
  }
  // The result is not checked: the text is already in the state, so the final transcript does not
  // depend on anyone taking the updates.
  link.updates.send({.text = utterance_text,
                     .confidence = static_cast<float>(message->data->utterance->confidence.value_or(0)),
                     .is_final = is_final},
                    link.reader_stop.get_token());
  return post_final;
}

// Whether "stop_recording" went out. Read under the socket's lock, which its send holds until the flag is set:
// the service may close the socket before that send returns, and that close is the session's end, not a drop.
bool stop_was_sent(LiveSessionLink& link) {
  std::lock_guard lock(link.socket_mu);
  return link.stop_sent.load(std::memory_order_acquire);
}

// After a connection ended: false to finish, true to read on (from a new connection, or the old broken one,
// which then reports its end at once and leads back here).
bool reconnect(LiveSessionLink& link, ReaderState& state, std::shared_ptr<net::WebSocket>& socket) {
  const auto& id = link.session_id;
  // Checked before anything is counted or logged, so the normal close after "stop_recording" uses
  // up no reconnection.
  if (stop_was_sent(link)) return false;
  if (state.reconnects >= LiveSessionLink::kMaxReconnects) {
    log::warn(kGladiaLiveTasksLogTarget,
              "Live WebSocket reconnect budget exhausted; finalization will use HTTP fallback session_id={} "
              "attempts={}",
              log::untrusted(id), state.reconnects);
    return false;
  }
  ++state.reconnects;
  // Reconnections 1, 2 and 3 wait 250, 500 and 1000 ms.
  const auto delay = LiveSessionLink::kFirstReconnectDelay * (1 << (state.reconnects - 1));
  log::warn(kGladiaLiveTasksLogTarget,
            "Live WebSocket disconnected; reconnecting to the existing session session_id={} attempt={} "
            "max_attempts={} delay_ms={}",
            log::untrusted(id), state.reconnects, LiveSessionLink::kMaxReconnects, delay.count());
  const auto stop = link.reader_stop.get_token();
  if (!link.clock.sleep_until(link.clock.now() + delay, stop) || stop.stop_requested()) return false;
  // The sender keeps trying during the delay, so the stop message may have gone out meanwhile; a
  // new connection would then serve nothing.
  if (stop_was_sent(link)) return false;
  // Connecting is done without the socket's lock. The sender's attempts meanwhile fail and are
  // retried, where otherwise they would block for up to 4 s.
  auto fresh = link.connector->connect(
      {.url = link.url, .timeout = std::chrono::duration_cast<std::chrono::milliseconds>(LiveSessionLink::kReconnectTimeout)},
      stop);
  if (!fresh) {
    if (stop.stop_requested()) return false;
    if (fresh.error().kind() == error::ErrorKind::Timeout) {
      log::warn(kGladiaLiveTasksLogTarget, "Live WebSocket reconnect timed out session_id={} attempt={} timeout_seconds={}",
                log::untrusted(id), state.reconnects, LiveSessionLink::kReconnectTimeout.count());
    } else {
      log::warn(kGladiaLiveTasksLogTarget, "Live WebSocket reconnect failed session_id={} attempt={} error={}", log::untrusted(id),
                state.reconnects, log::untrusted(fresh.error().to_string()));
    }
    return true;
  }
  std::shared_ptr<net::WebSocket> swapped = std::move(*fresh);
  {
    // Taking the lock waits for a send attempt still running on the old socket. The reader's own
    // pointer keeps that socket alive until it is replaced below, after the lock is released.
    std::lock_guard lock(link.socket_mu);
    link.socket = swapped;
  }
  socket = std::move(swapped);
  log::info(kGladiaLiveTasksLogTarget, "Live WebSocket reconnected to the existing session session_id={}", log::untrusted(id));
  return true;
}

}  // namespace

void live_reader_task(std::shared_ptr<LiveSessionLink> shared) {
  LiveSessionLink& link = *shared;
  const auto& id = link.session_id;
  ReaderState state;
  std::shared_ptr<net::WebSocket> socket;
  {
    // The reader works on its own pointer, so a long receive does not hold the lock that the
    // sender needs.
    std::lock_guard lock(link.socket_mu);
    socket = link.socket;
  }
  const auto stop = link.reader_stop.get_token();
  for (;;) {
    auto message = socket->receive(stop);
    if (!message) {
      // A stop, from shutdown or from a side that gave up waiting, ends the loop but not the task:
      // the text gathered so far is still handed over below.
      if (stop.stop_requested()) {
        if (link.reader_gave_up.load()) {
          log::warn(kGladiaLiveTasksLogTarget, "[{}] No post-final message or close within {}s of stop_recording; finishing",
                    log::untrusted(id), LiveSessionLink::kFinalWaitAfterStop.count());
        }
        break;
      }
      // A plain closed socket is expected and stays out of the log, but it leads to a reconnection
      // like any other error.
      if (message.error().message() != "WebSocket is closed") {
        log::warn(kGladiaLiveTasksLogTarget, "[{}] WebSocket error: {}", log::untrusted(id), log::untrusted(message.error().to_string()));
      }
      if (!reconnect(link, state, socket)) break;
      continue;
    }
    if (message->kind == net::WebSocketMessageKind::Close) {
      log::debug(kGladiaLiveTasksLogTarget, "[{}] WebSocket closed by server", log::untrusted(id));
      if (!reconnect(link, state, socket)) break;
      continue;
    }
    if (message->kind != net::WebSocketMessageKind::Text) continue;
    const bool post_final = read_text_frame(link, state, message->data);
    // A post-final message that comes before the sender began to stop does not end the session;
    // its text is kept and reading goes on.
    if (post_final && link.stopping.load(std::memory_order_acquire)) break;
  }

  log::info(kGladiaLiveTasksLogTarget, "[{}] WebSocket receiver done: {} messages, final_text={} chars, latest_partial={} chars",
            log::untrusted(id), state.messages, char_count(state.final_text), char_count(state.latest_text));
  // With neither kind of text the result stays empty and is still handed over; stop_and_get_final
  // then turns to the HTTP fallback.
  std::string result;
  if (!state.final_text.empty()) {
    result = std::move(state.final_text);
  } else if (!state.latest_text.empty()) {
    log::warn(kGladiaLiveTasksLogTarget, "[{}] No final transcript received; using latest partial ({} chars)", log::untrusted(id),
              char_count(state.latest_text));
    result = std::move(state.latest_text);
  }
  // The text goes in before the channel is closed, and reader_done comes last, because it wakes
  // both the sender's wait and stop_and_get_final, which goes on to fetch the text.
  link.final_text.try_send(std::move(result));
  link.final_text.close();
  link.updates.close();
  link.reader_done.request_stop();
}

}  // namespace orlix::stt::detail
