/*
 * Encrypts a recording into a chunked container, decrypts one back, and compares a container with
 * a known digest. Both ciphering jobs go through run_file_job, which hands the open streams to a
 * steps object and renames the temporary file into place only when the steps succeed. A container
 * is the fixed header followed by one record per chunk: index, length, nonce, ciphertext and tag.
 * Each job hashes the container and the plaintext as it streams them; encryption puts the digests
 * in the manifest, and decryption checks them against it.
 */
#include "orlix/sync/asset_container_jobs.h"

#include <sodium.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "big_endian.h"
#include "container_files.h"
#include "nonce_source.h"
#include "orlix/sync/asset_container.h"
#include "orlix/sync/asset_file_steps.h"
#include "orlix/sync/digest.h"
#include "orlix/sync/secret_bytes.h"

namespace orlix::sync::assets {
namespace {

constexpr std::size_t kDigestReadBytes = 262'144;
constexpr std::size_t kRecordPrefixBytes = 8;  // index and length

// The buffers below are sized with the container's own constants while libsodium reads and writes
// its own lengths, so a difference would run past a buffer.
static_assert(asset::kChunkNonceBytes == crypto_aead_xchacha20poly1305_ietf_NPUBBYTES);
static_assert(asset::kChunkTagBytes == crypto_aead_xchacha20poly1305_ietf_ABYTES);

SyncEngineError audio_io() { return SyncEngineError(SyncEngineError::Kind::AudioIo); }
SyncEngineError audio_integrity() { return SyncEngineError(SyncEngineError::Kind::AudioIntegrity); }

// A file that is not there is the usual case and no error. Any other failure is dropped too, since
// the job goes on to create the same path and reports a failure there.
void remove_ignoring_failure(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

// True when `in` holds no further byte and did not fail reading.
bool at_clean_end(std::istream& in) {
  // get() also returns eof after a read error, hence the look at bad(). Reaching the end sets the
  // stream's fail state, so this has to be the last read.
  const auto next = in.get();
  return next == std::istream::traits_type::eof() && !in.bad();
}

// Reads exactly `buffer.size()` bytes and adds them to `hash`.
bool read_and_hash(std::istream& in, Sha256& hash, std::span<std::uint8_t> buffer) {
  if (!asset_read_exact(in, buffer)) return false;
  hash.update(buffer);
  return true;
}

// The file handling shared by both ciphering jobs: the input opened, a fresh temporary output created, the
// cipher steps run, the output synced and renamed into place.
template <class CipherSteps>
auto run_file_job(const std::filesystem::path& temporary, const std::filesystem::path& input,
                  const std::filesystem::path& final_path, CipherSteps cipher_steps)
    -> decltype(cipher_steps(std::declval<std::istream&>(), std::declval<std::ostream&>())) {
  // Clears what an earlier, interrupted run may have left under the same name.
  remove_ignoring_failure(temporary);
  BufferedInputFile in;
  if (!in.open(input)) return audio_io();
  NewOutputFile out;
  if (out.create(temporary)) return audio_io();
  auto result = cipher_steps(in.stream(), out.stream());
  // Returning here keeps a failed job away from final_path, which is touched only by the rename
  // below.
  if (!result) return result;
  // The sync comes first so that the final name does not appear before its content has been
  // synced. When the sync fails, the rename is not tried.
  if (out.full_sync() || rename_into_place(temporary, final_path)) return audio_io();
  return result;
}

// Holds the root key by reference, which is enough because run_file_job finishes before the
// caller's own copy goes away.
struct EncryptionSteps {
  const RootKey& root_key;
  UuidBytes asset_id;
  std::uint64_t plaintext_size;
  std::uint32_t key_epoch;

  Expected<AudioAssetManifest, SyncEngineError> operator()(std::istream& in, std::ostream& out) const {
    if (key_epoch == 0) return audio_integrity();
    const std::uint64_t chunks = asset::chunk_count(plaintext_size, asset::kWriterChunkSize);
    // The loop counter and the stored index have 32 bits; with more chunks the counter would wrap
    // and the loop would not end.
    if (chunks > std::numeric_limits<std::uint32_t>::max()) return audio_integrity();
    const asset::FixedHeader header =
        asset::fixed_header(asset_id, key_epoch, asset::kWriterChunkSize, plaintext_size);
    Sha256 container_hash;
    Sha256 plaintext_hash;
    // The header is hashed like the records, so ciphertext_sha256 covers the container from its
    // first byte to its last.
    if (!asset_write_and_hash(out, container_hash, header)) return audio_integrity();
    auto key = root_key.derive_asset_key(asset_id, key_epoch);
    if (!key) return audio_integrity();

    SecretBuffer plaintext(asset::kWriterChunkSize);
    std::uint64_t remaining = plaintext_size;
    for (std::uint32_t index = 0; index < chunks; ++index) {
      // Every chunk is full except possibly the last, which takes the rest. With small numbers for
      // show, 10 bytes in chunks of 4 give 4, 4 and 2.
      const auto length = static_cast<std::uint32_t>(std::min<std::uint64_t>(remaining, asset::kWriterChunkSize));
      const std::span<std::uint8_t> chunk = plaintext.span().first(length);
      const bool sealed = seal_chunk(in, out, header, *key, index, chunk, plaintext_hash, container_hash);
      // Wiped before the result is looked at, so that a failed chunk leaves no plaintext in the
      // buffer either.
      wipe_bytes(chunk);
      if (!sealed) return audio_integrity();
      remaining -= length;
    }
    // The input must hold exactly plaintext_size bytes: a shorter one fails in seal_chunk, a
    // longer one here. The flush brings out errors of buffered writes before a manifest is
    // returned.
    if (!at_clean_end(in) || !out.flush()) return audio_integrity();
    // encrypted_size follows the formula that AudioAssetManifest::validate checks. The extension
    // stays empty because this job is not given one.
    return AudioAssetManifest{
        .asset_id = format_uuid(asset_id),
        .format_version = asset::kFormatVersion,
        .key_epoch = key_epoch,
        .plaintext_size = plaintext_size,
        .encrypted_size = plaintext_size + asset::kChunkOverheadBytes * chunks + asset::kFixedHeaderBytes,
        .chunk_size = asset::kWriterChunkSize,
        .chunk_count = static_cast<std::uint32_t>(chunks),
        .plaintext_sha256 = hex_digest(plaintext_hash.finish()),
        .ciphertext_sha256 = hex_digest(container_hash.finish()),
        .original_file_extension = std::nullopt,
    };
  }

  // Reads one chunk's plaintext into `chunk` and writes its record.
  static bool seal_chunk(std::istream& in, std::ostream& out, const asset::FixedHeader& header,
                         const DerivedKey& key, std::uint32_t index, std::span<std::uint8_t> chunk,
                         Sha256& plaintext_hash, Sha256& container_hash) {
    if (!asset_read_exact(in, chunk)) return false;
    plaintext_hash.update(chunk);
    // Bytes 0 to 3 hold the index, 4 to 7 the plaintext length, and the nonce follows. Chunk 1
    // with 5 bytes starts 00 00 00 01 00 00 00 05. The length leaves out the tag.
    std::array<std::uint8_t, kRecordPrefixBytes + asset::kChunkNonceBytes> prefix{};
    const auto index_bytes = big_endian<4>(index);
    const auto length_bytes = big_endian<4>(chunk.size());
    std::copy(index_bytes.begin(), index_bytes.end(), prefix.begin());
    std::copy(length_bytes.begin(), length_bytes.end(), prefix.begin() + 4);
    const std::span<std::uint8_t> nonce = std::span(prefix).subspan(kRecordPrefixBytes);
    // All chunks of an asset share one key, so each needs a nonce of its own; repeating one would
    // break the cipher's secrecy and its tags. It is written into the prefix and so stored with
    // the record.
    fill_nonce(nonce);

    const asset::ChunkAad aad = asset::chunk_aad(header, index, static_cast<std::uint32_t>(chunk.size()));
    // The combined form puts the tag right after the ciphertext, which is where open_chunk looks
    // for it.
    std::vector<std::uint8_t> sealed(chunk.size() + asset::kChunkTagBytes);
    if (crypto_aead_xchacha20poly1305_ietf_encrypt(sealed.data(), nullptr, chunk.data(), chunk.size(), aad.data(),
                                                   aad.size(), nullptr, nonce.data(), key.data()) != 0) {
      return false;
    }
    return asset_write_and_hash(out, container_hash, prefix) && asset_write_and_hash(out, container_hash, sealed);
  }
};

struct DecryptionSteps {
  const RootKey& root_key;
  const AudioAssetManifest& manifest;

  Expected<void, SyncEngineError> operator()(std::istream& in, std::ostream& out) const {
    // Comes before any use of the manifest: it bounds chunk_size, which sets the buffer size in
    // open_chunk, and ties chunk_count to the plaintext size.
    if (!manifest.validate()) return audio_integrity();
    const auto asset_id = parse_uuid_bytes(manifest.asset_id);
    if (!asset_id) return audio_integrity();
    const asset::FixedHeader header =
        asset::fixed_header(*asset_id, manifest.key_epoch, manifest.chunk_size, manifest.plaintext_size);
    Sha256 container_hash;
    Sha256 plaintext_hash;
    asset::FixedHeader found{};
    // The stored header must equal the one built from the manifest byte for byte, so a container
    // of another asset, key epoch, chunk size or length is refused before a key is derived.
    if (!read_and_hash(in, container_hash, found) || found != header) return audio_integrity();
    auto key = root_key.derive_asset_key(*asset_id, manifest.key_epoch);
    if (!key) return audio_integrity();

    std::uint64_t consumed = 0;
    for (std::uint32_t index = 0; index < manifest.chunk_count; ++index) {
      // The expected length comes from the manifest, not from the file. Taking the smaller value
      // keeps consumed from passing plaintext_size, so the subtraction cannot wrap.
      const auto length =
          static_cast<std::uint32_t>(std::min<std::uint64_t>(manifest.chunk_size, manifest.plaintext_size - consumed));
      if (!open_chunk(in, out, header, *key, index, length, plaintext_hash, container_hash)) {
        return audio_integrity();
      }
      consumed += length;
    }
    // Bytes after the last record are refused: no chunk's tag covers them.
    if (!at_clean_end(in) || consumed != manifest.plaintext_size) return audio_integrity();
    // By now the plaintext is in the temporary file; a mismatch makes run_file_job return without
    // renaming it.
    if (hex_digest(container_hash.finish()) != manifest.ciphertext_sha256 ||
        hex_digest(plaintext_hash.finish()) != manifest.plaintext_sha256) {
      return audio_integrity();
    }
    if (!out.flush()) return audio_integrity();
    return {};
  }

  // Reads the record of chunk `index`, checks its place and length, opens it and writes its plaintext.
  static bool open_chunk(std::istream& in, std::ostream& out, const asset::FixedHeader& header,
                         const DerivedKey& key, std::uint32_t index, std::uint32_t length, Sha256& plaintext_hash,
                         Sha256& container_hash) {
    std::array<std::uint8_t, kRecordPrefixBytes + asset::kChunkNonceBytes> prefix{};
    const std::span<std::uint8_t> place = std::span(prefix).first(kRecordPrefixBytes);
    if (!read_and_hash(in, container_hash, place)) return false;
    // A record that is out of order or has another length stops here, before a buffer is allocated
    // for it.
    if (read_big_endian<4>(place.data()) != index || read_big_endian<4>(place.data() + 4) != length) return false;
    const std::span<std::uint8_t> nonce = std::span(prefix).subspan(kRecordPrefixBytes);
    // The buffer takes ciphertext and tag together; after decryption its first length bytes are
    // the plaintext.
    SecretBuffer chunk(std::size_t{length} + asset::kChunkTagBytes);
    if (!read_and_hash(in, container_hash, nonce) || !read_and_hash(in, container_hash, chunk.span())) return false;

    // The tag is checked (in constant time) before anything is decrypted, in place.
    const asset::ChunkAad aad = asset::chunk_aad(header, index, length);
    if (crypto_aead_xchacha20poly1305_ietf_decrypt_detached(chunk.data(), nullptr, chunk.data(), length,
                                                            chunk.data() + length, aad.data(), aad.size(),
                                                            nonce.data(), key.data()) != 0) {
      return false;
    }
    const std::span<const std::uint8_t> plaintext = chunk.span().first(length);
    plaintext_hash.update(plaintext);
    out.write(reinterpret_cast<const char*>(plaintext.data()), static_cast<std::streamsize>(plaintext.size()));
    // The stream's state tells whether the write was taken; errors held back by buffering show at
    // the final flush.
    return static_cast<bool>(out);
  }
};

}  // namespace

Expected<AudioAssetManifest, SyncEngineError> encrypt_recording_container(
    std::filesystem::path temporary, std::filesystem::path recording, std::filesystem::path final_path,
    RootKey root_key, UuidBytes asset_id, std::uint64_t plaintext_size, std::uint32_t key_epoch) {
  return run_file_job(temporary, recording, final_path,
                      EncryptionSteps{root_key, asset_id, plaintext_size, key_epoch});
}

// A different digest is a normal false; only a failure to open or read is an error. The digests
// are compared as text, so expected_sha256 must be spelled the way hex_digest writes it.
Expected<bool, SyncEngineError> container_matches_digest(std::filesystem::path container,
                                                         std::string expected_sha256) {
  std::ifstream in(container, std::ios::binary);
  if (!in.is_open()) return audio_io();
  Sha256 hash;
  std::vector<char> block(kDigestReadBytes);
  // The last, short read sets the fail state, yet its bytes still count, so gcount() is hashed
  // before the loop tests the stream again. A file of 300,000 bytes is hashed as 262,144 and then
  // 37,856; an empty one adds nothing.
  while (in) {
    in.read(block.data(), static_cast<std::streamsize>(block.size()));
    if (in.bad()) return audio_io();
    hash.update(std::span(reinterpret_cast<const std::uint8_t*>(block.data()), static_cast<std::size_t>(in.gcount())));
  }
  return hex_digest(hash.finish()) == expected_sha256;
}

Expected<void, SyncEngineError> decrypt_recording_container(std::filesystem::path temporary,
                                                            std::filesystem::path container,
                                                            AudioAssetManifest manifest,
                                                            std::filesystem::path final_path, RootKey root_key) {
  // The steps refer to this function's own copies of the key and manifest, which live until the
  // job returns.
  return run_file_job(temporary, container, final_path, DecryptionSteps{root_key, manifest});
}

}  // namespace orlix::sync::assets
