/*
 * Runs the three loops that share one socket and one command queue. The keepalive only queues, the
 * writer turns commands into frames, and the reader receives and gathers text. The writer and the
 * reader meet in the `stopping` flag, which decides whether a closing message ends the reading. A
 * loop that ends makes itself known through what it closes: the writer closes the queue, and the
 * reader's sender closes the outcome channel.
 */
#include "cloud_live/relay_tasks.h"

#include <nlohmann/json.hpp>

#include "cloud_live/live_provider_message.h"
#include "cloud_live/relay_messages.h"
#include "orlix/core/log.h"
#include "orlix/net/http_client.h"

namespace orlix::cloud_live {
namespace {

constexpr std::string_view kRelayTasksLogTarget = "orlix_desktop::cloud_live";

}  // namespace

void run_relay_writer(contracts::Channel<RelayCommand>& commands, net::WebSocket& socket, std::atomic<bool>& stopping,
                      std::stop_token stop) {
  while (auto command = commands.receive(stop)) {
    Status sent;
    switch (command->kind) {
      case RelayCommand::Kind::Audio: sent = socket.send_text(relay_audio_message(command->samples)); break;
      case RelayCommand::Kind::Keepalive: sent = socket.send_ping(); break;
      case RelayCommand::Kind::Stop:
        // Set before the send: if the answer arrived while the flag was still false, the reader
        // would take it for ordinary text and read on.
        stopping = true;
        sent = socket.send_text(relay_stop_message());
        break;
      case RelayCommand::Kind::Abort:
        // The close frame is tried only when the abort text went out. Both results are dropped,
        // since the writer ends either way.
        if (socket.send_text(relay_abort_message())) (void)socket.close(net::kCloseNoStatus);
        commands.close();
        return;
    }
    if (!sent) break;
  }
  // Reached after a failed send or when the queue yields nothing more. The close makes the
  // keepalive's next send fail, which ends that loop too.
  commands.close();
}

void run_relay_keepalive(contracts::Channel<RelayCommand>& commands, time::SteadyClock& clock, std::stop_token stop) {
  auto next = clock.now() + kRelayKeepaliveInterval;
  while (clock.sleep_until(next, stop)) {
    if (!commands.send(RelayCommand::keepalive(), stop)) return;
    // Counted from the planned time, not from now, so a wait for room in the queue does not shift
    // the later pings: 12 s, 24 s, 36 s.
    next += kRelayKeepaliveInterval;
  }
}

void run_relay_reader(net::WebSocket& socket, ReaderOutcomeSender outcome, live_transcript::LivePreview& preview,
                      std::uint64_t sequence, const std::atomic<bool>& stopping, std::stop_token stop) {
  LiveReaderResult result;
  for (;;) {
    auto message = socket.receive(stop);
    // Checked before the message, so a receive that failed because of the stop is not reported as
    // a network error. Returning destroys `outcome` unsent, which closes the channel.
    if (stop.stop_requested()) return;
    if (!message) {
      // The text is judged after trimming, so a result of spaces alone still counts as a failure.
      // With real text the loop breaks, and what was gathered goes out as a success.
      if (!result.best_text()) {
        outcome.send(
            error::Error::network("Cloud live websocket receive failed: " + net::failure_text(message.error())));
        return;
      }
      log::warn(kRelayTasksLogTarget, "Cloud live websocket receive failed after partials: {}",
                net::failure_text(message.error()));
      break;
    }
    if (message->kind == net::WebSocketMessageKind::Close) break;
    if (message->kind != net::WebSocketMessageKind::Text) continue;
    // The last argument turns exceptions off: malformed JSON gives a discarded value, and the
    // frame is skipped without ending the session.
    const auto parsed = nlohmann::json::parse(message->data, nullptr, false);
    if (parsed.is_discarded()) continue;
    if (auto handled = handle_live_provider_message(parsed, preview, sequence, result); !handled) {
      outcome.send(handled.error());
      return;
    }
    // Tested after the message has been applied, so the closing text is already in `result`.
    // Before the stop, a "final" is just one more piece of the transcript.
    if (stopping && is_closing_provider_message(parsed)) break;
  }
  outcome.send(std::move(result));
}

}  // namespace orlix::cloud_live
