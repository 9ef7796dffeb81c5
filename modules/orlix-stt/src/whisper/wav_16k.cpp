#include "orlix/stt/whisper/wav_16k.h"

#include <fmt/format.h>

#include <array>
#include <limits>
#include <span>

#include "orlix/audio/engine/wav_reader.h"

namespace orlix::stt {

namespace {

using error::Error;

constexpr std::uint64_t kTargetRateHz = 16000;

std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b) {
  std::uint64_t out = 0;
  if (__builtin_mul_overflow(a, b, &out)) return std::numeric_limits<std::uint64_t>::max();
  return out;
}

// Signed integer samples of the reader's format over this gives -1..1.
float integer_scale(audio::WavSampleFormat format) {
  switch (format) {
    case audio::WavSampleFormat::UnsignedInt8: return 128.0f;
    case audio::WavSampleFormat::Int16: return 32768.0f;
    case audio::WavSampleFormat::Int24:
    case audio::WavSampleFormat::Int24In32: return 8388608.0f;
    default: return 2147483648.0f;
  }
}

// The error of a file the sample reader refused: the format faults the header shows, else the reader's text.
Error header_error(const std::filesystem::path& path, const Error& reader_error) {
  if (auto info = audio::read_wav_info(path)) {
    if (info->channels == 0 || info->sample_rate_hz == 0) return Error::audio("WAV has an invalid audio format");
    if (info->integer_pcm && (info->bits_per_sample < 1 || info->bits_per_sample > 32)) {
      return Error::audio(fmt::format("Unsupported integer WAV bit depth: {}", info->bits_per_sample));
    }
  }
  return Error::audio(fmt::format("Failed to read WAV file: {}", reader_error.message()));
}

// Folds frames to mono and maps them onto the 16 kHz grid, one frame at a time.
class MonoResampler {
 public:
  MonoResampler(std::uint32_t rate_hz, std::uint16_t channels, std::vector<float>& out)
      : rate_hz_(rate_hz), channels_(channels), out_(out) {}

  void add(float sample) {
    sum_ += sample;
    if (++in_frame_ < channels_) return;
    const float mono = sum_ / static_cast<float>(channels_);
    while (saturating_mul(next_out_, rate_hz_) / kTargetRateHz == frame_index_) {
      out_.push_back(mono);
      ++next_out_;
    }
    ++frame_index_;
    in_frame_ = 0;
    sum_ = 0.0f;
  }
  bool mid_frame() const { return in_frame_ != 0; }

 private:
  std::uint64_t rate_hz_;
  std::uint16_t channels_;
  std::vector<float>& out_;
  std::uint64_t next_out_ = 0;
  std::uint64_t frame_index_ = 0;
  std::uint16_t in_frame_ = 0;
  float sum_ = 0.0f;
};

}  // namespace

error::Error local_duration_limit_error() {
  return Error::service_unavailable(
      fmt::format("Local Whisper is limited to {} minutes; use cloud transcription or retry when online",
                  kLocalWhisperMaxDurationMs / 60000));
}

bool is_local_duration_limit(const error::Error& e) { return e == local_duration_limit_error(); }

Result<Wav16k> read_wav_16k_mono(const std::filesystem::path& path) {
  auto reader = audio::WavSampleReader::open(path);
  if (!reader) return header_error(path, reader.error());
  const audio::WavInfo& info = reader->info();
  if (info.channels == 0 || info.sample_rate_hz == 0) return Error::audio("WAV has an invalid audio format");

  const std::uint64_t frames = reader->total_samples() / info.channels;
  Wav16k out;
  out.duration_ms = frames * 1000 / info.sample_rate_hz;
  if (out.duration_ms > kLocalWhisperMaxDurationMs) {
    return local_duration_limit_error();
  }
  out.samples.reserve((frames * kTargetRateHz + info.sample_rate_hz - 1) / info.sample_rate_hz);

  MonoResampler resampler(info.sample_rate_hz, info.channels, out.samples);
  constexpr std::size_t kBlock = 16384;
  if (reader->format() == audio::WavSampleFormat::Float32) {
    std::array<float, kBlock> block{};
    for (;;) {
      auto n = reader->read_float(block);
      if (!n) return Error::audio(fmt::format("Failed to decode WAV sample: {}", n.error().message()));
      if (*n == 0) break;
      for (std::size_t i = 0; i < *n; ++i) resampler.add(block[i]);
    }
  } else {
    const float scale = integer_scale(reader->format());
    std::array<std::int32_t, kBlock> block{};
    for (;;) {
      auto n = reader->read_int(block);
      if (!n) return Error::audio(fmt::format("Failed to decode WAV sample: {}", n.error().message()));
      if (*n == 0) break;
      for (std::size_t i = 0; i < *n; ++i) resampler.add(static_cast<float>(block[i]) / scale);
    }
  }
  if (resampler.mid_frame()) return Error::audio("WAV ended in the middle of an audio frame");
  return out;
}

std::optional<std::uint64_t> wav_duration_ms(const std::filesystem::path& path) {
  auto info = audio::read_wav_info(path);
  if (!info || info->channels == 0 || info->sample_rate_hz == 0) return std::nullopt;
  return info->frames * 1000 / info->sample_rate_hz;
}

}  // namespace orlix::stt
