// Sealing and opening the payload of one sync object under its header.
#include <sodium.h>

#include "orlix/sync/digest.h"
#include "orlix/sync/protocol.h"
#include "orlix/sync/root_key.h"
#include "orlix/sync/url_base64.h"
#include "nonce_source.h"

namespace orlix::sync {
namespace {

constexpr std::size_t kNonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr std::size_t kTagBytes = crypto_aead_xchacha20poly1305_ietf_ABYTES;
// These sizes shape the sealed data, so a library that disagreed must stop the build.
static_assert(kNonceBytes == 24 && kTagBytes == 16);
static_assert(DerivedKey::size() == crypto_aead_xchacha20poly1305_ietf_KEYBYTES);

}  // namespace

// The header is not encrypted, but its canonical bytes are bound to the ciphertext as associated
// data. decrypt must therefore be given a header with the same canonical bytes, or authentication
// fails.
Expected<EncryptedPayload, SyncCryptoError> RootKey::encrypt(const SyncHeader& header,
                                                             std::span<const std::uint8_t> plaintext) const {
  if (auto checked = header.validate(); !checked) return std::move(checked).error();
  if (plaintext.size() > kMaxSealedPlaintextBytes) return SyncCryptoError::PayloadTooLarge;
  auto key = derive_object_key(header);
  if (!key) return std::move(key).error();

  std::array<std::uint8_t, kNonceBytes> nonce{};
  // The nonce is drawn anew for each call, because repeating one under the same key would break
  // the cipher's secrecy. With the random source, sealing the same plaintext twice gives different
  // ciphertexts.
  fill_nonce(nonce);
  const std::vector<std::uint8_t> aad = header.canonical_aad();
  // The tag follows the ciphertext: 100 bytes of plaintext give 116 sealed bytes, and an empty
  // plaintext gives 16.
  std::vector<std::uint8_t> sealed(plaintext.size() + kTagBytes);
  unsigned long long sealed_length = 0;
  if (crypto_aead_xchacha20poly1305_ietf_encrypt(sealed.data(), &sealed_length, plaintext.data(), plaintext.size(),
                                                 aad.data(), aad.size(), nullptr, nonce.data(), key->data()) != 0) {
    return SyncCryptoError::CryptoFailure;
  }
  // The digest covers the raw sealed bytes rather than their base64 text, so decrypt has to decode
  // before it can compare.
  return EncryptedPayload{
      .nonce = encode_url_base64(nonce),
      .ciphertext = encode_url_base64(sealed),
      .ciphertext_sha256 = hex_digest(sha256_digest(sealed)),
  };
}

// Sizes, encoding and digest are checked before a key is derived. A wrong key and a changed header
// both end in InvalidEnvelope, so the caller cannot tell them apart.
Expected<std::vector<std::uint8_t>, SyncCryptoError> RootKey::decrypt(const SyncHeader& header,
                                                                      const EncryptedPayload& payload) const {
  if (auto checked = header.validate(); !checked) return std::move(checked).error();
  // Limiting the text lengths first also bounds the buffer allocated for decoding below.
  if (payload.nonce.size() > kMaxNonceTextBytes || payload.ciphertext.size() > kMaxCiphertextTextBytes ||
      !is_hex_digest_text(payload.ciphertext_sha256)) {
    return SyncCryptoError::InvalidEnvelope;
  }
  std::array<std::uint8_t, kNonceBytes> nonce{};
  const auto nonce_length = decode_url_base64(payload.nonce, nonce);
  // A shorter nonce would leave zero bytes at the end of the array, so exactly 24 are required.
  if (!nonce_length || *nonce_length != nonce.size()) return SyncCryptoError::InvalidEnvelope;

  std::vector<std::uint8_t> sealed(url_base64_decoded_capacity(payload.ciphertext.size()));
  const auto sealed_length = decode_url_base64(payload.ciphertext, sealed);
  if (!sealed_length) return SyncCryptoError::InvalidEnvelope;
  if (*sealed_length > kMaxOpenedCiphertextBytes) return SyncCryptoError::PayloadTooLarge;
  // The buffer was sized by capacity, so it is cut to the bytes really decoded; any left over
  // would spoil the digest and the tag check.
  sealed.resize(*sealed_length);
  // Compared as written: a digest in upper case is well formed but is not the one this side computes.
  if (hex_digest(sha256_digest(sealed)) != payload.ciphertext_sha256) return SyncCryptoError::InvalidEnvelope;

  auto key = derive_object_key(header);
  if (!key) return std::move(key).error();
  // Guards the subtraction below: with 10 bytes, 10 - 16 would wrap to a huge unsigned size.
  if (sealed.size() < kTagBytes) return SyncCryptoError::InvalidEnvelope;
  const std::vector<std::uint8_t> aad = header.canonical_aad();
  std::vector<std::uint8_t> plaintext(sealed.size() - kTagBytes);
  unsigned long long plaintext_length = 0;
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(plaintext.data(), &plaintext_length, nullptr, sealed.data(),
                                                 sealed.size(), aad.data(), aad.size(), nonce.data(),
                                                 key->data()) != 0) {
    return SyncCryptoError::InvalidEnvelope;
  }
  return plaintext;
}

}  // namespace orlix::sync
