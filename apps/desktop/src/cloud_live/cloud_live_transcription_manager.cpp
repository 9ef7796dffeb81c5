#include "cloud_live/cloud_live_transcription_manager.h"

#include <utility>

#include "cloud/mint_token_response.h"
#include "cloud_live/cloud_live_errors.h"
#include "cloud_live/relay_messages.h"
#include "cloud_live/relay_tasks.h"
#include "orlix/core/log.h"
#include "orlix/net/http_client.h"

namespace orlix::cloud_live {
namespace {

using live_transcript::LiveTask;

constexpr std::string_view kCloudLiveTranscriptionManagerLogTarget = "orlix_desktop::cloud_live";

const live_transcript::LiveSlotTexts kSlotTexts{
    .startup_cancelled = "Cloud live session startup was cancelled",
    .already_active = "Cloud live session already active",
    .became_active_in_startup = "Cloud live session became active during startup",
};

// A start's failure that no fresh token would mend.
StartFailure failed(error::Error e) { return StartFailure(StartFailureKind::Failed, std::move(e)); }

// What escaped a task of the manager, for its log line.
std::string escaped_exception() {
  try {
    throw;
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "an unknown exception";
  }
}

// The manager's spawner over `spawn`: every task runs on a thread of its own, where an escaping exception would
// end the process; what escapes a task (a session task counts as returned then, so its session's end still joins
// it) is logged instead.
live_transcript::BlockingSpawner containing(live_transcript::BlockingSpawner spawn) {
  return [spawn = std::move(spawn)](std::function<void()> task) {
    spawn([task = std::move(task)] {
      try {
        task();
      } catch (...) {
        log::error(kCloudLiveTranscriptionManagerLogTarget, "Cloud live task failed: {}", escaped_exception());
      }
    });
  };
}

}  // namespace

bool relay_may_carry_token(std::string_view ws_url) {
  // ws:// counts as http:// and wss:// as https:// for the credential rule of every backend call.
  if (ws_url.starts_with("wss://")) return net::may_send_credentials("https://" + std::string(ws_url.substr(6)));
  if (ws_url.starts_with("ws://")) return net::may_send_credentials("http://" + std::string(ws_url.substr(5)));
  return false;
}

ActiveCloudLiveSession::ActiveCloudLiveSession(std::shared_ptr<contracts::Channel<RelayCommand>> commands,
                                               std::optional<ReaderOutcomeReceiver> result, LiveTask forwarder,
                                               LiveTask writer, LiveTask keepalive, LiveTask reader)
    : commands(std::move(commands)),
      result(std::move(result)),
      forwarder(std::move(forwarder)),
      writer(std::move(writer)),
      keepalive(std::move(keepalive)),
      reader(std::move(reader)) {}

ActiveCloudLiveSession::~ActiveCloudLiveSession() {
  if (!commands) return;  // moved from
  forwarder.abort();
  commands->try_send(RelayCommand::abort());
  keepalive.abort();
  writer.abort();
  reader.abort();
  // The tasks hold the clock by reference and the socket, whose I/O runs on the connector's network thread;
  // they go before the session does.
  for (const LiveTask* task : {&forwarder, &keepalive, &writer, &reader}) task->join();
}

CloudLiveTranscriptionManager::CloudLiveTranscriptionManager(CloudLiveDeps deps)
    : tasks_(containing(std::move(deps.spawn))), deps_(std::move(deps)), slot_(kSlotTexts) {
  deps_.spawn = tasks_.spawner();
}

CloudLiveTranscriptionManager::~CloudLiveTranscriptionManager() {
  // Stops them all: the abort overtakes a start in progress (its provider task's connect is then aborted) and
  // ends the running session's tasks; a provider task whose start gave up earlier was stopped then. Only once
  // all have returned do the members go, the connector last but the task owner: a connect or a socket of a task
  // never outlives the network thread that the connector may hold.
  abort_active();
  tasks_.wait_all();
}

StartResult<CloudLiveTranscriptionManager::RelayConnection> CloudLiveTranscriptionManager::open_relay(
    const std::string& access_token, const std::optional<std::string>& language,
    const std::optional<std::vector<std::string>>& vocabulary, std::stop_token stop) const {
  auto minted = deps_.cloud.mint_token(access_token, "transcription", std::nullopt, stop);
  if (!minted) return mint_failure(minted.error());

  net::WebSocketRequest request{.url = deps_.cloud.websocket_url("/api/cloud/transcribe/live")};
  if (!relay_may_carry_token(request.url)) {
    return failed(error::Error::network(
        "Cloud live websocket connection failed: refusing to send the operation token over plain ws to a host "
        "outside this machine"));
  }
  net::HttpHeader authorization{"Authorization", "Bearer " + minted->token};
  if (auto valid = net::check_header(authorization, "the cloud live relay"); !valid) {
    return failed(error::Error::network("Invalid operation token header: " + net::failure_text(valid.error())));
  }
  request.headers.push_back(std::move(authorization));

  auto socket = deps_.connector->connect(request, stop);
  if (!socket) {
    // The connector refuses an address it cannot use as a validation error; the header passed above.
    if (socket.error().kind() == error::ErrorKind::Validation) {
      return failed(error::Error::network("Invalid cloud relay URL: " + net::failure_text(socket.error())));
    }
    // The relay checks the operation token at the handshake; 401 says the account's token behind it was refused.
    const auto kind =
        socket.error().http_status() == 401 ? StartFailureKind::TokenRefused : StartFailureKind::Failed;
    return StartFailure(kind, error::Error::network("Cloud live websocket connection failed: " +
                                                    net::failure_text(socket.error())));
  }
  std::shared_ptr<net::WebSocket> shared(std::move(*socket));
  if (auto sent = shared->send_text(relay_start_message(language, vocabulary)); !sent) {
    return failed(error::Error::network("Cloud live start failed: " + net::failure_text(sent.error())));
  }
  return RelayConnection{std::move(shared)};
}

StartResult<std::uint64_t> CloudLiveTranscriptionManager::start_with_vocabulary_owned(
    std::string access_token, std::optional<std::string> language,
    std::optional<std::vector<std::string>> vocabulary, live_transcript::LiveFrameReceiver frames,
    std::uint32_t sample_rate_hz) {
  auto ticket = slot_.begin_start();
  if (!ticket) return failed(ticket.error());
  const auto deadline = deps_.clock.now() + live_transcript::kLiveStartTimeout;

  // The race fails only when it gave up (overtaken or timed out); the opening's own failure keeps its kind.
  using RelayOpening = StartResult<RelayConnection>;
  auto opened = live_transcript::race_provider_start<RelayOpening>(
      deps_.spawn, deps_.clock, deadline, ticket->overtaken(), [&] { return slot_.is_current(*ticket); },
      [this, access_token = std::move(access_token), language = std::move(language),
       vocabulary = std::move(vocabulary)](std::stop_token stop) -> Result<RelayOpening> {
        try {
          return open_relay(access_token, language, vocabulary, stop);
        } catch (...) {
          // Its own thread would end the process; the start fails as a connect that failed.
          return RelayOpening(failed(
              error::Error::network("Cloud live websocket connection failed: " + escaped_exception())));
        }
      },
      {.cancelled = kSlotTexts.startup_cancelled,
       .timed_out = "Cloud live transcription startup timed out",
       .log_target = std::string(kCloudLiveTranscriptionManagerLogTarget)});
  if (!opened) return failed(std::move(opened).error());
  auto connection = std::move(*opened);
  if (!connection) return std::move(connection).error();

  auto socket = std::move(connection->socket);
  const std::uint64_t sequence = ticket->sequence();
  auto installed = slot_.install(*ticket, [&] {
    auto commands = std::make_shared<contracts::Channel<RelayCommand>>(kRelayQueueCapacity);
    auto [outcome_tx, outcome_rx] = reader_outcome_channel();
    auto preview = slot_.preview();
    time::SteadyClock& clock = deps_.clock;
    auto stopping = std::make_shared<std::atomic<bool>>(false);
    LiveTask writer = LiveTask::spawn(deps_.spawn, [commands, socket, stopping](std::stop_token stop) {
      run_relay_writer(*commands, *socket, *stopping, stop);
    });
    LiveTask keepalive = LiveTask::spawn(deps_.spawn, [commands, &clock](std::stop_token stop) {
      run_relay_keepalive(*commands, clock, stop);
    });
    LiveTask forwarder =
        LiveTask::spawn(deps_.spawn, [commands, frames = std::move(frames), sample_rate_hz](std::stop_token stop) {
          live_transcript::forward_live_audio(frames, sample_rate_hz, stop,
                                              [&](live_transcript::ForwardedBlock&& block) {
                                                return commands->send(RelayCommand::audio(std::move(block.samples)),
                                                                      stop);
                                              });
        });
    auto sender = std::make_shared<ReaderOutcomeSender>(std::move(outcome_tx));
    LiveTask reader =
        LiveTask::spawn(deps_.spawn, [socket, sender, preview, sequence, stopping](std::stop_token stop) {
          run_relay_reader(*socket, std::move(*sender), *preview, sequence, *stopping, stop);
        });
    return ActiveCloudLiveSession(commands, std::move(outcome_rx), std::move(forwarder), std::move(writer),
                                  std::move(keepalive), std::move(reader));
  });
  if (!installed) return failed(installed.error());  // the socket is dropped with the last handle
  return sequence;
}

std::optional<CloudLiveTranscriptionStop> CloudLiveTranscriptionManager::take_active() {
  auto taken = slot_.take();
  if (!taken) return std::nullopt;
  taken->session.forwarder.abort();
  return CloudLiveTranscriptionStop(std::move(taken->session), std::move(taken->preview), deps_.clock);
}

std::optional<CloudLiveTranscriptionStop> CloudLiveTranscriptionManager::take_active_after_grace() {
  live_transcript::wait_for_last_audio(
      deps_.clock, slot_.inspect_active([](const ActiveCloudLiveSession& s) { return s.forwarder.ended(); }),
      deps_.shutdown);
  return take_active();
}

void CloudLiveTranscriptionManager::abort_active() { take_active().reset(); }

bool CloudLiveTranscriptionManager::abort_if_current(std::uint64_t sequence) {
  return slot_.take_if_current(sequence).has_value();
}

Result<std::string> CloudLiveTranscriptionStop::stop_and_get_final() && {
  if (!session_) return error::Error::audio("Cloud live session already consumed");
  std::optional<ActiveCloudLiveSession> session = std::exchange(session_, std::nullopt);
  if (!session->result) return error::Error::audio("Cloud live result already consumed");
  ReaderOutcomeReceiver result = std::move(*session->result);
  session->result.reset();
  time::SteadyClock& clock = *clock_;

  const auto enqueue_deadline = clock.now() + kStopEnqueueLimit;
  for (;;) {
    // Registered before the try, so that room freed right after it still ends the sleep below.
    auto room = session->commands->room_changes().register_waiter();
    if (session->commands->try_send(RelayCommand::stop())) break;
    if (session->commands->is_closed()) {
      log::warn(kCloudLiveTranscriptionManagerLogTarget, "Cloud-live writer closed before STOP (error=cloud live writer already ended)");
      break;
    }
    if (clock.now() >= enqueue_deadline) {
      log::warn(kCloudLiveTranscriptionManagerLogTarget, "Timed out while enqueueing cloud-live STOP; falling back to durable batch");
      return error::Error::timeout("Cloud live audio queue was saturated while stopping");  // the session drops
    }
    if (!clock.sleep_until(enqueue_deadline, room.wake_token()) && !room.woken()) {
      return error::Error::timeout("Cloud live audio queue was saturated while stopping");  // the clock shuts down
    }
  }

  std::optional<ReaderOutcome> outcome;
  Result<std::string> final_text = error::Error::transcription("Cloud live final transcript channel closed");
  switch (result.wait_until(clock, clock.now() + kFinalTranscriptLimit, &outcome)) {
    case ReaderOutcomeReceiver::Wait::TimedOut:
      final_text = error::Error::timeout("Timed out waiting for cloud live final transcript");
      break;
    case ReaderOutcomeReceiver::Wait::Closed: break;
    case ReaderOutcomeReceiver::Wait::Received:
      if (auto* failure = std::get_if<error::Error>(&*outcome)) {
        final_text = map_core_error_ref(*failure);
      } else if (auto text = std::get<LiveReaderResult>(*outcome).best_text()) {
        final_text = std::move(*text);
      } else {
        final_text = error::Error::transcription("Cloud live session ended without final transcript");
      }
      break;
  }
  return final_text;  // dropping the session queues Abort and ends its tasks
}

}  // namespace orlix::cloud_live
