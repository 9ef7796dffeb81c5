#include "orlix/sync/root_key.h"

#include <sodium.h>

#include <algorithm>
#include <atomic>
#include <cassert>

#include "orlix/sync/digest.h"
#include "root_key_release_observer.h"

namespace orlix::sync {
namespace {

std::atomic<detail::RootKeyReleaseObserver> release_observer{nullptr};

}  // namespace

namespace detail {

void set_root_key_release_observer(RootKeyReleaseObserver observer) { release_observer.store(observer); }

}  // namespace detail

RootKey::RootKey(std::span<const std::uint8_t, kSize> bytes) : bytes_(new Bytes) {
  std::copy(bytes.begin(), bytes.end(), bytes_->begin());
}

std::span<const std::uint8_t, RootKey::kSize> RootKey::bytes() const {
  assert(bytes_ && "a moved-from RootKey has no bytes");
  return *bytes_;
}

void RootKey::Wipe::operator()(Bytes* bytes) const {
  sodium_memzero(bytes->data(), bytes->size());
  if (auto observer = release_observer.load()) observer(*bytes);
  delete bytes;
}

Expected<std::string, SyncCryptoError> RootKey::commitment(std::uint32_t key_epoch) const {
  if (key_epoch == 0) return SyncCryptoError::CryptoFailure;
  const std::uint8_t epoch_be[4] = {static_cast<std::uint8_t>(key_epoch >> 24),
                                    static_cast<std::uint8_t>(key_epoch >> 16),
                                    static_cast<std::uint8_t>(key_epoch >> 8), static_cast<std::uint8_t>(key_epoch)};
  // Hashed piece by piece so that the key bytes are never copied; finishing the hash wipes its state.
  Sha256 hash;
  hash.update(std::span(reinterpret_cast<const std::uint8_t*>(kKeyCommitmentDomain.data()),
                        kKeyCommitmentDomain.size()));
  hash.update(epoch_be);
  hash.update(bytes());
  return hex_digest(hash.finish());
}

}  // namespace orlix::sync
