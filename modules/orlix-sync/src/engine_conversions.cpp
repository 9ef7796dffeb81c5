/*
 * Small conversions for the sync engine: they match a root key against an expected commitment,
 * turn a missing text into a given error, and parse a stored manifest.
 */
#include "orlix/sync/engine_conversions.h"

#include <sodium.h>

#include "orlix/json/convert.h"

namespace orlix::sync {

bool root_key_matches_commitment(std::optional<RootKey> key, std::uint32_t key_epoch, std::string_view expected) {
  if (!key) return false;
  Expected<std::string, SyncCryptoError> actual = key->commitment(key_epoch);
  key.reset();
  // sodium_memcmp reads the same number of bytes from both sides, so the lengths must agree first.
  // It takes the same time wherever the texts differ.
  if (!actual || actual->size() != expected.size()) return false;
  return sodium_memcmp(actual->data(), expected.data(), expected.size()) == 0;
}

Expected<std::string, SyncEngineError> ok_or_sync_error(std::optional<std::string> text, SyncEngineError error) {
  if (!text) return error;
  return std::move(*text);
}

Expected<AudioAssetManifest, SyncEngineError> parse_stored_asset_manifest(
    Expected<std::string, SyncEngineError> stored) {
  // An earlier error passes through unchanged; only a failed parse becomes AudioIntegrity.
  if (!stored) return std::move(stored).error();
  Result<AudioAssetManifest> manifest = json::from_text<AudioAssetManifest>(*stored);
  if (!manifest) return SyncEngineError(SyncEngineError::Kind::AudioIntegrity);
  return std::move(manifest).value();
}

}  // namespace orlix::sync
