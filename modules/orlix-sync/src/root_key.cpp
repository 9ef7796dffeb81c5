/*
 * Holds the root key in one heap allocation that is zeroed on release, and derives from it what
 * the sync protocol needs. The key bytes enter through generate(), from_storage() or a span, and
 * bytes() lends them out without copying. commitment() hashes them, while the two derive functions
 * run HKDF-SHA-256 with separate domain texts, so keys for objects and for assets do not coincide.
 * The key epoch goes into each result as four big-endian bytes.
 */
#include "orlix/sync/root_key.h"

#include <sodium.h>

#include <algorithm>
#include <atomic>
#include <cassert>

#include "big_endian.h"
#include "orlix/core/white_space.h"
#include "orlix/sync/digest.h"
#include "orlix/sync/hkdf.h"
#include "orlix/sync/protocol.h"
#include "orlix/sync/url_base64.h"
#include "root_key_release_observer.h"
#include "sodium_ready.h"

namespace orlix::sync {
namespace {

// Atomic because a key may be released on one thread while another sets the observer.
std::atomic<detail::RootKeyReleaseObserver> release_observer{nullptr};

std::span<const std::uint8_t> ascii_bytes(std::string_view text) {
  return std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

}  // namespace

namespace detail {

void set_root_key_release_observer(RootKeyReleaseObserver observer) { release_observer.store(observer); }

}  // namespace detail

// Copies the bytes; wiping the source stays with the caller.
RootKey::RootKey(std::span<const std::uint8_t, kSize> bytes) : bytes_(new Bytes) {
  std::copy(bytes.begin(), bytes.end(), bytes_->begin());
}

RootKey RootKey::generate() {
  ensure_sodium();
  SecretBytes<kSize> fresh;
  randombytes_buf(fresh.data(), fresh.size());  // aborts the process when the random source fails
  return RootKey(fresh.span());
}

Expected<RootKey, SyncCryptoError> RootKey::from_storage(std::string_view stored_text) {
  // One byte more than a key, so that a text of 33 bytes decodes and is refused by its length.
  SecretBytes<kSize + 1> decoded;
  // A 34-byte text does not fit the buffer and fails to decode; a 33-byte one decodes and fails
  // the length test.
  const auto length = decode_url_base64(text::trim_white_space(stored_text), decoded.span());
  if (!length || *length != kSize) return SyncCryptoError::InvalidKey;
  return RootKey(decoded.span().first<kSize>());
}

// The copy owns its own allocation, which is wiped separately.
RootKey RootKey::duplicate() const { return RootKey(bytes()); }

// The span is valid only while this key keeps its allocation. The assert vanishes under NDEBUG, so
// callers must not use a moved-from key.
std::span<const std::uint8_t, RootKey::kSize> RootKey::bytes() const {
  assert(bytes_ && "a moved-from RootKey has no bytes");
  return *bytes_;
}

void RootKey::Wipe::operator()(Bytes* bytes) const {
  // sodium_memzero is not optimized away, as a plain fill just before the delete could be.
  sodium_memzero(bytes->data(), bytes->size());
  if (auto observer = release_observer.load()) observer(*bytes);
  delete bytes;
}

Expected<std::string, SyncCryptoError> RootKey::commitment(std::uint32_t key_epoch) const {
  if (key_epoch == 0) return SyncCryptoError::CryptoFailure;
  // Hashed piece by piece so that the key bytes are never copied; finishing the hash wipes its state.
  Sha256 hash;
  hash.update(ascii_bytes(kKeyCommitmentDomain));
  hash.update(big_endian<4>(key_epoch));
  hash.update(bytes());
  return hex_digest(hash.finish());
}

Expected<DerivedKey, SyncCryptoError> RootKey::derive_object_key(const SyncHeader& header) const {
  // Validation comes first because it limits the kind to the document kinds, which keeps the
  // lookup in the names table below within range, and it refuses epoch 0.
  if (auto checked = header.validate(); !checked) return std::move(checked).error();
  const Sha256Digest salt = sha256_digest(header.object_id);
  std::vector<std::uint8_t> info;
  append_text(info, kObjectKeyDomain);
  append_big_endian<4>(info, header.key_epoch);
  append_text(info, json::Enum<SyncObjectKind>::names[static_cast<int>(header.kind)]);
  DerivedKey key;
  hkdf_sha256(salt, bytes(), info, key.span());
  return key;
}

// The raw id bytes are the salt here, whereas derive_object_key() uses the SHA-256 of the id text.
Expected<DerivedKey, SyncCryptoError> RootKey::derive_asset_key(const UuidBytes& asset_id,
                                                                std::uint32_t key_epoch) const {
  if (key_epoch == 0) return SyncCryptoError::InvalidAsset;
  std::vector<std::uint8_t> info;
  append_text(info, kAssetKeyDomain);
  append_big_endian<4>(info, key_epoch);
  DerivedKey key;
  hkdf_sha256(asset_id, bytes(), info, key.span());
  return key;
}

}  // namespace orlix::sync
