// The three file jobs of encrypted recording audio: turning a recording into a container, telling whether a
// container on disk still has its expected digest, and turning a downloaded container back into the audio.
//   auto manifest = assets::encrypt_recording_container(part_path, wav_path, oxa_path, key.duplicate(),
//                                                       asset_id, wav_size, epoch);
//   manifest->original_file_extension = "wav";                            // the caller's to fill in
//   auto done = assets::decrypt_recording_container(part_path, oxa_path, manifest, synced_path, key.duplicate());
// Each is a plain blocking function for the blocking pool; it takes ownership of its arguments and touches only
// its own files and buffers. Failures are SyncEngineError AudioIo (a file cannot be opened, created, flushed,
// synced or renamed) or AudioIntegrity (every failure while the chunks are ciphered, a check included); the
// inner cause is not kept. The final path is only ever produced by a rename of the finished temporary file;
// after a failure the temporary file may remain, and the next attempt removes it first. Plaintext buffers and
// the asset key are wiped on every path; nothing is logged.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "orlix/core/expected.h"
#include "orlix/sync/asset.h"
#include "orlix/sync/document_checks.h"
#include "orlix/sync/root_key.h"
#include "orlix/sync/sync_engine_error.h"

namespace orlix::sync::assets {

// Writes the container of the `plaintext_size` bytes at `recording` (8 MiB chunks, each with a fresh nonce,
// under the asset key of `asset_id` and `key_epoch`) to `temporary`, syncs it and renames it to `final_path`,
// replacing any file there. The manifest has no extension. AudioIntegrity too for key epoch 0 and for a
// recording shorter or longer than `plaintext_size`.
Expected<AudioAssetManifest, SyncEngineError> encrypt_recording_container(
    std::filesystem::path temporary, std::filesystem::path recording, std::filesystem::path final_path,
    RootKey root_key, UuidBytes asset_id, std::uint64_t plaintext_size, std::uint32_t key_epoch);

// Whether the lower-case hexadecimal SHA-256 of the file at `container` equals `expected_sha256` byte for
// byte. AudioIo when the file cannot be opened or read.
Expected<bool, SyncEngineError> container_matches_digest(std::filesystem::path container,
                                                         std::string expected_sha256);

// Checks the container at `container` against `manifest` (validation, header, each chunk's place, length and
// tag, nothing after the last chunk, both digests compared exactly as the manifest writes them) while writing
// the audio to `temporary`, which must not exist once any stale file there is removed; then syncs it and
// renames it to `final_path`, replacing any file there.
Expected<void, SyncEngineError> decrypt_recording_container(std::filesystem::path temporary,
                                                            std::filesystem::path container,
                                                            AudioAssetManifest manifest,
                                                            std::filesystem::path final_path, RootKey root_key);

}  // namespace orlix::sync::assets
