/*
 * Walks a model file's head from front to back and keeps nothing but the vocabulary size. The
 * magic is read first; then each count is checked before the data it announces is skipped, so
 * every step relies on the one before having left the stream at the right byte. A read that fails
 * on the way becomes the refusal.
 */
#include "model_file_weights.h"

#include <cstdint>
#include <fstream>

namespace orlix::stt {
namespace {

constexpr std::uint32_t kMagic = 0x67676d6c;  // "ggml", little-endian
constexpr int kHyperParameters = 11;          // vocabulary size first
constexpr std::int32_t kMaxDimensions = 4;
constexpr std::int32_t kMaxNameLength = 1024;

class HeadReader {
 public:
  explicit HeadReader(const std::filesystem::path& path) : in_(path, std::ios::binary) {}
  bool is_open() const { return in_.is_open(); }

  std::optional<std::int32_t> i32() {
    std::int32_t value = 0;
    if (!in_.read(reinterpret_cast<char*>(&value), sizeof value)) return std::nullopt;
    return value;
  }
  // Moves `bytes` on; false when the file ends first.
  bool skip(std::uint64_t bytes) {
    // Without this, bytes - 1 would wrap round to a huge offset.
    if (bytes == 0) return true;
    // A seek past the end of a file can succeed, so the last skipped byte is really read: for 80
    // bytes it moves 79 and reads one.
    in_.seekg(static_cast<std::streamoff>(bytes - 1), std::ios::cur);
    char last = 0;
    return static_cast<bool>(in_.read(&last, 1));
  }

 private:
  std::ifstream in_;
};

// Walks the head up to the first weight's name; false as soon as the file ends or a count is impossible.
bool reaches_first_weight(HeadReader& head) {
  std::optional<std::int32_t> vocabulary;
  for (int i = 0; i < kHyperParameters; ++i) {
    auto value = head.i32();
    if (!value) return false;
    if (i == 0) vocabulary = value;
  }
  const auto mels = head.i32();
  const auto bins = head.i32();
  if (!mels || !bins || *mels < 0 || *bins < 0) return false;
  if (!head.skip(static_cast<std::uint64_t>(*mels) * static_cast<std::uint64_t>(*bins) * sizeof(float))) return false;
  const auto tokens = head.i32();
  // The file may store fewer tokens than the vocabulary size, but not more. The vocabulary is set
  // here, as the loop above returned otherwise.
  if (!tokens || *tokens < 0 || *tokens > *vocabulary) return false;
  for (std::int32_t i = 0; i < *tokens; ++i) {
    const auto length = head.i32();
    if (!length || *length < 0 || !head.skip(static_cast<std::uint64_t>(*length))) return false;
  }
  const auto dimensions = head.i32();
  const auto name_length = head.i32();
  const auto type = head.i32();
  if (!dimensions || !name_length || !type) return false;
  if (*dimensions < 1 || *dimensions > kMaxDimensions || *name_length < 1 || *name_length > kMaxNameLength) {
    return false;
  }
  // With 2 dimensions and a name of 20 bytes, 2 * 4 + 20 = 28 more bytes must be there.
  return head.skip(static_cast<std::uint64_t>(*dimensions) * sizeof(std::int32_t) +
                   static_cast<std::uint64_t>(*name_length));
}

}  // namespace

std::optional<std::string> missing_weights(const std::filesystem::path& model_path) {
  HeadReader head(model_path);
  if (!head.is_open()) return std::nullopt;
  const auto magic = head.i32();
  // A file shorter than four bytes ends here too, without a refusal.
  if (!magic || static_cast<std::uint32_t>(*magic) != kMagic) return std::nullopt;
  if (!reaches_first_weight(head)) return std::string("the model file holds no weights");
  return std::nullopt;
}

}  // namespace orlix::stt
