// Small conversions between the results of the sync layer's parts and the sync engine's error: the key-store
// outcome, stored texts that must be present, the stored manifest of a recording's audio, and whether a local
// root key is the one a commitment names.
//   auto text = sync::ok_or_sync_error(row.manifest_json, SyncEngineError(SyncEngineError::Kind::AudioIntegrity));
//   auto manifest = sync::parse_stored_asset_manifest(std::move(text));   // both failures are audio_integrity
// Pure functions; safe on any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "orlix/sync/asset.h"
#include "orlix/core/expected.h"
#include "orlix/sync/key_store_error.h"
#include "orlix/sync/root_key.h"
#include "orlix/sync/sync_engine_error.h"

namespace orlix::sync {

// Whether `key` is present and its commitment for `key_epoch` equals `expected` exactly (same length, same
// bytes; compared in constant time). A commitment that cannot be computed (epoch 0) does not match. The key is
// released, its bytes zeroed, before this returns.
bool root_key_matches_commitment(std::optional<RootKey> key, std::uint32_t key_epoch, std::string_view expected);

// A present text as the value, else `error`.
Expected<std::string, SyncEngineError> ok_or_sync_error(std::optional<std::string> text, SyncEngineError error);

// A recording's stored manifest text read as an AudioAssetManifest (the whole text must be one manifest
// object). A text that does not read gives AudioIntegrity, the reader's own error being dropped; an error
// given in place of the text is passed on unchanged.
Expected<AudioAssetManifest, SyncEngineError> parse_stored_asset_manifest(
    Expected<std::string, SyncEngineError> stored);

// A key-store value passed on; any key-store failure becomes the engine's KeyStore error.
template <class T>
Expected<T, SyncEngineError> key_store_value_or_error(Expected<T, KeyStoreError> result) {
  if (!result) return SyncEngineError(SyncEngineError::Kind::KeyStore);
  return std::move(result).value();
}

}  // namespace orlix::sync
