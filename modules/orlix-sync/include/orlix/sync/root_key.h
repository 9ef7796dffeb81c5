// The sync root key: the one secret of an account's end-to-end encrypted sync, 32 bytes that never leave the
// user's devices. Its public commitment lets the engine tell whether a local key is the account's current key
// without revealing it.
//   RootKey key(bytes);                                    // copies the 32 bytes; wipe your own copy
//   auto c = key.commitment(epoch);  if (!c) ...;  use(*c);  // 64 lower-case hexadecimal digits
// The bytes live in an allocation of their own, so a move hands the allocation over and leaves no copy behind;
// they are overwritten with zeros when the key is released. A moved-from key may only be destroyed or assigned
// to. Reading a key from several threads at once is safe.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "orlix/core/expected.h"
#include "orlix/sync/sync_crypto_error.h"

namespace orlix::sync {

// The first 28 bytes hashed into a key commitment; changing it changes every account's commitment.
inline constexpr std::string_view kKeyCommitmentDomain = "orlix/sync/key-commitment/v1";

class RootKey {
 public:
  static constexpr std::size_t kSize = 32;

  explicit RootKey(std::span<const std::uint8_t, kSize> bytes);

  RootKey(RootKey&&) noexcept = default;
  RootKey& operator=(RootKey&&) noexcept = default;
  RootKey(const RootKey&) = delete;
  RootKey& operator=(const RootKey&) = delete;
  ~RootKey() = default;

  std::span<const std::uint8_t, kSize> bytes() const;

  // The lower-case hexadecimal SHA-256 of kKeyCommitmentDomain, `key_epoch` as 4 big-endian bytes and the 32
  // key bytes. Fails with CryptoFailure for epoch 0, which no key ever has.
  Expected<std::string, SyncCryptoError> commitment(std::uint32_t key_epoch) const;

 private:
  using Bytes = std::array<std::uint8_t, kSize>;
  // Zeros the bytes before freeing them, in a way the compiler may not drop as a dead store.
  struct Wipe {
    void operator()(Bytes* bytes) const;
  };
  std::unique_ptr<Bytes, Wipe> bytes_;
};

}  // namespace orlix::sync
