/*
 * Runs the audio thread: one loop takes either a command or a turn to read a chunk from the inbox,
 * and it alone uses the engine, the system sound and the recovery lease, so these need no locks. A
 * start builds an engine, adds system sound when asked and subscribes to the engine's chunks,
 * which are then mixed and published one by one. Stop finalizes the recording, cancel discards it
 * and shutdown secures a live one; all three end the subscription before they touch the engine.
 */
#include "audio_service/audio_thread.h"

#include <bit>
#include <chrono>
#include <string>
#include <utility>

#include "audio_service/audio_service_log.h"
#include "audio_service/system_audio_mix.h"
#include "orlix/audio/recovery/capture_recovery_lease.h"
#include "orlix/core/log.h"
#include "orlix/core/utf8.h"

namespace orlix::audio_service {

float AudioSharedCells::level() const { return std::bit_cast<float>(level_bits.load(std::memory_order_acquire)); }

void AudioSharedCells::set_level(float level) {
  level_bits.store(std::bit_cast<std::uint32_t>(level), std::memory_order_release);
}

bool is_transient_device_error(const error::Error& e) {
  return e.kind() == error::ErrorKind::AudioDeviceUnavailable;
}

namespace {

using audio::MicrophoneEngine;
using EnginePtr = std::unique_ptr<MicrophoneEngine>;

constexpr auto kPrewarmHold = std::chrono::milliseconds(180);

// Whether capture_rx_ is set is the thread's own test for a running capture; the atomics repeat
// that state for other threads. A handler has to answer its reply on every path, because a command
// destroyed unanswered looks like a crashed thread to its caller.
class AudioThread {
 public:
  AudioThread(std::shared_ptr<AudioInbox> inbox, ChunkPublisher& publisher, AudioSharedCells& cells, AudioThreadDeps deps)
      : inbox_(std::move(inbox)), publisher_(publisher), cells_(cells), deps_(std::move(deps)) {}

  void run() {
    log::info(kAudioServiceTarget, "Audio thread started");
    while (!ended_) {
      // Chunk turns are asked for only during a capture, so a signal left over from an ended one
      // does not wake the loop. The command is declared outside the try so that its reply is still
      // alive in the catch when the inbox closes.
      auto command = inbox_->wait(capture_rx_.has_value());
      try {
        if (command) {
          std::visit([this](auto& c) { handle(c); }, *command);
        } else {
          serve_chunk();
        }
      } catch (...) {
        // Closed before the command in hand loses its reply: whoever learns of the crash and asks again must
        // find the thread gone.
        inbox_->close();
        throw;
      }
    }
    log::info(kAudioServiceTarget, "Audio thread exited");
  }

 private:
  // --- chunks ---

  void serve_chunk() {
    // One chunk is taken per turn, so a command can get in between the chunks of a long backlog.
    // Three queued chunks behind one signal take three turns, each raising the signal again, and a
    // fourth that finds nothing and lets the thread sleep.
    if (!capture_rx_) return;
    auto received = capture_rx_->try_recv();
    using Status = audio::BroadcastReceiver<audio::CaptureChunk>::Status;
    // A lag yields no chunk, but wait() has already cleared the signal; unless it is raised again,
    // the chunks still queued would sit until the next send.
    if (received.status == Status::Lagged) {
      inbox_->keep_chunk_turn();
      return;
    }
    if (received.status != Status::Value) return;
    inbox_->keep_chunk_turn();
    auto& chunk = *received.value;
    // The order matters: the microphone's samples go out before the mixer is given the chunk, the
    // level is read after mixing, and the move into the publisher comes last because nothing may
    // read the chunk after it.
    cells_.input_samples.send(chunk.samples);
    if (system_) mix_system_audio(chunk, mix_, system_.get());
    cells_.set_level(chunk.level);
    publisher_.send(std::move(chunk));
  }

  void clear_published() {
    cells_.set_level(0.0f);
    cells_.input_samples.send(std::nullopt);
    publisher_.send(std::nullopt);
  }

  // --- engines ---

