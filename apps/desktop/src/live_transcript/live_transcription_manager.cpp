/*
 * Runs one live transcription session: captured audio goes to the provider session and its updates
 * come back as a preview. A start reserves a ticket in the slot, races the provider's opening
 * against a take and the deadline, then installs a stop handle together with a forwarder task and
 * a preview task. Both tasks and the handle share one box, whose mutex guards the provider
 * session. Ending the session means aborting the tasks first and then moving the session out of
 * the box; a task that finds the box empty returns.
 */
#include "live_transcript/live_transcription_manager.h"

#include <fmt/format.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <utility>

#include "live_transcript/compose_preview.h"
#include "orlix/core/change_notifier.h"
#include "orlix/core/log.h"
#include "orlix/core/white_space.h"
#include "orlix/stt/gladia/gladia_engine.h"

namespace orlix::live_transcript {

namespace {

constexpr std::string_view kLiveTranscriptionManagerLogTarget = "orlix_desktop::live_transcript";

// The cancelled text also serves the provider race, so a caller reads the same error whether the
// race or the slot noticed the take.
const LiveSlotTexts kSlotTexts{.startup_cancelled = "Live session startup was cancelled",
                               .already_active = "Live session already active",
                               .became_active_in_startup = "Live session became active during startup"};

// Counts UTF-8 code points by skipping continuation bytes, those of the form 10xxxxxx. The three
// bytes C3 A9 21 ("é!") give 2, because A9 & C0 is 80.
std::size_t char_count(std::string_view text) {
  std::size_t count = 0;
  for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return count;
}

// Feeds the session with the capture's frames until the capture ends, the session is stopped or its queue
// closes, or the task is aborted.
void run_forwarder(const std::shared_ptr<DirectSessionBox>& box, LiveFrameReceiver frames,
                   std::uint32_t capture_rate_hz, std::stop_token stop) {
  const LiveAudioOutcome outcome =
      forward_live_audio(std::move(frames), capture_rate_hz, stop, [&](ForwardedBlock&& block) {
        const LiveAudioCounts& counts = block.counts;
        // Logs one block in ten: with sent at 1, 11 or 21 the remainder is 0.
        if ((counts.sent - 1) % 10 == 0) {
          log::debug(kLiveTranscriptionManagerLogTarget, "Audio chunk #{}: {} samples @ {}Hz → {} samples @ 16kHz (total sent: {})", counts.sent,
                     block.input_samples, capture_rate_hz, block.samples.size(), counts.samples_sent);
        }
        // Held while waiting for room in the queue, so that a stop takes the session only between blocks.
        std::lock_guard lock(box->mu);
        if (!box->session) {
          log::debug(kLiveTranscriptionManagerLogTarget, "Session gone after {} chunks", counts.sent);
          return false;
        }
        if (!box->session->send_audio(std::move(block.samples), stop)) {
          // After an abort a refused block is the normal end of the task, so only a refusal
          // without one is worth a warning.
          if (!stop.stop_requested()) {
            log::warn(kLiveTranscriptionManagerLogTarget, "Failed to send audio to live session after {} chunks", counts.sent);
          }
          return false;
        }
        return true;
      });
  if (outcome.end == LiveAudioEnd::ChannelClosed || outcome.end == LiveAudioEnd::CaptureEnded) {
    log::debug(kLiveTranscriptionManagerLogTarget, "Audio chunk channel closed");
  }
  const LiveAudioCounts& counts = outcome.counts;
  log::info(kLiveTranscriptionManagerLogTarget, "Audio forwarding ended: {} seen, {} sent, {} dropped silence, {} total samples sent to Gladia",
            counts.seen, counts.sent, counts.dropped_silence, counts.samples_sent);
}

// Blocks until `a` or `b` is requested.
void wait_for_either(std::stop_token a, std::stop_token b) {
  // A third source merges the two tokens. A stop callback whose token is already requested runs
  // during its construction, so a request made before this call still ends the wait.
  std::stop_source either;
  std::stop_callback on_a(std::move(a), [&either] { either.request_stop(); });
  std::stop_callback on_b(std::move(b), [&either] { either.request_stop(); });
  std::mutex mu;
  std::condition_variable_any woken;
  std::unique_lock lock(mu);
  // The predicate is constantly false, so a spurious wake-up goes back to sleep and only the
  // merged token ends the wait.
  woken.wait(lock, either.get_token(), [] { return false; });
}

// Turns the session's updates into the preview while the session runs and `sequence` is current; between
// updates it waits for the next one.
void run_preview_pump(const std::shared_ptr<DirectSessionBox>& box, const std::shared_ptr<LivePreview>& preview,
                      std::uint64_t sequence, std::stop_token stop) {
  // Holds the final texts alone; a partial is shown after them but not kept. After a final
  // "hello", a partial "wor" is composed with "hello", and a final "world" then makes this "hello
  // world".
  std::string committed;
  while (!stop.stop_requested()) {
    std::optional<ChangeNotifier::Waiter> arrival;
    {
      std::lock_guard lock(box->mu);
      if (!box->session) return;
      arrival.emplace(box->session->watch_updates());  // before the drain: an update after it wakes the wait
      while (auto update = box->session->try_recv_partial()) {
        const std::string_view text = text::trim_white_space(update->text);
        // Outdated updates are still taken off the session, but they change neither the committed
        // text nor the preview.
        if (text.empty() || !preview->is_current(sequence)) continue;
        std::string shown;
        if (update->is_final) {
          if (!committed.empty()) committed += ' ';
          committed += text;
          shown = compose_preview(committed, "");
        } else {
          shown = compose_preview(committed, text);
        }
        // Currency is tested again here because the sequence can move on after the test above.
        preview->publish_if_current(sequence, std::move(shown));
      }
    }
    // Waits with the box unlocked, so that the forwarder can send and a stop can take the session
    // meanwhile. Taking the session need not produce an update, so the abort that precedes it is
    // what ends this wait.
    wait_for_either(arrival->wake_token(), stop);
  }
}

}  // namespace

LiveTranscriptionStop::LiveTranscriptionStop(std::shared_ptr<DirectSessionBox> session, LiveTask forwarder,
                                             LiveTask preview_pump, std::uint64_t sequence)
    : session_(std::move(session)),
      forwarder_(std::move(forwarder)),
      preview_pump_(std::move(preview_pump)),
      sequence_(sequence) {}

// Does nothing after stop_and_get_final, which leaves session_ null. The tasks are not joined:
// each holds its own share of the box, so the mutex outlives this handle for as long as they need
// it.
LiveTranscriptionStop::~LiveTranscriptionStop() {
  if (!session_) return;
  abort_tasks();
  // Declared outside the locked block so that the provider session is destroyed after the mutex is
  // free.
  std::unique_ptr<stt::GladiaLiveSession> released;
  {
    std::lock_guard lock(session_->mu);
    released = std::move(session_->session);
  }
}

Result<std::string> LiveTranscriptionStop::stop_and_get_final() {
  log::info(kLiveTranscriptionManagerLogTarget, "Stopping reserved live transcription session...");
  // Consumed from here on, even if a later step fails: a second call gets an error and the
  // destructor has nothing left to release.
  std::shared_ptr<DirectSessionBox> box = std::exchange(session_, nullptr);
  if (!box) return error::Error::audio("Live session already consumed");
  // Must come before the lock: the forwarder may hold the mutex while waiting for room in the
  // queue, and its stop token is what cuts that wait short.
  abort_tasks();
  std::unique_ptr<stt::GladiaLiveSession> session;
  {
    std::lock_guard lock(box->mu);
    session = std::move(box->session);
  }
  if (!session) return error::Error::audio("Session already consumed");
  // Runs without the box's lock, as this function now owns the session alone. On an error the
  // session is destroyed on return and no transcript is kept.
  auto text = session->stop_and_get_final();
  if (!text) return text.error();
  log::info(kLiveTranscriptionManagerLogTarget, "Reserved live transcription complete: {} chars stt.mode=live stt.path=direct_gladia",
            char_count(*text));
  return text;
}

// The clock is kept by reference, so one passed in the options must outlive the manager.
LiveTranscriptionManager::LiveTranscriptionManager(std::shared_ptr<const stt::GladiaEngine> engine,
                                                   LiveManagerOptions options)
    : engine_(std::move(engine)),
      spawn_(std::move(options.spawn)),
      clock_(options.clock != nullptr ? *options.clock : time::system_steady_clock()),
      shutdown_(std::move(options.shutdown)),
      slot_(kSlotTexts) {}

LiveTranscriptionManager::~LiveTranscriptionManager() = default;

Result<std::uint64_t> LiveTranscriptionManager::start_with_vocabulary_owned(std::vector<std::string> vocabulary,
                                                                            LiveFrameReceiver frames,
                                                                            std::uint32_t capture_rate_hz) {
  // Reserved before the provider is contacted, so a start the slot refuses opens no session.
  auto ticket = slot_.begin_start();
  if (!ticket) return ticket.error();
  const std::uint64_t sequence = ticket->sequence();
  const StartRaceTexts race_texts{
      .cancelled = kSlotTexts.startup_cancelled,
      .timed_out = "Live transcription startup timed out",
      .discarded_log = fmt::format("Discarding live session whose startup was superseded by STOP generation={}",
                                   sequence),
      .log_target = std::string(kLiveTranscriptionManagerLogTarget)};
  // The provider call holds its own share of the engine and its own vocabulary, because it may
  // still be running after this start has given up.
  auto session = race_provider_start<std::unique_ptr<stt::GladiaLiveSession>>(
      spawn_, clock_, clock_.now() + kLiveStartTimeout, ticket->overtaken(), [&] { return slot_.is_current(*ticket); },
      [engine = engine_, vocabulary = std::move(vocabulary)](
          std::stop_token abandon) -> Result<std::unique_ptr<stt::GladiaLiveSession>> {
        return engine->start_live_session_with_vocabulary(vocabulary, abandon);
      },
      race_texts);
  if (!session) return session.error();
  log::info(kLiveTranscriptionManagerLogTarget, "Live transcription session started: {} stt.mode=live stt.path=direct_gladia",
            log::untrusted((*session)->session_id()));

  auto box = std::make_shared<DirectSessionBox>();
  box->session = std::move(*session);
  // The race's last check can be outdated by now, so the slot decides again. The tasks are spawned
  // inside the callback, so none exists unless install calls it.
  auto installed = slot_.install(*ticket, [&] {
    LiveTask forwarder = LiveTask::spawn(spawn_, [box, frames = std::move(frames), capture_rate_hz](std::stop_token stop) {
      run_forwarder(box, frames, capture_rate_hz, stop);
    });
    LiveTask pump = LiveTask::spawn(spawn_, [box, preview = slot_.preview(), sequence](std::stop_token stop) {
      run_preview_pump(box, preview, sequence, stop);
    });
    return std::make_unique<LiveTranscriptionStop>(box, std::move(forwarder), std::move(pump), sequence);
  });
  if (!installed) return installed.error();
  return sequence;
}

std::unique_ptr<LiveTranscriptionStop> LiveTranscriptionManager::take_active_session() {
  auto taken = slot_.take();
  if (!taken) return nullptr;
  std::unique_ptr<LiveTranscriptionStop> stop = std::move(taken->session);
  // Ends the forwarder at its next wait, so frames it has not sent by then are lost to the
  // transcript; take_live_after_grace waits beforehand for that reason.
  stop->abort_tasks();
  stop->set_preview(std::move(taken->preview));
  return stop;
}

// The wait takes nothing out of the slot, so another caller can take the session during it and
// this one then returns null.
std::unique_ptr<LiveTranscriptionStop> LiveTranscriptionManager::take_live_after_grace() {
  wait_for_last_audio(clock_, slot_.inspect_active([](const auto& stop) { return stop->forwarder_ended(); }),
                      shutdown_);
  return take_active_session();
}

bool LiveTranscriptionManager::abort_if_current(std::uint64_t sequence) {
  auto session = slot_.take_if_current(sequence);
  if (!session) return false;
  // Destroying the handle aborts both tasks and drops the provider session without asking for a
  // final transcript.
  session->reset();
  return true;
}

}  // namespace orlix::live_transcript
