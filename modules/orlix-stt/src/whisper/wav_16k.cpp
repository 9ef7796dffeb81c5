#include "orlix/stt/whisper/wav_16k.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <span>

#include "orlix/audio/engine/wav_reader.h"

namespace orlix::stt {

namespace {

using error::Error;

constexpr std::uint64_t kTargetRateHz = 16000;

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

// Folds frames to mono and keeps those on the 16 kHz grid: output n is input frame floor(n * rate / 16000).
// The grid advances by the step's whole and fractional parts, so no frame pays a division, and the frames
// between two grid points are skipped unread (a 48 kHz file needs only every third).
class MonoResampler {
 public:
  MonoResampler(std::uint32_t rate_hz, std::uint16_t channels, std::vector<float>& out)
      : step_whole_(rate_hz / kTargetRateHz), step_rest_(rate_hz % kTargetRateHz), channels_(channels), out_(out) {}

  // Interleaved samples, `value` giving each one's float; a frame may straddle two calls.
  template <typename Sample, typename Value>
  void add(std::span<const Sample> samples, Value value) {
    std::size_t i = 0;
    while (in_frame_ != 0 && i < samples.size()) add_sample(value(samples[i++]));
    const std::size_t channels = channels_;
    while (samples.size() - i >= channels) {
      if (next_due_ > frame_index_) {
        const std::uint64_t skip = std::min<std::uint64_t>(next_due_ - frame_index_, (samples.size() - i) / channels);
        frame_index_ += skip;
        i += skip * channels;
        continue;
      }
      float sum = 0.0f;
      for (std::size_t c = 0; c < channels; ++c) sum += value(samples[i + c]);
      end_frame(sum);
      i += channels;
    }
    for (; i < samples.size(); ++i) add_sample(value(samples[i]));
  }
  bool mid_frame() const { return in_frame_ != 0; }

 private:
  void add_sample(float sample) {
    sum_ += sample;
    if (++in_frame_ < channels_) return;
    end_frame(sum_);
    in_frame_ = 0;
    sum_ = 0.0f;
  }
  void end_frame(float sum) {
    const float mono = sum / static_cast<float>(channels_);
    while (next_due_ == frame_index_) {
      out_.push_back(mono);
      next_due_ += step_whole_;
      step_fraction_ += step_rest_;
      if (step_fraction_ >= kTargetRateHz) {
        step_fraction_ -= kTargetRateHz;
        ++next_due_;
      }
    }
    ++frame_index_;
  }

  std::uint64_t step_whole_;
  std::uint64_t step_rest_;
  std::uint16_t channels_;
  std::vector<float>& out_;
  std::uint64_t next_due_ = 0;  // the input frame of the next output
  std::uint64_t step_fraction_ = 0;  // next_due_'s remainder, in 16,000ths of a frame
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
      resampler.add(std::span<const float>(block.data(), *n), [](float v) { return v; });
    }
  } else {
    const float scale = integer_scale(reader->format());
    std::array<std::int32_t, kBlock> block{};
    for (;;) {
      auto n = reader->read_int(block);
      if (!n) return Error::audio(fmt::format("Failed to decode WAV sample: {}", n.error().message()));
      if (*n == 0) break;
      resampler.add(std::span<const std::int32_t>(block.data(), *n),
                    [scale](std::int32_t v) { return static_cast<float>(v) / scale; });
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
