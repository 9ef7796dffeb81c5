// Recordings made up as the input of the benchmarks that read WAV files: signed 16-bit PCM in the plain
// header, written a second at a time, so that hours of audio take the memory of one second.
//   bench::write_synthetic_wav(path, {{.channels = 1, .sample_rate_hz = 16000}, 3 * 3600, bench::white_noise()});
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>

#include "orlix/audio/engine/wav_header.h"

namespace orlix::bench {

// Sets the interleaved samples of one second. Called once per second, in order, so it may carry its state
// (a phase, a noise generator) from one second to the next.
using SecondFiller = std::function<void(std::span<std::int16_t> second)>;

struct SyntheticWav {
  audio::WavFormat format;
  std::uint64_t seconds = 0;  // kept within what a WAV header can declare
  SecondFiller sound;
};

// Writes the header and the samples of `wav`; false, with no file at `path`, when it could not be written.
bool write_synthetic_wav(const std::filesystem::path& path, const SyntheticWav& wav);

// Full-scale white noise from a fixed seed, the same file every time: for inputs whose sound does not matter.
SecondFiller white_noise();

// The samples of the 16-bit recording `wav`, played from its start again whenever it ends: hours of speech made
// of one sentence, for inputs whose sound does matter (encoders, recognisers). Nothing when it cannot be read or
// is empty. The filler's format must be the recording's.
std::optional<SecondFiller> looped_recording(const std::filesystem::path& wav);

}  // namespace orlix::bench
