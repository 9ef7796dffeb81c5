/*
 * Lets any thread drive audio capture by turning each operation into a command, queueing it in the
 * inbox and blocking until the audio thread answers on a one-shot channel. External PCM goes
 * through a sender of its own, and state tests read shared atomics. Stop and cancel share one
 * slot: cancel() claims it itself, callers of stop() beforehand, and a start is refused while it
 * is held. The audio thread shares the inbox, cells and exit record but not the service, so it can
 * outlive a service that gave up waiting for it.
 */
#include "audio_service/audio_service.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "audio_service/audio_service_log.h"
#include "orlix/core/log.h"
#include "orlix/core/white_space.h"

namespace orlix::audio_service {

namespace {

constexpr auto kShutdownDeadline = std::chrono::seconds(10);
constexpr std::size_t kMaxOwnerKeyBytes = 512;
constexpr std::size_t kMaxSourceBytes = 64;

// Sends the command that `build` makes around a fresh reply sender and waits for the answer.
template <class Reply, class Build>
Result<Reply> ask(AudioInbox& inbox, Build build) {
  // The two errors tell when the thread ended: a refused send means the inbox had closed before
  // the command got in, an empty wait means the command was lost with the thread. Calling this on
  // the audio thread would block it on an answer only it can give.
  auto [tx, rx] = one_shot<Reply>();
  if (!inbox.send(build(std::move(tx)))) return error::Error::audio("Audio thread not running");
  auto reply = rx.wait();
  if (!reply) return error::Error::audio("Audio thread crashed");
  return std::move(*reply);
}

// Unwraps a reply that is itself a success-or-error.
template <class T>
T flatten(Result<T> reply) {
  // The outer error means that no answer came; the inner value is the thread's own success or
  // error. Both reach the caller as one result.
  if (!reply) return reply.error();
  return std::move(*reply);
}

}  // namespace

RecordingOperationGuard::~RecordingOperationGuard() {
  // A moved-from guard is disarmed, so a claim that changed hands frees the slot once, when its
  // last holder goes.
  if (armed_ && service_) service_->operation_in_progress_.store(false, std::memory_order_release);
}

std::shared_ptr<AudioService> AudioService::create(AudioThreadDeps deps, std::optional<PushSamplesSender> push_sender) {
  auto inbox = std::make_shared<AudioInbox>();
  auto cells = std::make_shared<AudioSharedCells>();
  auto [publisher, chunk_rx] = contracts::watch_channel<std::optional<audio::CaptureChunk>>(std::nullopt);
  std::shared_ptr<AudioService> service(new AudioService(inbox, chunk_rx, cells, std::move(push_sender)));
  try {
    // The lambda holds no pointer to the service: a shared_ptr to it in here would keep the
    // destructor, which sends the shutdown, from running.
    service->thread_ = std::thread([inbox, cells, exit = service->exit_, publisher = std::move(publisher),
                                    deps = std::move(deps)]() mutable {
      try {
        audio_thread_main(inbox, publisher, *cells, std::move(deps));
      } catch (...) {
        // An exception leaving a thread's function would terminate the process, so it is reduced
        // to a flag that the destructor logs.
        exit->panicked.store(true);
      }
      // Commands queued behind the end are destroyed unanswered: their callers see "Audio thread crashed",
      // later ones "Audio thread not running".
      inbox->close();
      {
        // Set under the mutex, so that the destructor cannot test the flag, miss the notification
        // and then sleep out the whole deadline.
        std::lock_guard lock(exit->mu);
        exit->finished = true;
      }
      exit->ended.notify_all();
    });
  } catch (const std::system_error&) {
    std::fputs("failed to spawn thread\n", stderr);
    std::abort();
  }
  return service;
}

AudioService::AudioService(std::shared_ptr<AudioInbox> inbox, ChunkReceiver chunk_rx,
                           std::shared_ptr<AudioSharedCells> cells, std::optional<PushSamplesSender> push_sender)
    : inbox_(std::move(inbox)), chunk_rx_(std::move(chunk_rx)), cells_(std::move(cells)),
      push_sender_(std::move(push_sender)) {}

AudioService::~AudioService() {
  (void)inbox_->send(ShutdownCommand{});
  if (!thread_.joinable()) return;
  // When the last reference is dropped on the audio thread itself, a join would wait for its own
  // end.
  if (std::this_thread::get_id() == thread_.get_id()) {
    log::error(kAudioServiceTarget, "AudioService dropped from its own audio thread; cannot join");
    thread_.detach();
    return;
  }
  bool finished = false;
  {
    std::unique_lock lock(exit_->mu);
    finished = exit_->ended.wait_for(lock, kShutdownDeadline, [this] { return exit_->finished; });
  }
  if (finished) {
    thread_.join();
    if (exit_->panicked.load()) log::error(kAudioServiceTarget, "Audio thread panicked during shutdown");
    return;
  }
  log::error(kAudioServiceTarget, "Audio thread did not stop before the shutdown deadline; detaching it wait_ms={}",
             std::chrono::duration_cast<std::chrono::milliseconds>(kShutdownDeadline).count());
  thread_.detach();
}

Status AudioService::start(std::string_view owner_key, std::string_view source, CaptureMode mode) {
  if (text::split_white_space(owner_key).empty()) return error::Error::validation("Recovery owner cannot be empty");
  if (source.empty() || source.size() > kMaxSourceBytes || owner_key.size() > kMaxOwnerKeyBytes) {
    return error::Error::validation("Recovery context is invalid");
  }
  audio::RecoveryContext context{std::string(owner_key), std::string(source),
                                 std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now())};
  // An early refusal from the atomics, which also covers a held stop-or-cancel claim that the
  // thread knows nothing of. The state can change before the command is handled, so the thread
  // tests capture and finalizing again.
  if (capture_in_progress()) return error::Error::audio("Audio capture is already active or finalizing");
  auto reply = flatten(ask<Status>(*inbox_, [&](OneShotSender<Status> tx) {
    return AudioCommand(StartCommand{std::move(context), mode, std::move(tx)});
  }));
  if (reply) capture_generation_.fetch_add(1, std::memory_order_acq_rel);
  return reply;
}

