// The sync root key: the one secret of an account's end-to-end encrypted sync, 32 bytes that never leave the
// user's devices except inside a recovery code. Its public commitment lets the engine tell whether a local key
// is the account's current key without revealing it; the keys of single objects and audio assets are derived
// from it, and it seals and opens the payloads of sync objects.
//   RootKey key = RootKey::generate();                     // or from_storage(keychain_text), RecoveryCode::parse
//   auto c = key.commitment(epoch);  if (!c) ...;  use(*c);  // 64 lower-case hexadecimal digits
//   auto sealed = key.encrypt(header, document_bytes);     // EncryptedPayload, see protocol.h
//   auto opened = key.decrypt(header, sealed_payload);     // the document bytes
// All operations are pure computations; none logs. Derived keys are wiped before an operation returns.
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
#include <vector>

#include "orlix/core/expected.h"
#include "orlix/sync/document_checks.h"
#include "orlix/sync/secret_bytes.h"
#include "orlix/sync/sync_crypto_error.h"

namespace orlix::sync {

struct SyncHeader;
struct EncryptedPayload;

// The first 28 bytes hashed into a key commitment; changing it changes every account's commitment.
inline constexpr std::string_view kKeyCommitmentDomain = "orlix/sync/key-commitment/v1";
// The start of the HKDF info of object and asset keys; each is followed by the key epoch (4 bytes, big-endian),
// an object key's by the kind's wire name too.
inline constexpr std::string_view kObjectKeyDomain = "orlix/sync/object-key/v1";
inline constexpr std::string_view kAssetKeyDomain = "orlix/sync/audio-asset-key/v1";

// The most plaintext one sync object may seal, and the most decoded ciphertext (plaintext and tag, with room to
// spare) one may open.
inline constexpr std::size_t kMaxSealedPlaintextBytes = 16'777'216;
inline constexpr std::size_t kMaxOpenedCiphertextBytes = 16'777'248;

// A key derived from the root key for one object or one audio asset; wiped when released.
using DerivedKey = SecretBytes<32>;

class RootKey {
 public:
  static constexpr std::size_t kSize = 32;

  explicit RootKey(std::span<const std::uint8_t, kSize> bytes);

  // 32 fresh bytes from the operating system's random source; a failing source aborts the process.
  static RootKey generate();
  // The keychain's text form: the 32 bytes as unpadded URL-safe base64, 43 characters, surrounding white space
  // ignored. Anything else (padding, a foreign character, non-zero unused bits, another length) is InvalidKey.
  static Expected<RootKey, SyncCryptoError> from_storage(std::string_view stored_text);
  // An independent copy, for a task that takes a key of its own.
  RootKey duplicate() const;

  RootKey(RootKey&&) noexcept = default;
  RootKey& operator=(RootKey&&) noexcept = default;
  RootKey(const RootKey&) = delete;
  RootKey& operator=(const RootKey&) = delete;
  ~RootKey() = default;

  std::span<const std::uint8_t, kSize> bytes() const;

  // The lower-case hexadecimal SHA-256 of kKeyCommitmentDomain, `key_epoch` as 4 big-endian bytes and the 32
  // key bytes. Fails with CryptoFailure for epoch 0, which no key ever has.
  Expected<std::string, SyncCryptoError> commitment(std::uint32_t key_epoch) const;

  // HKDF-SHA256 with the SHA-256 of the object id text (exactly as written) as salt and kObjectKeyDomain,
  // the key epoch and the kind's wire name as info. Fails with the header's validation error.
  Expected<DerivedKey, SyncCryptoError> derive_object_key(const SyncHeader& header) const;
  // HKDF-SHA256 with the asset id's 16 bytes as salt and kAssetKeyDomain and the key epoch as info. Fails with
  // InvalidAsset for epoch 0.
  Expected<DerivedKey, SyncCryptoError> derive_asset_key(const UuidBytes& asset_id, std::uint32_t key_epoch) const;

  // Seals `plaintext` with XChaCha20-Poly1305 under the object key, a fresh random nonce and the header's
  // canonical bytes as associated data. Fails with the header's validation error, PayloadTooLarge above
  // kMaxSealedPlaintextBytes, or CryptoFailure when the primitive fails.
  Expected<EncryptedPayload, SyncCryptoError> encrypt(const SyncHeader& header,
                                                      std::span<const std::uint8_t> plaintext) const;
  // Opens a payload sealed under the same header. Fails with the header's validation error; PayloadTooLarge
  // when the ciphertext decodes to more than kMaxOpenedCiphertextBytes; InvalidEnvelope for every other fault
  // (text lengths, base64, a 24-byte nonce, a digest that is not the lower-case SHA-256 of the ciphertext, a
  // failed authentication).
  Expected<std::vector<std::uint8_t>, SyncCryptoError> decrypt(const SyncHeader& header,
                                                               const EncryptedPayload& payload) const;

  // The recovery code of this key (see recovery_code.h): "OXS1-" and twelve groups of six upper-case
  // hexadecimal digits, 88 characters. Never fails.
  std::string recovery_code() const;

 private:
  using Bytes = std::array<std::uint8_t, kSize>;
  // Zeros the bytes before freeing them, in a way the compiler may not drop as a dead store.
  struct Wipe {
    void operator()(Bytes* bytes) const;
  };
  std::unique_ptr<Bytes, Wipe> bytes_;
};

}  // namespace orlix::sync