  Result<EnginePtr> create_engine(const audio::AudioConfig& config) {
    return deps_.engines->create(config, deps_.recordings_dir);
  }

  audio::AudioConfig default_input_config() const {
    // Works on a copy: the stored config keeps the preferred device, so the next start tries that
    // one first again.
    auto config = deps_.config;
    config.device_name.reset();
    return config;
  }

  // A new engine for a start, falling back once to the system default input when the preferred device is
  // gone.
  Result<EnginePtr> create_engine_for_start() {
    auto engine = create_engine(deps_.config);
    if (engine) return engine;
    const auto& e = engine.error();
    // Without a preferred device the first attempt already used the default input, and a second
    // would only repeat it.
    if (is_transient_device_error(e) && deps_.config.device_name) {
      log::warn(kAudioServiceTarget,
                "Preferred input device is unavailable. Retrying audio engine creation with system default input.");
      auto fallback = create_engine(default_input_config());
      if (!fallback) {
        log::error(kAudioServiceTarget, "Failed to create audio engine with default input after fallback: {}",
                   log::untrusted(fallback.error().to_string()));
      }
      return fallback;
    }
    log::error(kAudioServiceTarget, "Failed to create audio engine: {}", log::untrusted(e.to_string()));
    return engine;
  }

  // --- system audio ---

  void tear_down_system_audio() {
    if (system_) {
      (void)system_->stop();
      system_.reset();
    }
    finish_system_mix(mix_);
    mix_.mode = CaptureMode::MicOnly;
    mix_.system_rate = mix_.mic_rate;
    mix_.resampler.reset();
    mix_.rate_verified = false;
  }

  // Starts the computer's sound for a SystemOnly or Mixed start; the error when it cannot be started.
  Status start_system_audio(CaptureMode mode) {
    if (system_) {
      log::warn(kAudioServiceTarget, "System audio capture already active, reusing");
      return ok();
    }
    auto started = deps_.system_audio ? deps_.system_audio->start(mix_.mic_rate)
                                      : Result<std::unique_ptr<SystemAudioInput>>(
                                            error::Error::audio("System audio capture is unavailable"));
    if (!started) return started.error();
    system_ = std::move(*started);
    mix_.system_rate = system_->sample_rate();
    if (mix_.system_rate != mix_.mic_rate) {
      log::warn(kAudioServiceTarget,
                "Sample rate mismatch: mic={}Hz system={}Hz. Enabling linear resampling for system audio.",
                mix_.mic_rate, mix_.system_rate);
    }
    log::info(kAudioServiceTarget, "System audio capture started for {} mode (mic_rate={}Hz system_rate={}Hz channels={})",
              mode, mix_.mic_rate, mix_.system_rate, system_->channels());
    return ok();
  }

  // --- commands ---

