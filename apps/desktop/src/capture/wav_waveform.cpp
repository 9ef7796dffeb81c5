/*
 * Reduces a WAV file to a row of bucket values in one pass. Blocks of samples come from the
 * reader, are scaled to magnitudes of at most 1 and added to the bucket their position falls in.
 * Only after the last block are the sums turned into means, divided by the loudest mean and
 * shaped.
 */
#include "capture/wav_waveform.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>

#include "orlix/audio/engine/wav_reader.h"

namespace orlix::capture {
namespace {

constexpr std::size_t kBlockSamples = 16384;
constexpr double kShapingExponent = 0.62;

std::string reader_text(const error::Error& e) {
  return e.message().empty() ? e.to_string() : e.message();
}

// The magnitude that one sample of `format`, as the reader returns it, stands for.
double full_scale(audio::WavSampleFormat format) {
  switch (format) {
    case audio::WavSampleFormat::UnsignedInt8: return 128.0;  // the reader has centred it already
    case audio::WavSampleFormat::Int16: return 32768.0;
    case audio::WavSampleFormat::Int24:
    case audio::WavSampleFormat::Int24In32: return 8388608.0;  // 24 significant bits either way
    case audio::WavSampleFormat::Int32: return 2147483648.0;
    case audio::WavSampleFormat::Float32: return 1.0;
  }
  // Reached only by a value outside the listed formats.
  return 1.0;
}

// NaN needs its own test: std::min(NaN, 1.0) returns NaN, which would spoil the whole bucket's sum
// and mean.
double capped(double magnitude) { return std::isnan(magnitude) ? 1.0 : std::min(magnitude, 1.0); }

// Sums the magnitudes bucket by bucket. Sample i belongs to bucket floor(i*N/T), so bucket b starts at
// ceil(b*T/N); the boundaries are computed in 128 bits and only when a bucket is left.
class BucketSums {
 public:
  BucketSums(std::size_t buckets, std::uint64_t total) : sums_(buckets, 0.0), counts_(buckets, 0), total_(total) {
    // Needs sums_ and total_ already set, and at least one bucket, since start_of divides by the
    // bucket count.
    next_start_ = start_of(1);
  }

  void add(double magnitude) {
    // A loop, because buckets can be empty when samples are fewer: with T = 2 and N = 4, sample 1
    // passes bucket 1 and lands in bucket 2. The first condition keeps any further samples in the
    // last bucket, so the index stays in range.
    while (bucket_ + 1 < sums_.size() && index_ >= next_start_) {
      ++bucket_;
      next_start_ = start_of(bucket_ + 1);
    }
    sums_[bucket_] += magnitude;
    ++counts_[bucket_];
    ++index_;
  }

  std::vector<float> shaped() const {
    std::vector<double> means(sums_.size(), 0.0);
    for (std::size_t b = 0; b < sums_.size(); ++b) {
      // A bucket without samples keeps mean 0 instead of dividing zero by zero.
      if (counts_[b] != 0) means[b] = sums_[b] / static_cast<double>(counts_[b]);
    }
    const double peak = std::max(0.0, *std::max_element(means.begin(), means.end()));
    std::vector<float> values(sums_.size(), 0.0f);
    // Near silence stops here, before the division by the peak.
    if (!(peak > std::numeric_limits<double>::epsilon())) return values;
    for (std::size_t b = 0; b < means.size(); ++b) {
      // A mean at half the peak becomes 0.5^0.62, about 0.65; the peak itself becomes 1.
      values[b] = static_cast<float>(std::clamp(std::pow(means[b] / peak, kShapingExponent), 0.0, 1.0));
    }
    return values;
  }

 private:
  std::uint64_t start_of(std::size_t bucket) const {
    const auto n = static_cast<unsigned __int128>(sums_.size());
    const auto scaled = static_cast<unsigned __int128>(bucket) * total_;
    // Adding n - 1 rounds up: with T = 10 and N = 4, bucket 1 starts at (10 + 3) / 4 = 3, the
    // first i for which i*4/10 reaches 1.
    return static_cast<std::uint64_t>((scaled + n - 1) / n);
  }

  std::vector<double> sums_;
  std::vector<std::uint64_t> counts_;
  std::uint64_t total_;
  std::size_t bucket_ = 0;
  std::uint64_t index_ = 0;
  std::uint64_t next_start_ = 0;
};

template <class Sample, class Read>
Expected<bool, std::string> sum_all(Read read, double scale, BucketSums& sums) {
  std::vector<Sample> block(kBlockSamples);
  for (;;) {
    auto got = read(std::span<Sample>(block));
    if (!got) return "Failed to read recording audio: " + reader_text(got.error());
    if (*got == 0) return true;
    // Converts to double before taking the absolute value, since the lowest 32-bit integer has no
    // positive counterpart in its own type.
    for (std::size_t i = 0; i < *got; ++i) sums.add(capped(std::abs(static_cast<double>(block[i])) / scale));
  }
}

}  // namespace

Expected<std::vector<float>, std::string> compute_wav_waveform(const std::filesystem::path& path,
                                                                std::size_t buckets) {
  auto reader = audio::WavSampleReader::open(path);
  if (!reader) return "Failed to open recording audio: " + reader_text(reader.error());
  // Raises zero buckets to one, which BucketSums relies on.
  BucketSums sums(std::max<std::size_t>(buckets, 1), reader->total_samples());
  const double scale = full_scale(reader->format());
  Expected<bool, std::string> summed =
      reader->format() == audio::WavSampleFormat::Float32
          ? sum_all<float>([&](std::span<float> out) { return reader->read_float(out); }, scale, sums)
          : sum_all<std::int32_t>([&](std::span<std::int32_t> out) { return reader->read_int(out); }, scale, sums);
  if (!summed) return summed.error();
  return sums.shaped();
}

}  // namespace orlix::capture
