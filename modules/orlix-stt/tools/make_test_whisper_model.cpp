// Writes a speech model in the recognition library's ggml file format with random weights (a fixed seed, so
// every run writes the same bytes): a multilingual vocabulary and 16-bit weights. By default its dimensions are
// tiny (64 wide, one encoder and one decoder layer, two heads, about 7 MB): it loads and runs like a real model,
// quickly, and recognises nothing in particular, so the tests drive the library end to end without downloading
// a real model. Given dimensions write a model of a real one's size and cost: 512 wide, 6 layers and 8 heads
// are the base model's (about 148 MB, one encoder pass about 4 s of one core). With --header-only it writes the
// file cut after its vocabulary, with no weights: a model that the library would load and then crash on.
//   make_test_whisper_model <output path> [--header-only] [--state 512 --layers 6 --heads 8]
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::int32_t kVocab = 51865;  // the multilingual size: language detection needs it
constexpr std::int32_t kTextVocab = 50257;
constexpr std::int32_t kAudioCtx = 1500;
constexpr std::int32_t kTextCtx = 448;
constexpr std::int32_t kMels = 80;
constexpr std::int32_t kFftBins = 201;
constexpr std::int32_t kTypeF32 = 0;
constexpr std::int32_t kTypeF16 = 1;

class ModelWriter {
 public:
  explicit ModelWriter(const char* path) : out_(path, std::ios::binary | std::ios::trunc) {}
  bool ok() const { return static_cast<bool>(out_); }

  void i32(std::int32_t v) { out_.write(reinterpret_cast<const char*>(&v), sizeof v); }
  void f32(float v) { out_.write(reinterpret_cast<const char*>(&v), sizeof v); }
  void f16(float v) {
    const std::uint16_t h = to_half(v);
    out_.write(reinterpret_cast<const char*>(&h), sizeof h);
  }
  void bytes(const std::string& s) { out_.write(s.data(), static_cast<std::streamsize>(s.size())); }

  // A tensor: dimensions innermost first, as the format stores them. `fill` gives each value.
  template <class Fill>
  void tensor(const std::string& name, std::vector<std::int32_t> dims, std::int32_t type, Fill fill) {
    i32(static_cast<std::int32_t>(dims.size()));
    i32(static_cast<std::int32_t>(name.size()));
    i32(type);
    std::int64_t count = 1;
    for (auto d : dims) {
      i32(d);
      count *= d;
    }
    bytes(name);
    for (std::int64_t i = 0; i < count; ++i) type == kTypeF16 ? f16(fill()) : f32(fill());
  }

 private:
  // Round-to-nearest for the normal range; tiny values flush to zero, which random weights never miss.
  static std::uint16_t to_half(float v) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(v);
    const std::uint16_t sign = static_cast<std::uint16_t>((bits >> 16) & 0x8000u);
    const int exponent = static_cast<int>((bits >> 23) & 0xFF) - 127 + 15;
    if (exponent <= 0) return sign;
    if (exponent >= 31) return static_cast<std::uint16_t>(sign | 0x7C00u);
    const std::uint32_t mantissa = (bits & 0x7FFFFFu) + 0x1000u;
    return static_cast<std::uint16_t>(sign | (exponent << 10) | (mantissa >> 13));
  }

  std::ofstream out_;
};

std::string token_text(std::int32_t id) {
  if (id < 256) return std::string(1, static_cast<char>(id));
  std::string word = " ";
  for (std::int32_t n = id; n > 0; n /= 26) word.push_back(static_cast<char>('a' + n % 26));
  return word;
}

struct Dimensions {
  std::int32_t state = 64;
  std::int32_t heads = 2;
  std::int32_t layers = 1;
};