  void handle(StartCommand& c) {
    // The service tests this too, but its test and this command are separate steps, so two starts
    // can both get here. The second is then refused because the first has set capture_rx_.
    if (capture_rx_ || cells_.capture_active.load() || cells_.finalizing.load()) {
      c.reply.send(error::Error::audio("Audio capture is already active or finalizing"));
      return;
    }
    // The old engine goes before the new one is created. If creation then fails the thread has no
    // engine, and a sample-rate question answers 0 until a later start or prewarm creates one.
    engine_.reset();
    auto created = create_engine_for_start();
    if (!created) {
      c.reply.send(created.error());
      return;
    }
    engine_ = std::move(*created);
    mix_.mic_rate = mix_.system_rate = engine_->sample_rate();
    requested_mode_ = c.mode;
    if (c.mode != CaptureMode::MicOnly) {
      if (auto system = start_system_audio(c.mode); !system) {
        log::warn(kAudioServiceTarget, "Failed to start system audio: {}. Falling back to MicOnly.",
                  log::untrusted(system.error().to_string()));
        // A Mixed start still has the microphone to record, so it goes on without system sound. A
        // SystemOnly start would record a source nobody asked for, so it fails.
        if (c.mode == CaptureMode::SystemOnly) {
          c.reply.send(system.error());
          return;
        }
        mix_.system_rate = mix_.mic_rate;
      }
    }
    mix_.mode = system_ ? c.mode : CaptureMode::MicOnly;
    // Leftovers of an earlier capture must not reach this one. With system sound at 44100 Hz and a
    // microphone at 48000 Hz, a resampler from 44100 to 48000 is made below; with equal rates
    // there is none.
    mix_.resampler.reset();
    mix_.backlog.clear();
    mix_.rate_verified = false;
    if (mix_.system_rate != mix_.mic_rate) mix_.resampler = StreamingResampler::create(mix_.system_rate, mix_.mic_rate);

    auto capture = start_capture(c.context);
    if (!capture) {
      // System sound may already be running here; a failed capture has to stop it, or the next
      // start would find it and reuse it.
      tear_down_system_audio();
      log::error(kAudioServiceTarget, "Failed to start recording: {}", log::untrusted(capture.error().to_string()));
      c.reply.send(capture.error());
      return;
    }
    capture_rx_.emplace(std::move(capture->chunks));
    // The waker holds a share of the inbox and no pointer to this object, so a late call from the
    // capture's thread still finds a live inbox.
    capture_rx_->set_waker([inbox = inbox_] { inbox->signal_chunk(); });
    // Chunks sent between the subscription and the waker would otherwise wait for the next send.
    inbox_->keep_chunk_turn();
    lease_ = std::move(capture->lease);
    cells_.finalizing.store(false);
    cells_.capture_active.store(true);
    log::info(kAudioServiceTarget, "Recording started (source: {})", mix_.mode);
    c.reply.send(ok());
  }

  Result<audio::StartedCapture> start_capture(const std::optional<audio::RecoveryContext>& context) {
    auto capture = engine_->start_capture(context);
    if (capture) return capture;
    if (!is_transient_device_error(capture.error())) return capture;
    return retry_start(context, capture.error());
  }

  // The one retry of a start whose input failed with a transient device error: a new engine (falling back to
  // the default input) and a second start, whose engine replaces the old one whatever the outcome.
  Result<audio::StartedCapture> retry_start(const std::optional<audio::RecoveryContext>& context,
                                            const error::Error& first_error) {
    log::warn(kAudioServiceTarget,
              "Audio engine start failed with transient device error. Reinitializing engine and retrying once: {}",
              log::untrusted(first_error.to_string()));
    // Any failure to create this engine leads to the default input, not only a missing device.
    // With no preferred device set there is nothing else to try, and the error ends the start.
    auto fresh = create_engine(deps_.config);
    if (!fresh) {
      if (!deps_.config.device_name) {
        log::error(kAudioServiceTarget, "Failed to reinitialize audio engine after transient device error: {}",
                   log::untrusted(fresh.error().to_string()));
        return fresh.error();
      }
      log::warn(kAudioServiceTarget,
                "Reinitialize with preferred input failed after transient error. Retrying with system default input: {}",
                log::untrusted(fresh.error().to_string()));
      fresh = create_engine(default_input_config());
      if (!fresh) {
        log::error(kAudioServiceTarget,
                   "Failed to reinitialize audio engine with default input after transient device error: {}",
                   log::untrusted(fresh.error().to_string()));
        return fresh.error();
      }
    }
    EnginePtr engine = std::move(*fresh);
    mix_.mic_rate = engine->sample_rate();
    if (mix_.mic_rate != mix_.system_rate) {
      mix_.system_rate = mix_.mic_rate;
      mix_.resampler.reset();
    }
    auto capture = engine->start_capture(context);
    engine_ = std::move(engine);
    return capture;
  }

