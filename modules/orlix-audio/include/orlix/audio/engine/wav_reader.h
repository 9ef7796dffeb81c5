// Reads what a WAV file declares about itself: its format and how many frames its data chunk holds. Accepts
// the standard RIFF/WAVE layouts, the 44- and 68-byte forms our writer produces included; chunks other than
// "fmt " and "data" are skipped. Samples are not read. Safe on any thread.
//   auto info = read_wav_info(path);  if (info && info->channels == 1) ... info->frames ...
#pragma once

#include <cstdint>
#include <filesystem>

#include "orlix/core/result.h"

namespace orlix::audio {

struct WavInfo {
  bool integer_pcm = false;  // format tag 1, or WAVE_FORMAT_EXTENSIBLE with the PCM sub-format
  std::uint16_t channels = 0;
  std::uint32_t sample_rate_hz = 0;
  std::uint16_t bits_per_sample = 0;
  std::uint64_t data_offset = 0;  // where the samples begin
  std::uint32_t data_bytes = 0;   // as the data chunk declares it
  std::uint64_t frames = 0;       // data_bytes / (channels x bytes per sample)
};

// Fails with an IO message naming what is wrong ("not a RIFF/WAVE file", "no fmt chunk", "data chunk extends
// past the end of the file", an OS error text, ...).
Result<WavInfo> read_wav_info(const std::filesystem::path& path);

}  // namespace orlix::audio
