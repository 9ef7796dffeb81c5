/*
 * Accepts a recovered WAV when its size, format and duration agree with the manifest, going from
 * the cheap size comparison to the header, and returns the duration computed from the audio.
 */
#include <fmt/format.h>

#include "orlix/audio/engine/wav_header.h"
#include "orlix/audio/engine/wav_reader.h"
#include "orlix/audio/recovery/shutdown_recovery.h"
#include "recovery/error_text.h"

namespace orlix::audio {

namespace {

constexpr std::uint32_t kLowestRateHz = 8000;
constexpr std::uint32_t kHighestRateHz = 192000;
// Floor of the allowance: a 500 ms recording may be off by 20 ms, not 5, while a 10000 ms one may
// be off by 100 ms. One percent takes over above 2000 ms.
constexpr std::uint64_t kDurationToleranceMs = 20;

}  // namespace

Result<std::uint64_t> validate_recovered_wav(const std::filesystem::path& wav_path, std::uint64_t wav_size,
                                             const ShutdownRecoveryManifest& manifest) {
  if (wav_size <= kPlainWavHeaderBytes || wav_size != manifest.file_size_bytes) {
    return error::Error::io_message("Recovered WAV size does not match its durable sidecar");
  }
  auto info = read_wav_info(wav_path);
  if (!info) {
    return error::Error::io_message(fmt::format("Recovered audio is not a readable WAV: {}", error_text(info.error())));
  }
  if (!info->integer_pcm || info->channels != 1 || info->bits_per_sample != 16 ||
      info->sample_rate_hz < kLowestRateHz || info->sample_rate_hz > kHighestRateHz || info->frames == 0) {
    return error::Error::io_message("Recovered WAV format is invalid");
  }
  // Rounds down: 480500 frames at 48000 Hz give 10010 ms.
  const std::uint64_t duration = info->frames * 1000 / info->sample_rate_hz;
  const std::uint64_t tolerance = std::max(kDurationToleranceMs, duration / 100);
  // Subtracts the smaller from the larger, as these unsigned values would wrap around otherwise.
  const std::uint64_t difference =
      duration > manifest.duration_ms ? duration - manifest.duration_ms : manifest.duration_ms - duration;
  if (difference > tolerance) {
    return error::Error::io_message("Recovered WAV duration does not match its durable sidecar");
  }
  return duration;
}

}  // namespace orlix::audio