  void handle(StopCommand& c) {
    if (!capture_rx_) {
      cells_.capture_active.store(false);
      c.reply.send(error::Error::audio(cells_.finalizing.load() ? "Recording finalization is already in progress"
                                                               : "No active recording"));
      return;
    }
    capture_rx_.reset();
    // The finalizing flag rises before capture_active falls. In the reverse order another thread
    // could see both false and take the service for idle while the recording is still being
    // finalized.
    cells_.finalizing.store(true);
    cells_.capture_active.store(false);
    tear_down_system_audio();
    if (!engine_) {
      cells_.finalizing.store(false);
      c.reply.send(error::Error::audio("Audio engine not initialized"));
      return;
    }
    auto stopped = engine_->stop();
    if (!stopped) {
      log::error(kAudioServiceTarget, "Failed to finalize recording; audio retained for startup recovery: {}",
                 log::untrusted(stopped.error().to_string()));
      // The exchange empties lease_: moving out of an optional leaves it engaged, and a later
      // handler would then use a moved-from lease. Unlike cancel, this path releases the recovery
      // data instead of discarding it, since the audio is kept for startup recovery.
      if (lease_) audio::release_capture_recovery(std::move(*std::exchange(lease_, std::nullopt)));
      engine_.reset();
      cells_.finalizing.store(false);
      clear_published();
      c.reply.send(stopped.error());
      return;
    }
    audio::RecordingResultDto result;
    result.wav_path = text::utf8::replace_invalid(stopped->path.native());
    result.duration_ms = stopped->duration_ms;
    result.samples_written = stopped->samples_written;
    result.overrun_samples = stopped->overrun_samples;
    result.speech_ratio = stopped->speech_ratio;
    if (lease_) {
      // The lease supplies both the manifest and the capture time, so it is reset only after both
      // are read. If the manifest cannot be written the stop still succeeds, and the result names
      // the lease's in-flight path instead.
      auto sidecar = audio::write_shutdown_recovery_manifest({stopped->path, stopped->duration_ms}, *lease_);
      if (sidecar) {
        result.recovery_manifest_path = text::utf8::replace_invalid(sidecar->native());
      } else {
        log::error(kAudioServiceTarget, "Could not write post-stop recovery sidecar; WAV retained error={} audio_path={}",
                   log::untrusted(sidecar.error().to_string()), stopped->path.string());
        result.recovery_manifest_path = text::utf8::replace_invalid(lease_->inflight_path().native());
      }
      result.captured_at = lease_->context().captured_at;
      lease_.reset();
    }
    // Cleared before the reply: the service refuses a start while this flag is set, so a caller
    // that stops and at once starts again could otherwise be turned away.
    cells_.finalizing.store(false);
    clear_published();
    log::info(kAudioServiceTarget, "Recording stopped: {:?}", stopped->path.string());
    c.reply.send(std::move(result));
  }

  void handle(CancelCommand& c) {
    if (!capture_rx_ || cells_.finalizing.load()) {
      c.reply.send(error::Error::audio("No cancellable recording"));
      return;
    }
    capture_rx_.reset();
    // Discarded rather than released, because a cancelled recording is not meant to come back at
    // the next launch.
    if (lease_) audio::discard_capture_recovery(std::move(*std::exchange(lease_, std::nullopt)));
    tear_down_system_audio();
    if (engine_) engine_->cancel();
    cells_.capture_active.store(false);
    cells_.finalizing.store(false);
    clear_published();
    log::info(kAudioServiceTarget, "Recording cancelled (discarded)");
    c.reply.send(ok());
  }

  // Pausing or resuming without a capture is refused rather than answered with a success that changed
  // nothing the caller could see.
  void handle(PauseCommand& c) {
    if (!capture_rx_) {
      c.reply.send(error::Error::audio("No active recording"));
      return;
    }
    if (engine_) engine_->pause();
    log::info(kAudioServiceTarget, "Recording paused");
    c.reply.send(ok());
  }

  void handle(ResumeCommand& c) {
    if (!capture_rx_) {
      c.reply.send(error::Error::audio("No active recording"));
      return;
    }
    if (engine_) engine_->resume();
    log::info(kAudioServiceTarget, "Recording resumed");
    c.reply.send(ok());
  }

  void handle(SampleRateCommand& c) { c.reply.send(engine_ ? engine_->sample_rate() : 0); }

