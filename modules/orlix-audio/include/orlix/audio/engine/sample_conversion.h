// Turning device samples into the signed 16-bit PCM that the engine records, with the optional downmix of
// every frame to one sample, and the level of a converted block. The engine captures five device formats
// (capture_formats, in its order of preference); the conversion rules are fixed per format so that the same
// device input always gives the same file:
//   F32  s = sat(clamp(x) * 32767)                    downmix: f32 sum / n
//   I16  s = x                                        downmix: i32 sum / n (truncating)
//   I32  s = sat(clamp(f32(x * 2^-31)) * 32767)       downmix: i64 sum / n, then as without
//   F64  s = sat(clamp(x) * 32767.0), in double       downmix: f64 sum / n
//   U16  s = sat((f32(x) - 32767.5) / 32767.5 * 32767) downmix: u32 sum as f32 / n, then as without
// where sat truncates toward zero and saturates to [-32768, 32767] (NaN gives 0) and clamp limits to
// [-1, 1] (NaN stays NaN).
//   auto pcm = to_i16_samples(block, /*device_channels=*/2, /*downmix=*/true);
// Pure functions; safe on any thread, real-time safe apart from the one allocation of the result.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "orlix/audio/device/audio_device_host.h"

namespace orlix::audio {

inline constexpr std::array<SampleFormat, 5> kCaptureFormats = {SampleFormat::F32, SampleFormat::I16,
                                                               SampleFormat::I32, SampleFormat::F64,
                                                               SampleFormat::U16};

// Whether the engine can capture from `format` (one of kCaptureFormats).
bool is_capture_format(SampleFormat format);

// Truncation toward zero and saturation to the 16-bit range; NaN gives 0.
std::int16_t saturate_to_i16(float value);
std::int16_t saturate_to_i16(double value);

// Converts a block of device samples. With `downmix` and at least two `device_channels`, every whole frame
// becomes one sample (a trailing partial frame is ignored); otherwise every sample is converted and the
// channels stay interleaved. A block of a format outside kCaptureFormats gives no samples.
std::vector<std::int16_t> to_i16_samples(const SampleBlock& block, std::uint16_t device_channels, bool downmix);

// RMS of the samples relative to 32767, summed in single precision; 0 for no samples.
float block_level(std::span<const std::int16_t> samples);

}  // namespace orlix::audio
