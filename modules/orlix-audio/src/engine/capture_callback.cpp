/*
 * Converts each device block once and sends the samples two ways: copied into a buffer that
 * cut_chunks() slices for live listeners, then moved into the writer's queue. on_block() must hold
 * chunk_mu_ around cut_chunks(), which takes the detector and statistics locks inside it.
 */
#include "engine/capture_callback.h"

#include <algorithm>
#include <utility>

#include "orlix/audio/engine/sample_conversion.h"

namespace orlix::audio {

CaptureCallback::CaptureCallback(CaptureCallbackSettings settings, std::shared_ptr<SharedCaptureState> shared,
                                 DurableWriterInput writer, BroadcastSender<CaptureChunk> chunks)
    : settings_(settings),
      shared_(std::move(shared)),
      writer_(std::move(writer)),
      chunks_(std::move(chunks)),
      vad_(settings.vad_threshold) {
  chunk_buffer_.reserve(settings_.chunk_samples);
}

void CaptureCallback::on_block(const SampleBlock& block) {
  // A block in flight when pause is set may still get through; that is acceptable for a pause button.
  if (shared_->paused.load(std::memory_order_relaxed)) return;

  std::vector<std::int16_t> samples = to_i16_samples(block, settings_.device_channels, settings_.downmix);
  const float level = block_level(samples);
  // After conversion the samples follow the logical channels: 960 stereo samples are 480 frames.
  const std::uint64_t frames = samples.size() / std::max<std::uint16_t>(1, settings_.logical_channels);

  if (shared_->stats_mu.try_lock()) {
    shared_->stats.level = level;
    shared_->stats_mu.unlock();
  }

  if (chunk_mu_.try_lock()) {
    chunk_buffer_.insert(chunk_buffer_.end(), samples.begin(), samples.end());
    shared_->frames_captured.fetch_add(frames, std::memory_order_relaxed);
    cut_chunks(level);
    chunk_mu_.unlock();
  }

  // Comes last because it gives the samples away.
  writer_.enqueue(std::move(samples));
}

void CaptureCallback::cut_chunks(float block_level) {
  const std::size_t size = settings_.chunk_samples;
  // One block may complete several chunks; a remainder waits for the next block.
  while (chunk_buffer_.size() >= size) {
    CaptureChunk chunk;
    chunk.samples.assign(chunk_buffer_.begin(), chunk_buffer_.begin() + static_cast<std::ptrdiff_t>(size));
    chunk_buffer_.erase(chunk_buffer_.begin(), chunk_buffer_.begin() + static_cast<std::ptrdiff_t>(size));

    // Without a detector result, because it is switched off or busy, the chunk passes as speech
    // with the block's level.
    bool counts_as_speech = true;
    chunk.is_speech = true;
    chunk.level = block_level;
    if (settings_.vad_enabled && vad_mu_.try_lock()) {
      const float score = vad_.detect(chunk.samples);
      chunk.is_speech = score > vad_.threshold();
      chunk.level = vad_.last_rms();
      // A loud chunk counts towards the speech ratio even when the detector calls it noise.
      counts_as_speech = chunk.is_speech || vad_.last_rms() >= 0.01f;
      vad_mu_.unlock();
    }

    if (counts_as_speech && shared_->stats_mu.try_lock()) {
      shared_->stats.speech_samples += size;
      shared_->stats_mu.unlock();
    }

    // The counter already includes the whole block, so chunks cut from the same block share a time
    // stamp: 3200 frames at 16000 Hz give 200 ms.
    chunk.timestamp_ms = shared_->frames_captured.load(std::memory_order_relaxed) * 1000 / settings_.sample_rate;
    chunks_.send(std::move(chunk));
  }
}

}  // namespace orlix::audio
