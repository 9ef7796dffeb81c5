// A WAV file as the local engine needs it: mono 16 kHz floats, with the duration the header declares. Channels
// are averaged per frame; other rates are mapped by index (frames repeated below 16 kHz, dropped above), with
// no filter. Files longer than 30 minutes are refused before any sample is read. Blocks; any thread.
//   auto wav = stt::read_wav_16k_mono(path);   // Audio "WAV has an invalid audio format", the 30-minute limit, ...
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "orlix/core/result.h"

namespace orlix::stt {

inline constexpr std::uint64_t kLocalWhisperMaxDurationMs = 1'800'000;

struct Wav16k {
  std::vector<float> samples;
  std::uint64_t duration_ms = 0;  // frames x 1000 / rate from the header
};

// The refusal of a file longer than kLocalWhisperMaxDurationMs, service not available "Local Whisper is
// limited to 30 minutes; use cloud transcription or retry when online": the one failure of the local engine
// that its callers decide on. It passes the hybrid engine and the transcription service unchanged, and is
// told apart as a whole value, so that rewording it cannot change a decision.
error::Error local_duration_limit_error();
bool is_local_duration_limit(const error::Error& e);

// Errors (Audio unless noted): "Failed to read WAV file: {}", "WAV has an invalid audio format",
// "Unsupported integer WAV bit depth: {}", "Failed to decode WAV sample: {}", "WAV ended in the middle of an
// audio frame", and local_duration_limit_error().
Result<Wav16k> read_wav_16k_mono(const std::filesystem::path& path);

// The header's duration (frames x 1000 / rate); nothing when the file cannot be read or declares zero channels
// or a zero rate.
std::optional<std::uint64_t> wav_duration_ms(const std::filesystem::path& path);

}  // namespace orlix::stt