// The options after the output path; false when one is unknown, lacks its value or is not a sane size.
bool parse_options(int argc, char** argv, bool& header_only, Dimensions& dims) {
  for (int i = 2; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--header-only") {
      header_only = true;
      continue;
    }
    std::int32_t* target = option == "--state" ? &dims.state : option == "--heads" ? &dims.heads
                         : option == "--layers" ? &dims.layers : nullptr;
    if (target == nullptr || i + 1 == argc) return false;
    const long value = std::strtol(argv[++i], nullptr, 10);
    if (value < 1 || value > 4096) return false;
    *target = static_cast<std::int32_t>(value);
  }
  return dims.state % dims.heads == 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool header_only = false;
  Dimensions dims;
  if (argc < 2 || !parse_options(argc, argv, header_only, dims)) {
    std::fprintf(stderr, "usage: %s <output path> [--header-only] [--state N --layers N --heads N]\n", argv[0]);
    return 2;
  }
  ModelWriter w(argv[1]);
  std::mt19937 rng(20240611);
  std::normal_distribution<float> normal(0.0f, 0.05f);
  const auto random = [&] { return normal(rng); };
  const auto one = [] { return 1.0f; };
  const auto zero = [] { return 0.0f; };

  w.i32(0x67676d6c);  // "ggml"
  for (std::int32_t v : {kVocab, kAudioCtx, dims.state, dims.heads, dims.layers, kTextCtx, dims.state, dims.heads, dims.layers, kMels, 1}) {
    w.i32(v);
  }

  // Mel filters: overlapping triangles over the FFT bins.
  w.i32(kMels);
  w.i32(kFftBins);
  for (std::int32_t m = 0; m < kMels; ++m) {
    const float centre = 1.0f + static_cast<float>(m) * (kFftBins - 2) / kMels;
    for (std::int32_t k = 0; k < kFftBins; ++k) w.f32(std::fmax(0.0f, 1.0f - std::fabs(static_cast<float>(k) - centre) / 3.0f));
  }

  w.i32(kTextVocab);
  for (std::int32_t id = 0; id < kTextVocab; ++id) {
    const std::string text = token_text(id);
    w.i32(static_cast<std::int32_t>(text.size()));
    w.bytes(text);
  }

  if (header_only) return w.ok() ? 0 : 1;

  const std::int32_t s = dims.state;
  w.tensor("encoder.positional_embedding", {s, kAudioCtx}, kTypeF32, random);
  w.tensor("encoder.conv1.weight", {3, kMels, s}, kTypeF16, random);
  w.tensor("encoder.conv1.bias", {1, s}, kTypeF32, zero);
  w.tensor("encoder.conv2.weight", {3, s, s}, kTypeF16, random);
  w.tensor("encoder.conv2.bias", {1, s}, kTypeF32, zero);
  w.tensor("encoder.ln_post.weight", {s}, kTypeF32, one);
  w.tensor("encoder.ln_post.bias", {s}, kTypeF32, zero);
  w.tensor("decoder.positional_embedding", {s, kTextCtx}, kTypeF32, random);
  w.tensor("decoder.token_embedding.weight", {s, kVocab}, kTypeF16, random);
  w.tensor("decoder.ln.weight", {s}, kTypeF32, one);
  w.tensor("decoder.ln.bias", {s}, kTypeF32, zero);

  const auto attention = [&](const std::string& prefix) {
    w.tensor(prefix + "_ln.weight", {s}, kTypeF32, one);
    w.tensor(prefix + "_ln.bias", {s}, kTypeF32, zero);
    w.tensor(prefix + ".query.weight", {s, s}, kTypeF16, random);
    w.tensor(prefix + ".query.bias", {s}, kTypeF32, zero);
    w.tensor(prefix + ".key.weight", {s, s}, kTypeF16, random);
    w.tensor(prefix + ".value.weight", {s, s}, kTypeF16, random);
    w.tensor(prefix + ".value.bias", {s}, kTypeF32, zero);
    w.tensor(prefix + ".out.weight", {s, s}, kTypeF16, random);
    w.tensor(prefix + ".out.bias", {s}, kTypeF32, zero);
  };
  const auto mlp = [&](const std::string& prefix) {
    w.tensor(prefix + ".mlp_ln.weight", {s}, kTypeF32, one);
    w.tensor(prefix + ".mlp_ln.bias", {s}, kTypeF32, zero);
    w.tensor(prefix + ".mlp.0.weight", {s, 4 * s}, kTypeF16, random);
    w.tensor(prefix + ".mlp.0.bias", {4 * s}, kTypeF32, zero);
    w.tensor(prefix + ".mlp.2.weight", {4 * s, s}, kTypeF16, random);
    w.tensor(prefix + ".mlp.2.bias", {s}, kTypeF32, zero);
  };
  for (std::int32_t layer = 0; layer < dims.layers; ++layer) {
    const std::string encoder = "encoder.blocks." + std::to_string(layer);
    attention(encoder + ".attn");
    mlp(encoder);
    const std::string decoder = "decoder.blocks." + std::to_string(layer);
    attention(decoder + ".attn");
    attention(decoder + ".cross_attn");
    mlp(decoder);
  }
  if (!w.ok()) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
