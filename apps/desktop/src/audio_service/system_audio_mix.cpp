/*
 * Turns what the system capture delivered since the last chunk into exactly one chunk of samples
 * and mixes it in place. mix_system_audio runs once per chunk: it settles the true system rate,
 * reads, lets prepare_system_samples convert and queue, then mixes sample by sample.
 * SystemMixState carries the resampler and the backlog between calls, so a capture's chunks must
 * pass in order with the same state until finish_system_mix reports the drops.
 */
#include "audio_service/system_audio_mix.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "audio_service/audio_service_log.h"
#include "orlix/core/log.h"

namespace orlix::audio_service {

namespace {

constexpr std::uint64_t kMaxCount = std::numeric_limits<std::uint64_t>::max();

// Compares before adding, because the unsigned sum would wrap to a small number.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) { return a > kMaxCount - b ? kMaxCount : a + b; }

}  // namespace

std::vector<float> linear_stretch(std::span<const float> samples, std::size_t n) {
  if (samples.empty()) return std::vector<float>(n, 0.0f);
  // Keeps n - 1 below from being a zero divisor. For n of 0 it wraps instead, but then the loop
  // never runs.
  if (n == 1) return {samples.front()};
  if (samples.size() == 1) return std::vector<float>(n, samples.front());
  std::vector<float> out;
  out.reserve(n);
  // Maps the last output index onto the last input index: 3 samples to 5 outputs give a step of
  // 0.5 and the positions 0, 0.5, 1, 1.5 and 2.
  const double step = static_cast<double>(samples.size() - 1) / static_cast<double>(n - 1);
  for (std::size_t i = 0; i < n; ++i) {
    const double pos = step * static_cast<double>(i);
    const auto j = static_cast<std::size_t>(std::floor(pos));
    const float a = samples[j];
    const float c = j + 1 < samples.size() ? samples[j + 1] : a;
    out.push_back(a + (c - a) * static_cast<float>(pos - static_cast<double>(j)));
  }
  return out;
}

std::optional<std::vector<float>> prepare_system_samples(std::span<const float> samples, std::size_t n,
                                                         SystemMixState& state) {
  if (state.mic_rate != state.system_rate && !state.resampler) {
    if (samples.empty()) return std::nullopt;
    return linear_stretch(samples, n);
  }
  // At 16000 Hz and a chunk of 480 the limit is 16480, so a full second can remain once the chunk
  // has taken its share.
  const std::size_t limit = static_cast<std::size_t>(saturating_add(state.mic_rate, n));
  if (state.resampler) {
    state.resampler->push(samples);
    state.backlog.append(state.resampler->take_output(), limit);
  } else {
    state.backlog.append(samples, limit);
  }
  // A chunk the backlog cannot fill waits whole: its system audio stays for the next chunk, which then starts
  // with a margin. Filling it partly would put a short gap into the sound at every shortfall.
  if (state.backlog.size() < n) return std::nullopt;
  return state.backlog.take(n);
}

std::uint64_t system_read_count(std::size_t n, std::uint32_t mic_rate, std::uint32_t system_rate) {
  if (n == 0) return 0;
  if (mic_rate == system_rate || mic_rate == 0 || system_rate == 0) return n;
  const auto count = static_cast<std::uint64_t>(n);
  if (count > kMaxCount / system_rate) return kMaxCount;
  const std::uint64_t scaled = count * system_rate;
  if (scaled > kMaxCount - (mic_rate - 1)) return kMaxCount;
  // Rounded up, plus one spare: 480 samples at 16000 Hz against 48000 Hz ask for 1440 + 1 = 1441.
  return saturating_add((scaled + mic_rate - 1) / mic_rate, 1);
}

std::uint64_t system_drain_count(std::size_t n, std::uint32_t mic_rate, std::uint32_t system_rate) {
  if (n == 0) return 0;
  return saturating_add(system_read_count(n, mic_rate, system_rate), system_rate);
}

std::int16_t mix_sample(CaptureMode mode, std::int16_t mic, float system) {
  float v = 0.0f;
  switch (mode) {
    case CaptureMode::MicOnly: return mic;
    case CaptureMode::SystemOnly: v = system * 0.5f * 32767.0f; break;
    // Each source contributes half, so two full-scale inputs, 32767 and 1.0, add up to 32767.
    case CaptureMode::Mixed: v = (static_cast<float>(mic) / 32767.0f * 0.5f + system * 0.5f) * 32767.0f; break;
  }
  const float rounded = std::round(v);  // halves away from zero
  // The limit comes before the cast, since converting an out-of-range float to an integer is
  // undefined. A SystemOnly sample of 3.0 reaches 49150.5 and ends as 32767.
  return static_cast<std::int16_t>(std::clamp(rounded, -32768.0f, 32767.0f));
}

void mix_system_audio(audio::CaptureChunk& chunk, SystemMixState& state, SystemAudioInput* input) {
  if (!state.rate_verified && input != nullptr) {
    if (const auto verified = input->verified_sample_rate()) {
      if (*verified != state.system_rate) {
        log::warn(kAudioServiceTarget, "System audio actual rate {}Hz differs from requested {}Hz! Updating resampler.",
                  *verified, state.system_rate);
        state.system_rate = *verified;
        // The old resampler was built for another rate. When the verified rate equals the
        // microphone's it stays absent, and samples go straight to the backlog.
        state.resampler.reset();
        if (*verified != state.mic_rate) state.resampler = StreamingResampler::create(*verified, state.mic_rate);
      }
      state.rate_verified = true;
    }
  }
  const std::size_t n = chunk.samples.size();
  const std::uint64_t wanted = system_drain_count(n, state.mic_rate, state.system_rate);
  std::vector<float> samples;
  if (input != nullptr && wanted > 0) {
    samples = input->read_samples(static_cast<std::size_t>(std::min<std::uint64_t>(wanted, SIZE_MAX)));
  }
  // Tested after the read, so a MicOnly chunk still empties the capture's buffer and discards what
  // it got.
  if (state.mode == CaptureMode::MicOnly) return;
  auto prepared = prepare_system_samples(samples, n, state);
  if (!prepared) {
    if (state.mode != CaptureMode::SystemOnly) return;
    prepared.emplace(n, 0.0f);
  }
  for (std::size_t i = 0; i < n; ++i) chunk.samples[i] = mix_sample(state.mode, chunk.samples[i], (*prepared)[i]);
}

void finish_system_mix(SystemMixState& state) {
  // Must precede clear, which zeroes the count.
  if (const std::uint64_t dropped = state.backlog.take_dropped(); dropped > 0) {
    log::warn(kAudioServiceTarget,
              "System audio ran more than one second ahead of the microphone: {} of its oldest samples were dropped",
              dropped);
  }
  state.backlog.clear();
}

}  // namespace orlix::audio_service
