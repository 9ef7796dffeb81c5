// Bringing the computer's own sound into the live microphone chunks: how many system samples a chunk reads,
// how they are brought to the microphone's rate and fitted to exactly one chunk's length, and how they are
// mixed into the 16-bit samples. The two sources run at different clocks and the system sound arrives in
// portions of its own, so what a chunk gets beyond its length waits in a backlog for the next chunks (one
// second at most; past that the oldest samples are dropped, counted, and reported once when the capture
// ends), and a chunk the backlog cannot fill gets no system audio, leaving it for the next one. Only the
// published chunks are changed: the WAV file is written by the capture callback with the microphone alone,
// and the chunk's level stays the microphone's.
//   SystemMixState mix{.mic_rate = 16000, .system_rate = 16000, .mode = CaptureMode::Mixed};
//   mix_system_audio(chunk, mix, input);   // for every chunk, on the audio thread
//   finish_system_mix(mix);                // when the capture's system audio ends
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "audio_service/capture_mode.h"
#include "audio_service/streaming_resampler.h"
#include "audio_service/system_audio_backlog.h"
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
  SystemAudioBacklog backlog;                   // at mic_rate, waiting for the next chunks
};

// One chunk's worth (`n` samples) of system audio at the microphone's rate, or nothing when there is not
// that much yet. `samples` (what the chunk read) join the backlog, as they are when the rates match and
// through the resampler otherwise; the chunk takes the oldest n samples of the backlog and the rest waits
// for the next chunks. The backlog keeps at most one second (mic_rate samples) beyond this chunk; older
// samples are dropped and counted. When the rates differ and there is no resampler (a rate of 0), the
// chunk gets the linear stretch of `samples` alone, or nothing when there are none.
std::optional<std::vector<float>> prepare_system_samples(std::span<const float> samples, std::size_t n,
                                                         SystemMixState& state);

// `samples` stretched or squeezed to `n` by linear interpolation; the first output is the first sample and
// the last the last. No samples give zeros; n of 1 gives the first sample.
std::vector<float> linear_stretch(std::span<const float> samples, std::size_t n);

// How many system samples a chunk of `n` microphone samples needs: n when the rates match or either is 0,
// otherwise ceil(n x system_rate / mic_rate) + 1 (saturating).
std::uint64_t system_read_count(std::size_t n, std::uint32_t mic_rate, std::uint32_t system_rate);

// How many system samples a chunk of `n` asks the capture for: its need plus one second at the system rate,
// so that whatever arrived ahead moves into the backlog rather than waiting in the capture's ring, where a
// reader a whole ring behind loses it. 0 when n is 0 (saturating).
std::uint64_t system_drain_count(std::size_t n, std::uint32_t mic_rate, std::uint32_t system_rate);

// One mixed sample: SystemOnly gives the system sample at half scale, Mixed the average of both, MicOnly
// the microphone unchanged; rounded half away from zero and limited to the 16-bit range.
std::int16_t mix_sample(CaptureMode mode, std::int16_t mic, float system);

// The per-chunk step: takes over the verified rate once (WARN when it differs), reads the system samples
// that arrived and mixes one chunk's worth in. A Mixed chunk without a chunk's worth of system audio stays
// as it is; a SystemOnly one becomes silence.
void mix_system_audio(audio::CaptureChunk& chunk, SystemMixState& state, SystemAudioInput* input);

// Ends the mix of a capture's system audio: one WARN with the number of samples the backlog dropped over the
// whole capture, if any, and an empty backlog for the next capture.
void finish_system_mix(SystemMixState& state);

}  // namespace orlix::audio_service
