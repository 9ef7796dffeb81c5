/*
 * Runs a microphone capture: an input stream feeds a CaptureCallback, which sends samples to the
 * durable WAV writer and broadcasts live chunks. start_capture() reserves the file and begins the
 * optional recovery; start_prepared() opens the writer, then the stream, and undoes what was begun
 * when a step fails. stop() and cancel() drop the stream before they end the writer, so that no
 * new blocks are queued behind its last command. The engine and the callback meet in shared_, and
 * the engine's own locks are held one at a time.
 */
#include "orlix/audio/engine/audio_engine.h"

#include <algorithm>
#include <limits>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "audio_failure.h"
#include "engine/capture_callback.h"
#include "engine/engine_log.h"
#include "engine/input_selection.h"
#include "orlix/audio/engine/sample_conversion.h"
#include "orlix/core/log.h"
#include "orlix/core/quoted.h"

namespace orlix::audio {

namespace {

// Counts frames, not samples: 48000 samples in 2 channels at 48000 Hz are 24000 frames, hence 500
// ms. A channel count of 0 is taken as 1, and a rate of 0 gives 0.
std::uint64_t duration_ms_of(std::uint64_t samples_written, std::uint16_t channels, std::uint32_t sample_rate) {
  if (sample_rate == 0) return 0;
  const std::uint64_t frames = samples_written / std::max<std::uint16_t>(channels, 1);
  std::uint64_t millis_times_rate = 0;
  // On overflow the product is held at the maximum, so the result is a long duration and not a
  // wrapped, short one.
  if (__builtin_mul_overflow(frames, std::uint64_t{1000}, &millis_times_rate)) {
    millis_times_rate = std::numeric_limits<std::uint64_t>::max();
  }
  return millis_times_rate / sample_rate;
}

// Speech is counted in the callback and written samples in the writer, so the two can drift apart,
// for instance when the file hits its size limit first. The clamp keeps the ratio within 0 and 1.
float speech_ratio_of(std::uint64_t speech_samples, std::uint64_t samples_written) {
  if (samples_written == 0) return 0.0f;
  return static_cast<float>(std::min(speech_samples, samples_written)) / static_cast<float>(samples_written);
}

bool can_prewarm(SampleFormat format) {
  return format == SampleFormat::F32 || format == SampleFormat::I16 || format == SampleFormat::U16;
}

}  // namespace

AudioEngine::AudioEngine(std::shared_ptr<AudioDevice> device, StreamConfig stream_config, SampleFormat format,
                         AudioConfig config, std::filesystem::path output_dir)
    : output_dir_(std::move(output_dir)),
      config_(std::move(config)),
      device_(std::move(device)),
      stream_config_(stream_config),
      sample_format_(format),
      shared_(std::make_shared<SharedCaptureState>()) {}

AudioEngine::~AudioEngine() = default;

Result<std::unique_ptr<AudioEngine>> AudioEngine::create(AudioDeviceHost& host, const AudioConfig& config,
                                                         std::filesystem::path output_dir) {
  auto choice = choose_input(host, config);
  if (!choice) return std::move(choice).error();
  // The engine keeps the configuration that came back with the chosen device, not the caller's
  // `config`.
  return std::unique_ptr<AudioEngine>(new AudioEngine(std::move(choice->device), choice->stream_config,
                                                      choice->format, std::move(choice->config),
                                                      std::move(output_dir)));
}

Result<std::vector<std::string>> AudioEngine::list_devices(AudioDeviceHost& host) {
  return list_input_device_names(host);
}

// The file is reserved first because the recovery is begun with its path. The lease then travels
// through start_prepared() and reaches the caller inside StartedCapture.
Result<StartedCapture> AudioEngine::start_capture(std::optional<RecoveryContext> context) {
  auto prepared = prepare_recording(output_dir_);
  if (!prepared) return std::move(prepared).error();
  std::optional<CaptureRecoveryLease> lease;
  if (context) {
    auto begun = begin_capture_recovery(prepared->path(), std::move(*context));
    // Returning drops the reservation, which removes the still empty WAV file.
    if (!begun) return std::move(begun).error();
    lease.emplace(std::move(*begun));
  }
  return start_prepared(std::move(*prepared), std::move(lease));
}

// Uses up `prepared` on each path and either returns the lease or discards it through
// fail_start(). Until the writer has begun, a failure only has to drop the reservation; after that
// it must cancel the writer as well.
Result<StartedCapture> AudioEngine::start_prepared(PreparedRecording prepared,
                                                   std::optional<CaptureRecoveryLease> lease) {
  if (!device_) {
    { PreparedRecording unused = std::move(prepared); }
    return fail_start(error::Error::audio("start_prepared() called on a pushed-mode engine"), lease);
  }

  {
    // A leftover stream has to go before the resets below, since its callback shares shared_ and
    // would count its blocks into the new capture.
    std::lock_guard lock(stream_mu_);
    if (stream_) {
      stream_.reset();
      log::warn(kEngineLogTarget, "Stale audio stream found on start; dropping it");
    }
  }

  // A pause left over from before would make the new callback drop its blocks.
  shared_->paused.store(false);
  reset_stats();
  // Reset before the stream runs: blocks that arrive between play() and the end of the start must count
  // towards the chunk time stamps of this capture.
  shared_->frames_captured.store(0);

  BroadcastSender<CaptureChunk> chunks(kCaptureChunkChannelCapacity);
  // Subscribing before the sender moves into the callback means that the first chunk already has a
  // receiver.
  BroadcastReceiver<CaptureChunk> receiver = chunks.subscribe();

  const AudioConfig config = config_;
  // The division comes before the channel count, so a chunk holds whole frames: 44100 Hz and 25 ms
  // give 1102 frames, which is 2204 samples in stereo. Mono at 16000 Hz and 100 ms gives 1600.
  const std::uint32_t chunk_samples =
      static_cast<std::uint32_t>(config.channels) * (config.sample_rate * config.chunk_duration_ms / 1000);
  // With 0 samples per chunk the loop in CaptureCallback::cut_chunks() would never end. The check
  // also catches a sample rate of 0, by which the callback divides.
  if (chunk_samples == 0) {
    { PreparedRecording unused = std::move(prepared); }
    return fail_start(error::Error::audio("Chunk duration holds no audio samples"), lease);
  }

  // The writer starts before the stream is built, because the callback needs its input end to take
  // the first block.
  auto input = durable_writer_.begin(std::move(prepared), WavFormat{config.channels, config.sample_rate});
  if (!input) return fail_start(std::move(input).error(), lease);

  if (!is_capture_format(sample_format_)) {
    cancel_writer_after_failure("Failed to discard WAV after stream build failure");
    return fail_start(
        error::Error::audio(fmt::format("Unsupported sample format: {}", debug_name(sample_format_))), lease);
  }

  // Downmixing applies only when a device with several channels feeds a mono recording. Two
  // channels into two, or one into one, leave it off.
  CaptureCallbackSettings settings{
      .device_channels = stream_config_.channels,
      .logical_channels = config.channels,
      .chunk_samples = chunk_samples,
      .sample_rate = config.sample_rate,
      .downmix = stream_config_.channels != 1 && config.channels == 1,
      .vad_enabled = config.vad_enabled,
      .vad_threshold = config.vad_threshold,
  };
  // CaptureCallback holds mutexes and cannot be copied; the shared_ptr keeps the lambda around it
  // copyable.
  auto callback = std::make_shared<CaptureCallback>(settings, shared_, std::move(*input), std::move(chunks));
  DataCallback on_data = [callback = std::move(callback)](const SampleBlock& block) { callback->on_block(block); };
  StreamErrorCallback on_error = [](const std::string& message) {
    log::error(kEngineLogTarget, "Audio stream error: {}", log::untrusted(message));
  };

  auto built = device_->build_input_stream(stream_config_, sample_format_, std::move(on_data), std::move(on_error));
  if (!built) {
    cancel_writer_after_failure("Failed to discard WAV after stream build failure");
    return fail_start(audio_failure_in("Failed to build stream", built.error()), lease);
  }
  std::unique_ptr<InputStream> stream = std::move(*built);

  if (auto played = stream->play(); !played) {
    // The stream goes first, so that its callback queues nothing more while the writer is being
    // cancelled.
    stream.reset();
    cancel_writer_after_failure("Failed to discard WAV after stream start failure");
    return fail_start(audio_failure_in("Failed to start stream", played.error()), lease);
  }

  {
    // The stream is stored only once play() has succeeded, so has_stream() does not report one
    // that failed to start.
    std::lock_guard lock(stream_mu_);
    stream_ = std::move(stream);
  }
  {
    std::lock_guard lock(state_mu_);
    state_ = CaptureState::Recording;
    started_at_ = std::chrono::steady_clock::now();
  }
  log::info(kEngineLogTarget, "Recording started");
  return StartedCapture{std::move(receiver), std::move(lease)};
}

// Takes the lease by reference and leaves it empty, since no capture exists that its recovery data
// could belong to.
Result<StartedCapture> AudioEngine::fail_start(error::Error e, std::optional<CaptureRecoveryLease>& lease) {
  if (lease) {
    discard_capture_recovery(std::move(*lease));
    lease.reset();
  }
  return e;
}

// A failed cancel is only logged; the caller already has the start error to return.
void AudioEngine::cancel_writer_after_failure(const char* message) {
  if (auto cancelled = durable_writer_.cancel(); !cancelled) {
    log::error(kEngineLogTarget, "{} cancel_error={}", message, log::untrusted(cancelled.error().to_string()));
  }
}

// The order matters: drop the stream, take the writer out of its holder, then let finish() wait
// until the queued blocks are in the file. The path is copied beforehand because finish() consumes
// the writer.
Result<RecordingResult> AudioEngine::stop() {
  {
    std::lock_guard lock(stream_mu_);
    stream_.reset();
  }
  set_state(CaptureState::Idle);
  shared_->paused.store(false);

  auto writer = durable_writer_.take();
  if (!writer) return std::move(writer).error();
  const std::filesystem::path path = writer->path();
  auto report = std::move(*writer).finish(DurableWriterEnd::Finalize);
  if (!report) return std::move(report).error();
  if (!report->finalized) return error::Error::audio("Durable recording writer exited without finalizing");

  if (report->overrun_samples > 0) {
    log::error(kEngineLogTarget,
               "Durable audio writer overran; missing PCM was replaced with silence dropped_samples={} "
               "recording_path={}",
               report->overrun_samples, path.string());
  }

  // The length comes from the samples in the file, not from the clock. Paused time is therefore
  // left out, and silence written for dropped blocks is included.
  const std::uint64_t duration_ms = duration_ms_of(report->samples_written, config_.channels, config_.sample_rate);
  float ratio = 0.0f;
  {
    // The speech count has to be read before reset_stats() clears it.
    std::lock_guard lock(shared_->stats_mu);
    ratio = speech_ratio_of(shared_->stats.speech_samples, report->samples_written);
  }
  reset_stats();

  log::info(kEngineLogTarget, "Recording saved: {}, duration: {}ms, speech ratio: {:.1f}%", text::quoted(path),
            duration_ms, ratio * 100.0f);
  return RecordingResult{path, report->samples_written, duration_ms, report->overrun_samples, ratio};
}

// Takes the same order as stop(), but discards the file. With no result to return, a failed
// discard is only logged.
void AudioEngine::cancel() {
  {
    std::lock_guard lock(stream_mu_);
    stream_.reset();
  }
  set_state(CaptureState::Idle);
  shared_->paused.store(false);
  if (auto cancelled = durable_writer_.cancel(); !cancelled) {
    log::error(kEngineLogTarget, "Failed to discard cancelled durable recording error={}",
               cancelled.error().to_string());
  }
  reset_stats();
  log::info(kEngineLogTarget, "Recording cancelled (discarded)");
}

// The stream keeps running and on_block() drops its blocks, so the recording continues after
// resume() without a gap for the pause.
void AudioEngine::pause() {
  shared_->paused.store(true);
  set_state(CaptureState::Paused);
  log::info(kEngineLogTarget, "Recording paused");
}

void AudioEngine::resume() {
  shared_->paused.store(false);
  set_state(CaptureState::Recording);
  log::info(kEngineLogTarget, "Recording resumed");
}

// Opens the device with a callback that ignores the samples, blocks the calling thread for `hold`,
// and closes the stream on return. The stream stays local, so stream_, the writer and the
// statistics are untouched.
Status AudioEngine::prewarm_input(std::chrono::milliseconds hold) {
  if (!device_) return error::Error::audio("Input prewarm needs an input device");
  if (!can_prewarm(sample_format_)) {
    return error::Error::audio(
        fmt::format("Unsupported sample format for input prewarm: {}", debug_name(sample_format_)));
  }
  auto built = device_->build_input_stream(
      stream_config_, sample_format_, [](const SampleBlock&) {},
      [](const std::string& message) {
        log::warn(kEngineLogTarget, "Audio prewarm stream error error={}", log::untrusted(message));
      });
  if (!built) {
    return audio_failure_in("Failed to build prewarm stream", built.error());
  }
  std::unique_ptr<InputStream> stream = std::move(*built);
  if (auto played = stream->play(); !played) {
    return audio_failure_in("Failed to start prewarm stream", played.error());
  }
  std::this_thread::sleep_for(hold);
  return ok();
}

CaptureState AudioEngine::capture_state() const {
  std::lock_guard lock(state_mu_);
  return state_;
}

bool AudioEngine::is_paused() const { return shared_->paused.load(); }

// stop() and cancel() leave the value in place, so afterwards it still tells when the last capture
// began.
std::optional<std::chrono::steady_clock::time_point> AudioEngine::started_at() const {
  std::lock_guard lock(state_mu_);
  return started_at_;
}

float AudioEngine::level() const {
  std::lock_guard lock(shared_->stats_mu);
  return shared_->stats.level;
}

std::uint64_t AudioEngine::speech_samples() const {
  std::lock_guard lock(shared_->stats_mu);
  return shared_->stats.speech_samples;
}

// Cleared at the next start and not by stop(), so the count can still be read after a capture.
std::uint64_t AudioEngine::frames_captured() const { return shared_->frames_captured.load(); }

bool AudioEngine::has_stream() const {
  std::lock_guard lock(stream_mu_);
  return stream_ != nullptr;
}

void AudioEngine::set_state(CaptureState state) {
  std::lock_guard lock(state_mu_);
  state_ = state;
}

// Replacing the whole struct clears the level and the speech count together under one lock.
void AudioEngine::reset_stats() {
  std::lock_guard lock(shared_->stats_mu);
  shared_->stats = CaptureStats{};
}

}  // namespace orlix::audio