  void handle(PrewarmCommand& c) {
    if (capture_rx_ || cells_.capture_active.load() || cells_.finalizing.load()) {
      c.reply.send(false);
      return;
    }
    if (!engine_) {
      // Unlike a start, a prewarm does not fall back to the default input: a missing preferred
      // device makes it fail, and the thread stays without an engine.
      auto created = create_engine(deps_.config);
      if (!created) {
        log::warn(kAudioServiceTarget, "Audio prewarm skipped: failed to create audio engine: {}",
                  log::untrusted(created.error().to_string()));
        c.reply.send(created.error());
        return;
      }
      engine_ = std::move(*created);
    }
    if (auto warmed = engine_->prewarm_input(kPrewarmHold); !warmed) {
      log::warn(kAudioServiceTarget, "Audio prewarm failed: {}", log::untrusted(warmed.error().to_string()));
      c.reply.send(warmed.error());
      return;
    }
    log::info(kAudioServiceTarget, "Audio input prewarm complete hold_ms={}", kPrewarmHold.count());
    c.reply.send(true);
  }

  void handle(ShutdownCommand&) {
    const bool had_capture = capture_rx_.has_value();
    capture_rx_.reset();
    const bool was_active = cells_.capture_active.exchange(false);
    const bool was_finalizing = cells_.finalizing.load();
    auto lease = std::exchange(lease_, std::nullopt);
    if (system_) {
      (void)system_->stop();
      finish_system_mix(mix_);
    }
    clear_published();
    if (had_capture || was_active || was_finalizing) finalize_shutdown_capture(lease);
    cells_.finalizing.store(false);
    log::info(kAudioServiceTarget, "Audio thread shut down");
    ended_ = true;
  }

  void finalize_shutdown_capture(std::optional<audio::CaptureRecoveryLease>& lease) {
    // Failures here are only logged, since no caller waits for an answer and the thread must still
    // end. When just the lease or the manifest is missing, the finalized WAV stays where it is and
    // its path goes to the log.
    if (!engine_) {
      log::error(kAudioServiceTarget, "Cannot recover active recording: audio engine is unavailable");
      return;
    }
    auto stopped = engine_->stop();
    if (!stopped) {
      log::error(kAudioServiceTarget, "Failed to finalize active recording during shutdown error={}",
                 log::untrusted(stopped.error().to_string()));
      return;
    }
    if (!lease) {
      log::error(kAudioServiceTarget,
                 "Finalized recording has no immutable owner binding; retaining private WAV for manual recovery "
                 "audio_path={}",
                 stopped->path.string());
      return;
    }
    auto sidecar = audio::write_shutdown_recovery_manifest({stopped->path, stopped->duration_ms}, *lease);
    if (sidecar) {
      log::warn(kAudioServiceTarget,
                "Active recording secured for owner-scoped recovery at next launch duration_ms={} source={}",
                stopped->duration_ms, lease->context().source);
    } else {
      log::error(kAudioServiceTarget,
                 "Failed to write recovery manifest; retaining private WAV for manual recovery error={} audio_path={}",
                 log::untrusted(sidecar.error().to_string()), stopped->path.string());
    }
    lease.reset();
  }

  std::shared_ptr<AudioInbox> inbox_;
  ChunkPublisher& publisher_;
  AudioSharedCells& cells_;
  AudioThreadDeps deps_;

  // Null before the first start or prewarm, when a start's first creation fails and after a failed
  // stop. Otherwise it is kept between captures, so a prewarm can reuse it, while a start replaces
  // it.
  EnginePtr engine_;
  std::optional<audio::BroadcastReceiver<audio::CaptureChunk>> capture_rx_;
  std::optional<audio::CaptureRecoveryLease> lease_;
  std::unique_ptr<SystemAudioInput> system_;
  SystemMixState mix_;
  CaptureMode requested_mode_ = CaptureMode::MicOnly;
  bool ended_ = false;
};

}  // namespace

// Returns only after a shutdown command, or throws what a handler threw. The publisher and the
// cells are held by reference and must outlive the call.
void audio_thread_main(std::shared_ptr<AudioInbox> inbox, ChunkPublisher& publisher, AudioSharedCells& cells,
                       AudioThreadDeps deps) {
  AudioThread thread(std::move(inbox), publisher, cells, std::move(deps));
  thread.run();
}

}  // namespace orlix::audio_service
