// Key material and plaintext that must not outlive the operation holding it: fixed-size secrets (derived keys,
// signing keys) and heap buffers (decoded texts, plaintext chunks), each overwritten with zeros when released
// in a way the compiler may not drop as a dead store.
//   SecretBytes<32> key;  hkdf_sha256(salt, ikm, info, key.span());   // wiped when `key` goes
//   SecretBuffer chunk(size);  read(chunk.span());                     // the whole allocation wiped
// A moved-from value holds zeros. One thread at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace orlix::sync {

// Overwrites `bytes` with zeros.
void wipe_bytes(std::span<std::uint8_t> bytes);
// Overwrites every byte `text` has allocated (its whole capacity) with zeros, then empties it.
void wipe_string(std::string& text);

template <std::size_t N>
class SecretBytes {
 public:
  SecretBytes() = default;
  ~SecretBytes() { wipe_bytes(bytes_); }
  SecretBytes(SecretBytes&& other) noexcept : bytes_(other.bytes_) { wipe_bytes(other.bytes_); }
  SecretBytes& operator=(SecretBytes&& other) noexcept {
    if (this != &other) {
      bytes_ = other.bytes_;
      wipe_bytes(other.bytes_);
    }
    return *this;
  }
  SecretBytes(const SecretBytes&) = delete;
  SecretBytes& operator=(const SecretBytes&) = delete;

  std::span<std::uint8_t, N> span() { return bytes_; }
  std::span<const std::uint8_t, N> span() const { return bytes_; }
  std::uint8_t* data() { return bytes_.data(); }
  const std::uint8_t* data() const { return bytes_.data(); }
  static constexpr std::size_t size() { return N; }

 private:
  std::array<std::uint8_t, N> bytes_{};
};

// A zero-filled heap buffer of a fixed size.
class SecretBuffer {
 public:
  explicit SecretBuffer(std::size_t size) : bytes_(size) {}
  ~SecretBuffer() { wipe_bytes(bytes_); }
  SecretBuffer(SecretBuffer&& other) noexcept = default;  // the vector hands its allocation over
  SecretBuffer& operator=(SecretBuffer&& other) noexcept {
    if (this != &other) {
      wipe_bytes(bytes_);
      bytes_ = std::move(other.bytes_);
    }
    return *this;
  }
  SecretBuffer(const SecretBuffer&) = delete;
  SecretBuffer& operator=(const SecretBuffer&) = delete;

  std::span<std::uint8_t> span() { return bytes_; }
  std::span<const std::uint8_t> span() const { return bytes_; }
  std::uint8_t* data() { return bytes_.data(); }
  std::size_t size() const { return bytes_.size(); }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace orlix::sync
