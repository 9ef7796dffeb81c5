#include "orlix/audio/engine/sample_conversion.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "sample_lanes.h"

namespace orlix::audio {

namespace {

template <class T>
T sample_at(const void* bytes, std::size_t index) {
  // Device buffers carry no alignment promise, so samples are copied out rather than read in place.
  T value;
  std::memcpy(&value, static_cast<const unsigned char*>(bytes) + index * sizeof(T), sizeof(T));
  return value;
}

// NaN passes through so that saturate_to_i16 turns it into 0.
template <class F>
F clamp_unit(F value) {
  if (value < F(-1)) return F(-1);
  if (value > F(1)) return F(1);
  return value;
}

template <class F>
std::int16_t saturate(F value) {
  if (std::isnan(value)) return 0;
  if (value >= F(32767)) return 32767;
  if (value <= F(-32768)) return -32768;
  return static_cast<std::int16_t>(static_cast<std::int32_t>(value));
}

// A clamped value times 32767 lies within the 16-bit range, so only NaN needs a case of its own: the result is
// that of saturate() without its two range checks.
template <class F>
std::int16_t unit_to_i16(F value) {
  const F scaled = clamp_unit(value) * F(32767);
  return std::isnan(scaled) ? 0 : static_cast<std::int16_t>(static_cast<std::int32_t>(scaled));
}

// Each rule names the device sample type, the type a frame is summed in, and the two conversions.
struct F32Rule {
  using Sample = float;
  using Sum = float;
  static std::int16_t one(float x) { return unit_to_i16(x); }
  static std::int16_t mean(Sum sum, std::uint16_t n) { return one(sum / static_cast<float>(n)); }
};

struct I16Rule {
  using Sample = std::int16_t;
  using Sum = std::int32_t;
  static std::int16_t one(std::int16_t x) { return x; }
  static std::int16_t mean(Sum sum, std::uint16_t n) { return static_cast<std::int16_t>(sum / n); }
};

struct I32Rule {
  using Sample = std::int32_t;
  using Sum = std::int64_t;
  static std::int16_t scaled(std::int64_t x) {
    return unit_to_i16(static_cast<float>(x) * 0x1p-31f);
  }
  static std::int16_t one(std::int32_t x) { return scaled(x); }
  static std::int16_t mean(Sum sum, std::uint16_t n) { return scaled(sum / n); }
};

struct F64Rule {
  using Sample = double;
  using Sum = double;
  static std::int16_t one(double x) { return unit_to_i16(x); }
  static std::int16_t mean(Sum sum, std::uint16_t n) { return one(sum / static_cast<double>(n)); }
};

struct U16Rule {
  using Sample = std::uint16_t;
  using Sum = std::uint32_t;
  // Unsigned input has no sample at the exact midpoint, so it is centred on 32767.5 and not clamped.
  static std::int16_t centred(float x) {
    const float v = (x - 32767.5f) / 32767.5f;
    return saturate(v * 32767.0f);
  }
  static std::int16_t one(std::uint16_t x) { return centred(static_cast<float>(x)); }
  static std::int16_t mean(Sum sum, std::uint16_t n) {
    return centred(static_cast<float>(sum) / static_cast<float>(n));
  }
};

// F32Rule::one on whole groups of lanes, the sound server's usual format; returns how many samples it did.
std::size_t convert_f32_lanes(const void* bytes, std::size_t count, std::int16_t* out) {
  using namespace lanes;
  const F32x4 zero = {};
  const auto scaled = [&](const unsigned char* p) {
    const F32x4 x = lanes::clamp_unit(load_f32(p)) * 32767.0f;
    return __builtin_convertvector(x == x ? x : zero, I32x4);  // NaN gives 0
  };
  const auto* in = static_cast<const unsigned char*>(bytes);
  std::size_t i = 0;
  for (; i + kLanes <= count; i += kLanes) {
    const unsigned char* group = in + i * sizeof(float);
    store(out + i, narrow(scaled(group), scaled(group + 4 * sizeof(float))));
  }
  return i;
}

template <class Rule>
std::vector<std::int16_t> convert(const SampleBlock& block, std::uint16_t device_channels, bool downmix) {
  using Sample = typename Rule::Sample;
  std::vector<std::int16_t> out;
  if (block.bytes == nullptr || block.sample_count == 0) return out;
  if (downmix && device_channels >= 2) {
    const std::size_t frames = block.sample_count / device_channels;
    out.resize(frames);
    for (std::size_t f = 0; f < frames; ++f) {
      typename Rule::Sum sum{};
      for (std::size_t c = 0; c < device_channels; ++c) {
        sum += static_cast<typename Rule::Sum>(sample_at<Sample>(block.bytes, f * device_channels + c));
      }
      out[f] = Rule::mean(sum, device_channels);
    }
    return out;
  }
  out.resize(block.sample_count);
  std::size_t i = 0;
  if constexpr (std::is_same_v<Rule, F32Rule>) i = convert_f32_lanes(block.bytes, block.sample_count, out.data());
  for (; i < block.sample_count; ++i) out[i] = Rule::one(sample_at<Sample>(block.bytes, i));
  return out;
}

}  // namespace

bool is_capture_format(SampleFormat format) {
  return std::find(kCaptureFormats.begin(), kCaptureFormats.end(), format) != kCaptureFormats.end();
}

std::int16_t saturate_to_i16(float value) { return saturate(value); }
std::int16_t saturate_to_i16(double value) { return saturate(value); }

std::vector<std::int16_t> to_i16_samples(const SampleBlock& block, std::uint16_t device_channels, bool downmix) {
  switch (block.format) {
    case SampleFormat::F32: return convert<F32Rule>(block, device_channels, downmix);
    case SampleFormat::I16: return convert<I16Rule>(block, device_channels, downmix);
    case SampleFormat::I32: return convert<I32Rule>(block, device_channels, downmix);
    case SampleFormat::F64: return convert<F64Rule>(block, device_channels, downmix);
    case SampleFormat::U16: return convert<U16Rule>(block, device_channels, downmix);
    default: return {};
  }
}

float block_level(std::span<const std::int16_t> samples) {
  using namespace lanes;
  float sum = 0.0f;
  std::size_t i = 0;
  for (; i + kLanes <= samples.size(); i += kLanes) {
    const I16x8 v = load(samples.data() + i);
    for (const F32x4 f : {low_f32(v), high_f32(v)}) add_in_order(sum, f * f);
  }
  for (; i < samples.size(); ++i) {
    const float v = static_cast<float>(samples[i]);
    sum += v * v;
  }
  const float count = static_cast<float>(std::max<std::size_t>(1, samples.size()));
  return std::sqrt(sum / count) / 32767.0f;
}

}  // namespace orlix::audio