Result<audio::RecordingResultDto> AudioService::stop() {
  return flatten(ask<Result<audio::RecordingResultDto>>(
      *inbox_, [](OneShotSender<Result<audio::RecordingResultDto>> tx) { return AudioCommand(StopCommand{std::move(tx)}); }));
}

Result<std::unique_ptr<contracts::RecordingOperationClaim>> AudioService::begin_recording_operation(std::string_view op) {
  bool expected = false;
  // The slot is taken before the capture is tested, so two callers cannot both pass that test. The
  // loser of the exchange gets, for example, "Recording cancel already in progress"; a winner that
  // finds no capture gives the slot back.
  if (!operation_in_progress_.compare_exchange_strong(expected, true, std::memory_order_acq_rel)) {
    return error::Error::audio(fmt::format("Recording {} already in progress", op));
  }
  if (capture_active()) {
    return std::unique_ptr<contracts::RecordingOperationClaim>(new RecordingOperationGuard(shared_from_this()));
  }
  operation_in_progress_.store(false, std::memory_order_release);
  return error::Error::audio("No active recording");
}

Status AudioService::cancel() {
  auto guard = begin_recording_operation("cancel");
  if (!guard) return guard.error();
  return cancel_claimed();
}

Status AudioService::cancel_claimed() {
  return flatten(ask<Status>(*inbox_, [](OneShotSender<Status> tx) { return AudioCommand(CancelCommand{std::move(tx)}); }));
}

Status AudioService::pause() {
  return flatten(ask<Status>(*inbox_, [](OneShotSender<Status> tx) { return AudioCommand(PauseCommand{std::move(tx)}); }));
}

Status AudioService::resume() {
  return flatten(ask<Status>(*inbox_, [](OneShotSender<Status> tx) { return AudioCommand(ResumeCommand{std::move(tx)}); }));
}

Result<std::uint32_t> AudioService::sample_rate() {
  return ask<std::uint32_t>(*inbox_,
                            [](OneShotSender<std::uint32_t> tx) { return AudioCommand(SampleRateCommand{std::move(tx)}); });
}

Result<bool> AudioService::prewarm() {
  return flatten(ask<Result<bool>>(*inbox_, [](OneShotSender<Result<bool>> tx) {
    return AudioCommand(PrewarmCommand{std::move(tx)});
  }));
}

Status AudioService::prewarm_input() {
  auto warmed = prewarm();
  if (!warmed) return warmed.error();
  return ok();
}

Status AudioService::push_chunk(std::vector<std::int16_t> samples) {
  if (!push_sender_) return error::Error::audio("External PCM is unavailable on this audio service");
  // Taken before the move because a rejection does not say why: 32001 samples against the limit of
  // 32000 give a validation error, while 480 rejected samples mean that the input is
  // backpressured.
  const std::size_t count = samples.size();
  switch (push_sender_->push(std::move(samples))) {
    case PushOutcome::Accepted: return ok();
    case PushOutcome::Rejected:
      if (count > kMaxPushSamples) {
        return error::Error::validation(fmt::format("PCM chunk exceeds the {}-sample limit", kMaxPushSamples));
      }
      return error::Error::audio("Audio input is temporarily backpressured");
    case PushOutcome::Closed: return error::Error::audio("Audio thread not running");
  }
  return error::Error::audio("Audio thread not running");
}

}  // namespace orlix::audio_service
