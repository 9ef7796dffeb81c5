// The audio steps before an upload: any WAV the shared reader knows becomes 16 kHz mono 16-bit PCM.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <system_error>

#include "orlix/audio/engine/wav_header.h"
#include "orlix/audio/engine/wav_reader.h"
#include "orlix/stt/gladia/gladia_engine.h"

namespace orlix::stt {

namespace {

using error::Error;

constexpr std::uint32_t kTargetRateHz = 16000;
// Samples asked for per read. At four bytes each, a block takes 64 KiB of stack.
constexpr std::size_t kBlockSamples = 16384;

Error open_failed(std::string_view reason) { return Error::io_message(fmt::format("Failed to open WAV: {}", reason)); }

// Why the header cannot be used, when the downmix or the resampling would divide by it.
std::optional<Error> unusable_format(const audio::WavInfo& info) {
  if (info.channels == 0) return open_failed("the format chunk declares 0 channels");
  if (info.sample_rate_hz == 0) return open_failed("the format chunk declares a sample rate of 0 Hz");
  return std::nullopt;
}

// Used only to word an error once the reader has refused a file; it does not decide what can be
// read.
bool is_supported_integer_depth(std::uint16_t bits) { return bits == 8 || bits == 16 || bits == 24 || bits == 32; }

// The error of a file the sample reader refused: what the header shows when it can be read, else the reader's text.
Error refused_file(const std::filesystem::path& path, const Error& reader_error) {
  // Reads the header again, because the failed open left no info to look at. A 12-bit integer file
  // ends as "Unsupported bit depth: 12"; a header with nothing wrong in it falls through to the
  // reader's own text.
  if (auto info = audio::read_wav_info(path)) {
    if (auto unusable = unusable_format(*info)) return *unusable;
    if (info->integer_pcm && !is_supported_integer_depth(info->bits_per_sample)) {
      return Error::io_message(fmt::format("Unsupported bit depth: {}", info->bits_per_sample));
    }
  }
  return open_failed(reader_error.message());
}

// Keeps the top 16 bits of each sample. An 8-bit -128 becomes -32768, and a 24-bit 8388607 becomes
// 8388607 >> 8 = 32767.
std::int16_t integer_to_16bit(audio::WavSampleFormat format, std::int32_t sample) {
  switch (format) {
    case audio::WavSampleFormat::UnsignedInt8: return static_cast<std::int16_t>(sample * 256);  // already b - 128
    case audio::WavSampleFormat::Int16: return static_cast<std::int16_t>(sample);
    case audio::WavSampleFormat::Int24:
    case audio::WavSampleFormat::Int24In32: return static_cast<std::int16_t>(sample >> 8);
    default: return static_cast<std::int16_t>(sample >> 16);
  }
}

std::int16_t float_to_16bit(float sample) {
  // Must come before the clamp, which passes NaN through; converting NaN to an integer is
  // undefined.
  if (std::isnan(sample)) return 0;
  // Full scale is 32767 on both sides, so -1.0 gives -32767, and 0.5 gives 16383 after the
  // fraction is cut.
  return static_cast<std::int16_t>(std::clamp(sample, -1.0f, 1.0f) * 32767.0f);
}

}  // namespace

// Returns the samples still interleaved and at the file's own rate; downmix_to_mono and
// resample_to_16khz do the rest, in that order.
Result<WavAudio> GladiaEngine::read_wav(const std::filesystem::path& path) {
  auto reader = audio::WavSampleReader::open(path);
  if (!reader) return refused_file(path, reader.error());
  const audio::WavInfo& info = reader->info();
  if (auto unusable = unusable_format(info)) return *unusable;

  WavAudio audio{.sample_rate_hz = info.sample_rate_hz, .channels = info.channels};
  // The header's count can promise far more than a cut-short file holds; every sample takes at least a byte.
  std::error_code size_error;
  const std::uint64_t file_bytes = std::filesystem::file_size(path, size_error);
  // Reserves the smaller of the two counts: a header promising two billion samples in a 1000-byte
  // file reserves 1000. When the size is unknown nothing is reserved and the vector grows as it
  // fills.
  audio.samples.reserve(static_cast<std::size_t>(std::min(reader->total_samples(), size_error ? 0 : file_bytes)));
  // A failed read (a data chunk that ends early) ends the samples there: what was read is kept.
  if (reader->format() == audio::WavSampleFormat::Float32) {
    std::array<float, kBlockSamples> block{};
    // Only the first *n entries are fresh; a short last block still holds older samples behind
    // them.
    for (auto n = reader->read_float(block); n && *n > 0; n = reader->read_float(block)) {
      for (std::size_t i = 0; i < *n; ++i) audio.samples.push_back(float_to_16bit(block[i]));
    }
  } else {
    const audio::WavSampleFormat format = reader->format();
    std::array<std::int32_t, kBlockSamples> block{};
    for (auto n = reader->read_int(block); n && *n > 0; n = reader->read_int(block)) {
      for (std::size_t i = 0; i < *n; ++i) audio.samples.push_back(integer_to_16bit(format, block[i]));
    }
  }
  return audio;
}

std::vector<std::int16_t> GladiaEngine::downmix_to_mono(std::span<const std::int16_t> samples,
                                                        std::uint16_t channels) {
  // Also catches 0 channels, which would make the loop below step by 0 and never end.
  if (channels <= 1) return {samples.begin(), samples.end()};
  std::vector<std::int16_t> mono;
  // Rounded up, because an incomplete last frame also yields a sample.
  mono.reserve((samples.size() + channels - 1) / channels);
  for (std::size_t start = 0; start < samples.size(); start += channels) {
    const std::size_t end = std::min(samples.size(), start + channels);
    // 32 bits are enough: 65535 channels at -32768 add up to -2147450880.
    std::int32_t sum = 0;
    for (std::size_t i = start; i < end; ++i) sum += samples[i];
    // Divides by the full channel count even for a short last frame, so a lone stereo sample of
    // 1000 becomes 500.
    mono.push_back(static_cast<std::int16_t>(sum / static_cast<std::int32_t>(channels)));
  }
  return mono;
}

// Linear interpolation between the two nearest input samples. The input must be mono, since
// neighbours in the span are taken as neighbours in time. At 48000 Hz the ratio is 3 and 300
// samples become 100; at 8000 Hz it is 0.5 and 100 become 200.
std::vector<std::int16_t> GladiaEngine::resample_to_16khz(std::span<const std::int16_t> samples,
                                                          std::uint32_t sample_rate_hz) {
  if (sample_rate_hz == kTargetRateHz) return {samples.begin(), samples.end()};
  if (sample_rate_hz == 0) return {};
  const double ratio = static_cast<double>(sample_rate_hz) / kTargetRateHz;
  const std::size_t n = samples.size();
  const auto out_length = static_cast<std::size_t>(static_cast<double>(n) / ratio);
  std::vector<std::int16_t> out;
  out.reserve(out_length);
  for (std::size_t i = 0; i < out_length; ++i) {
    const double position = ratio * static_cast<double>(i);
    const auto j = static_cast<std::size_t>(std::floor(position));
    if (j >= n) {
      out.push_back(0);
      continue;
    }
    // The last input sample has no right neighbour and is paired with itself: with 100 samples at
    // 8000 Hz, output 199 sits at 99.5 and repeats sample 99.
    const std::size_t k = std::min(j + 1, n - 1);
    // The subtraction is done in int, so a jump from -32768 to 32767 does not overflow.
    const double value = samples[j] + (position - static_cast<double>(j)) * (samples[k] - samples[j]);
    out.push_back(static_cast<std::int16_t>(std::clamp(std::trunc(value), -32768.0, 32767.0)));
  }
  return out;
}

Result<std::vector<std::uint8_t>> GladiaEngine::create_wav_bytes(std::span<const std::int16_t> samples) {
  const std::uint64_t data_bytes = static_cast<std::uint64_t>(samples.size()) * 2;
  // Checked before the size is narrowed to 32 bits for the header, where a larger one would wrap.
  if (data_bytes > audio::max_wav_data_bytes(1)) {
    return Error::io_message(
        fmt::format("Failed to finalize WAV: {} samples do not fit the 32-bit sizes of a WAV file", samples.size()));
  }
  std::vector<std::uint8_t> bytes =
      audio::encode_wav_header({.channels = 1, .sample_rate_hz = kTargetRateHz}, static_cast<std::uint32_t>(data_bytes));
  const std::size_t header = bytes.size();
  bytes.resize(header + data_bytes);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // Writes the low byte first, whatever the machine's own order.
    audio::put_u16_le(bytes.data() + header + 2 * i, static_cast<std::uint16_t>(samples[i]));
  }
  return bytes;
}

}  // namespace orlix::stt
