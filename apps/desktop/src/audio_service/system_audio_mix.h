// Bringing the computer's own sound into the live microphone chunks: how many system samples a chunk reads,
// how they are fitted to exactly one chunk's length (resampled, or linearly stretched while the resampler
// has not completed a block), and how they are mixed into the 16-bit samples. Only the published chunks are
// changed: the WAV file is written by the capture callback with the microphone alone, and the chunk's level
// stays the microphone's.
//   SystemMixState mix{.mic_rate = 16000, .system_rate = 16000, .mode = CaptureMode::Mixed};
//   mix_system_audio(chunk, mix, input);   // for every chunk, on the audio thread
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "audio_service/capture_mode.h"
#include "audio_service/streaming_resampler.h"
#include "audio_service/system_audio_input.h"
#include "orlix/audio/engine/microphone_engine.h"

namespace orlix::audio_service {

// The system-audio part of the audio thread's state for one capture.
struct SystemMixState {
  std::uint32_t mic_rate = 16000;
  std::uint32_t system_rate = 16000;  // replaced once by the verified rate
  bool rate_verified = false;
  std::optional<StreamingResampler> resampler;  // present while the rates differ
  CaptureMode mode = CaptureMode::MicOnly;      // the effective mode
};

// `n` samples from `samples`: the first ones followed by zeros when the rates match; otherwise the resampled
// output of every block this call completed, or, when it completed none, the linear stretch of `samples`
// (which stay queued in the resampler all the same). Empty when n is 0.
std::vector<float> prepare_system_samples(std::span<const float> samples, std::size_t n, std::uint32_t mic_rate,
                                          std::uint32_t system_rate, StreamingResampler* resampler);

// `samples` stretched or squeezed to `n` by linear interpolation; the first output is the first sample and
// the last the last. No samples give zeros; n of 1 gives the first sample.
std::vector<float> linear_stretch(std::span<const float> samples, std::size_t n);

// How many system samples a chunk of `n` microphone samples reads: n when the rates match or either is 0,
// otherwise ceil(n x system_rate / mic_rate) + 1 (saturating).
std::uint64_t system_read_count(std::size_t n, std::uint32_t mic_rate, std::uint32_t system_rate);

// One mixed sample: SystemOnly gives the system sample at half scale, Mixed the average of both, MicOnly
// the microphone unchanged; rounded half away from zero and limited to the 16-bit range.
std::int16_t mix_sample(CaptureMode mode, std::int16_t mic, float system);

// The per-chunk step: takes over the verified rate once (WARN when it differs), reads the system samples
// that arrived and mixes them in. A Mixed chunk without system samples stays as it is; a SystemOnly one
// becomes silence.
void mix_system_audio(audio::CaptureChunk& chunk, SystemMixState& state, SystemAudioInput* input);

}  // namespace orlix::audio_service
