/*
 * Encrypts small and large recordings into container files, decrypts them again and checks the
 * manifest, the files left on disk and the error kinds. The fixture's encrypt() goes from
 * recording through part to container and returns the manifest. decrypt() needs that container and
 * manifest and goes through audio_part to audio. A container is a 46-byte header followed by chunk
 * records that each add 48 bytes to their plaintext. Some tests start from stored vectors instead,
 * to pin the exact bytes or to damage a known container.
 */
#include "orlix/sync/asset_container_jobs.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "crypto_test_support.h"
#include "orlix/core/base64.h"
#include "orlix/core/testing/temp_dir.h"
#include "orlix/json/convert.h"
#include "orlix/sync/asset_container.h"
#include "orlix/sync/digest.h"

namespace orlix::sync {
namespace {

using orlix::testing::read_file;
using orlix::testing::TempDir;
using orlix::testing::write_file;

constexpr std::uint64_t kMiB8 = 8'388'608;
// Expected for bad data as well as for a recording or manifest that contradicts what was declared;
// kIo is expected where a file is absent.
const SyncEngineError kIntegrity(SyncEngineError::Kind::AudioIntegrity);
const SyncEngineError kIo(SyncEngineError::Kind::AudioIo);

RootKey filled_key(std::uint8_t value) {
  std::array<std::uint8_t, RootKey::kSize> bytes{};
  bytes.fill(value);
  return RootKey(bytes);
}

// The hex text must decode to at least RootKey::kSize bytes, because the fixed-size span is built
// from the pointer without looking at the vector's length.
RootKey key_of(const std::string& hex) {
  const auto bytes = sync::testing::from_hex(hex);
  return RootKey(std::span<const std::uint8_t, RootKey::kSize>(bytes.data(), RootKey::kSize));
}

// Byte i of the stored vectors' plaintexts is (i * step + offset) % 256.
std::string pattern(std::size_t length, unsigned step, unsigned offset) {
  // With step 13 and offset 1 the bytes run 1, 14, 27 and so on; at i = 20 the sum is 261, which
  // wraps to 5. An odd step passes through all 256 values before it repeats.
  std::string out(length, '\0');
  for (std::size_t i = 0; i < length; ++i) out[i] = static_cast<char>((i * step + offset) % 256);
  return out;
}

std::string pattern_of(const nlohmann::json& rule) { return pattern(rule["length"], rule["step"], rule["offset"]); }

// The round-trip test expects this same text back in the manifest, so the two must be changed
// together. The result is dereferenced unchecked and therefore has to be a well-formed UUID.
const UuidBytes kJobAssetId = *parse_uuid_bytes("0190a6d2-9000-7000-8000-00000000abcd");

// The paths lie in a temporary directory that belongs to one test, so a test starts without any of
// these files. Loops inside a test do share them, and files from an earlier pass are still there
// in the next.
class ContainerJobs : public ::testing::Test {
 protected:
  TempDir dir;
  const std::filesystem::path recording = dir / "recording.wav";
  const std::filesystem::path part = dir / "asset.oxa.part";
  const std::filesystem::path container = dir / "asset.oxa";
  const std::filesystem::path audio_part = dir / "synced.wav.part";
  const std::filesystem::path audio = dir / "synced.wav";

  // The declared size is passed apart from the recording, so a test can make the two disagree. The
  // key is duplicated for the call, which leaves the caller's key usable afterwards.
  Expected<AudioAssetManifest, SyncEngineError> encrypt(std::uint64_t declared_size, std::uint32_t epoch = 3,
                                                        const RootKey& key = filled_key(7)) {
    return assets::encrypt_recording_container(part, recording, container, key.duplicate(), kJobAssetId,
                                               declared_size, epoch);
  }
  // The key defaults to the same fill value as in encrypt(), so a plain encrypt() and decrypt()
  // pair matches.
  Expected<void, SyncEngineError> decrypt(const AudioAssetManifest& manifest, const RootKey& key = filled_key(7)) {
    return assets::decrypt_recording_container(audio_part, container, manifest, audio, key.duplicate());
  }
};

TEST_F(ContainerJobs, EmptyRecordingIsTheHeaderAlone) {
  write_file(recording, "");
  auto manifest = encrypt(0);
  ASSERT_TRUE(manifest);
  EXPECT_EQ(manifest->chunk_count, 0U);
  // No chunk means no 48-byte record overhead, which leaves the 46 header bytes.
  EXPECT_EQ(manifest->encrypted_size, 46U);
  // SHA-256 of zero bytes.
  EXPECT_EQ(manifest->plaintext_sha256, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  const std::string bytes = read_file(container);
  ASSERT_EQ(bytes.size(), 46U);
  EXPECT_EQ(manifest->ciphertext_sha256, sha256_hex(bytes));
  EXPECT_FALSE(std::filesystem::exists(part));

  // An empty recording must still produce an audio file; a missing file here would look like a
  // failed download.
  ASSERT_TRUE(decrypt(*manifest));
  EXPECT_TRUE(std::filesystem::exists(audio));
  EXPECT_EQ(std::filesystem::file_size(audio), 0U);
}

TEST_F(ContainerJobs, RecordingsRoundTripInEightMebibyteChunks) {
  struct Case {
    const char* name;
    std::uint64_t size;
    std::uint32_t chunks;
    std::uint64_t encrypted;
  };
  // The encrypted size is the plaintext plus 48 per chunk plus 46. Ten million bytes fill one
  // chunk of 8,388,608 and leave 1,611,392 for a second, so the total is 10,000,000 + 96 + 46 =
  // 10,000,142. The first two rows sit on either side of the chunk boundary.
  const Case cases[] = {
      {"one_full_chunk", kMiB8, 1, kMiB8 + 48 + 46},
      {"one_byte_more", kMiB8 + 1, 2, kMiB8 + 1 + 96 + 46},
      {"ten_million_bytes", 10'000'000, 2, 10'000'142},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string content = pattern(c.size, 13, 1);
    write_file(recording, content);
    auto manifest = encrypt(c.size);
    ASSERT_TRUE(manifest);
    EXPECT_TRUE(manifest->validate());
    EXPECT_EQ(manifest->asset_id, "0190a6d2-9000-7000-8000-00000000abcd");
    EXPECT_EQ(manifest->format_version, 1);
    EXPECT_EQ(manifest->key_epoch, 3U);
    EXPECT_EQ(manifest->plaintext_size, c.size);
    EXPECT_EQ(manifest->chunk_size, kMiB8);
    EXPECT_EQ(manifest->chunk_count, c.chunks);
    EXPECT_EQ(manifest->encrypted_size, c.encrypted);
    EXPECT_EQ(manifest->plaintext_sha256, sha256_hex(content));
    // The job does not fill in the extension; whoever needs it sets it on the manifest afterwards.
    EXPECT_FALSE(manifest->original_file_extension);
    EXPECT_EQ(std::filesystem::file_size(container), c.encrypted);
    // The fallback is the opposite of the expected value, so an I/O error fails the check instead
    // of passing for a match.
    EXPECT_EQ(assets::container_matches_digest(container, manifest->ciphertext_sha256).value_or(false), true);

    ASSERT_TRUE(decrypt(*manifest));
    // Compared inside EXPECT_TRUE because a failing EXPECT_EQ would print both strings, here
    // millions of bytes.
    EXPECT_TRUE(read_file(audio) == content);
    EXPECT_FALSE(std::filesystem::exists(audio_part));
  }
}

TEST_F(ContainerJobs, WrittenContainerMatchesStoredVector) {
  const auto& vector = sync::testing::vectors()["containers"]["writerChunks"];
  std::vector<std::vector<std::uint8_t>> nonces;
  for (const auto& hex : vector["nonceHexes"]) nonces.push_back(sync::testing::from_hex(hex.get<std::string>()));
  const std::string content = pattern_of(vector["plaintext"]);
  write_file(recording, content);
  const auto& stored = vector["manifest"];

  // Must be in place before the encryption and outlive it: the writer then draws the vector's
  // nonces in order, one per chunk, and its output can be compared byte for byte.
  sync::testing::FixedNonces fixed(nonces);
  auto manifest = assets::encrypt_recording_container(part, recording, container, key_of(vector["rootKeyHex"]),
                                                      *parse_uuid_bytes(stored["assetId"].get<std::string>()),
                                                      content.size(), stored["keyEpoch"]);
  ASSERT_TRUE(manifest);
  // The encryption leaves the extension unset, so it is copied from the vector before the whole
  // manifest is compared.
  manifest->original_file_extension = stored["originalFileExtension"].get<std::string>();
  // Both sides are compared as parsed JSON, so the order of members in the text does not matter.
  EXPECT_EQ(nlohmann::json::parse(json::to_text(*manifest)), stored);
  const auto expected = base64::decode(vector["containerBase64"].get<std::string>());
  ASSERT_TRUE(expected);
  EXPECT_TRUE(read_file(container) == std::string(expected->begin(), expected->end()));
}

TEST_F(ContainerJobs, ContainerOfSmallerChunksFromStoredVectorDecrypts) {
  const auto& vector = sync::testing::vectors()["containers"]["smallChunks"];
  const auto bytes = base64::decode(vector["containerBase64"].get<std::string>());
  ASSERT_TRUE(bytes);
  write_file(container, std::string(bytes->begin(), bytes->end()));
  auto manifest = json::from_text<AudioAssetManifest>(vector["manifest"].dump());
  ASSERT_TRUE(manifest);
  // The writer uses 8 MiB chunks, so this container shows that decryption follows the manifest's
  // chunk size and not the writer's.
  EXPECT_EQ(manifest->chunk_size, 65'536U);
  ASSERT_TRUE(decrypt(*manifest, key_of(vector["rootKeyHex"])));
  EXPECT_TRUE(read_file(audio) == pattern_of(vector["plaintext"]));
}

TEST_F(ContainerJobs, RecordingThatDoesNotMatchItsDeclarationIsRefused) {
  struct Case {
    const char* name;
    std::uint64_t actual, declared;
    std::uint32_t epoch;
  };
  // The size is wrong in both directions, since a writer that stopped at the declared length would
  // miss the longer file. In the last row the size is right and epoch 0 alone causes the refusal.
  const Case cases[] = {
      {"shorter_than_declared", 1000, 1001, 3},
      {"longer_than_declared", 1001, 1000, 3},
      {"empty_but_declared", 0, 1, 3},
      {"key_epoch_0", 1000, 1000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(recording, std::string(c.actual, 'r'));
    auto manifest = encrypt(c.declared, c.epoch);
    ASSERT_FALSE(manifest);
    EXPECT_EQ(manifest.error(), kIntegrity);
    // No pass may leave a container under the final name, or this check would also fail in the
    // passes after it.
    EXPECT_FALSE(std::filesystem::exists(container));
  }
}

TEST_F(ContainerJobs, MissingFilesAreInputOutputErrors) {
  // The recording was never written.
  auto manifest = encrypt(10);
  ASSERT_FALSE(manifest);
  EXPECT_EQ(manifest.error(), kIo);

  // The sizes describe a container of no chunks, 46 bytes of header, so what stands out is that
  // the file itself is absent.
  AudioAssetManifest empty{.asset_id = "0190a6d2-9000-7000-8000-00000000abcd", .format_version = 1, .key_epoch = 3,
                           .encrypted_size = 46, .chunk_size = 8'388'608};
  auto decrypted = decrypt(empty);
  ASSERT_FALSE(decrypted);
  EXPECT_EQ(decrypted.error(), kIo);

  // A missing file is an error and not a plain "does not match", so callers can tell the two
  // apart.
  auto matches = assets::container_matches_digest(container, std::string(64, '0'));
  ASSERT_FALSE(matches);
  EXPECT_EQ(matches.error(), kIo);
}

TEST_F(ContainerJobs, StaleTemporaryFilesDoNotBlockAndFinalFilesAreReplaced) {
  const std::string content = pattern(5000, 7, 3);
  write_file(recording, content);
  // Leftovers under the temporary name and an older file under the final name must both give way
  // to the new container.
  write_file(part, "left from a failed attempt");
  write_file(container, "an older container");
  auto manifest = encrypt(content.size());
  ASSERT_TRUE(manifest);
  // The new size is 5000 + 48 + 46 = 5094 bytes, so nothing of the older files may remain at the
  // end.
  EXPECT_EQ(std::filesystem::file_size(container), manifest->encrypted_size);

  write_file(audio_part, "left from a failed attempt");
  write_file(audio, "older audio");
  ASSERT_TRUE(decrypt(*manifest));
  EXPECT_TRUE(read_file(audio) == content);
}

TEST_F(ContainerJobs, TwoEncryptionsDifferButDescribeTheSameAudio) {
  write_file(recording, pattern(5000, 7, 3));
  auto first = encrypt(5000);
  ASSERT_TRUE(first);
  // Read before the second encryption, which replaces the file at the same path.
  const std::string first_bytes = read_file(container);
  auto second = encrypt(5000);
  ASSERT_TRUE(second);
  // Key, asset and audio are the same in both runs; the freshly drawn nonces make the bytes
  // differ. A container digest therefore identifies one encryption, while the plaintext digest
  // identifies the audio.
  EXPECT_NE(read_file(container), first_bytes);
  EXPECT_NE(first->ciphertext_sha256, second->ciphertext_sha256);
  EXPECT_EQ(first->plaintext_sha256, second->plaintext_sha256);
}

TEST_F(ContainerJobs, DigestCheckComparesLowerCaseTextExactly) {
  // These three bytes are no valid container: the check hashes the file as it is and does not
  // parse it.
  write_file(container, "abc");
  const std::string digest = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";  // sha256sum
  std::string upper = digest;
  std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) { return static_cast<char>(std::toupper(c)); });
  EXPECT_EQ(assets::container_matches_digest(container, digest).value_or(false), true);
  // Here the fallback is true, so an error cannot pass for the expected mismatch.
  EXPECT_EQ(assets::container_matches_digest(container, upper).value_or(true), false);
  EXPECT_EQ(assets::container_matches_digest(container, digest.substr(1)).value_or(true), false);
}

// Every change to a container of three 64 KiB-chunk records (the stored vector) or to its manifest is caught.
// Unless a case says otherwise the manifest's container digest is made to match the changed bytes, so that
// the structure and the tags alone must catch it.
TEST_F(ContainerJobs, AlteredContainersFailVerification) {
  const auto& vector = sync::testing::vectors()["containers"]["smallChunks"];
  const auto decoded = base64::decode(vector["containerBase64"].get<std::string>());
  ASSERT_TRUE(decoded);
  const std::string original(decoded->begin(), decoded->end());
  const AudioAssetManifest stored = *json::from_text<AudioAssetManifest>(vector["manifest"].dump());
  // A full record is 8 bytes of index and length, 24 of nonce, 65,536 of ciphertext and 16 of tag.
  // The offsets in the cases below rest on this layout.
  constexpr std::size_t kRecord = 65'536 + 48;
  constexpr std::size_t kFirst = 46;             // chunk record 0
  constexpr std::size_t kSecond = 46 + kRecord;  // chunk record 1

  using Bytes = std::string;
  using M = AudioAssetManifest;
  struct Case {
    const char* name;
    std::function<void(Bytes&)> change_bytes;
    std::function<void(M&)> change_manifest;
    // When true, the stored container digest stays as it is instead of being recomputed from the
    // bytes.
    bool keep_digest = false;
  };
  // Toggles a single bit of the byte at the given offset. The offset is captured by value because
  // the returned function outlives this call.
  const auto flip = [](std::size_t at) { return [at](Bytes& b) { b[at] = static_cast<char>(b[at] ^ 0x10); }; };
  // Generic, so that it fits both the byte and the manifest slot of a case.
  const auto nothing = [](auto&) {};
  const Case cases[] = {
      {"records_swapped_whole",
       [&](Bytes& b) { std::swap_ranges(b.begin() + kFirst, b.begin() + kSecond, b.begin() + kSecond); }, nothing},
      {"sealed_chunks_swapped_places_kept",
       [&](Bytes& b) {
         // Starting 8 bytes into the records leaves index and length in place and swaps nonce,
         // ciphertext and tag. The record sequence still looks right, so the chunk's place has to
         // be bound into what the tag covers.
         std::swap_ranges(b.begin() + kFirst + 8, b.begin() + kSecond, b.begin() + kSecond + 8);
       },
       nothing},
      {"last_byte_cut", [](Bytes& b) { b.pop_back(); }, nothing},
      {"last_record_cut", [&](Bytes& b) { b.resize(kSecond + kRecord); }, nothing},
      {"header_alone", [](Bytes& b) { b.resize(46); }, nothing},
      {"one_byte_appended", [](Bytes& b) { b.push_back('\0'); }, nothing},
      {"header_bit", flip(40), nothing},
      {"index_bit", flip(kSecond + 3), nothing},
      {"length_bit", flip(kSecond + 6), nothing},
      {"nonce_bit", flip(kFirst + 8 + 5), nothing},
      {"ciphertext_bit", flip(kFirst + 32 + 1000), nothing},
      {"tag_bit", flip(kSecond + 32 + 65'536 + 15), nothing},
      {"manifest_digests_upper_case", nothing,
       [](M& m) {
         for (std::string* d : {&m.plaintext_sha256, &m.ciphertext_sha256}) {
           std::transform(d->begin(), d->end(), d->begin(), [](char c) { return static_cast<char>(std::toupper(c)); });
         }
       },
       true},
      {"manifest_plaintext_digest_other", nothing, [](M& m) { m.plaintext_sha256 = std::string(64, 'a'); }, true},
      {"manifest_container_digest_other", nothing, [](M& m) { m.ciphertext_sha256 = std::string(64, 'a'); }, true},
      {"manifest_other_epoch", nothing, [](M& m) { m.key_epoch += 1; }},
      {"manifest_other_asset", nothing, [](M& m) { m.asset_id.back() = 'f'; }},
      {"manifest_invalid", nothing, [](M& m) { m.chunk_size = 0; }},
      {"manifest_asset_id_not_uuid", nothing, [](M& m) { m.asset_id = "asset"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes bytes = original;
    c.change_bytes(bytes);
    write_file(container, bytes);
    AudioAssetManifest manifest = stored;
    // Comes before change_manifest, so a case that sets its own container digest is not
    // overwritten.
    if (!c.keep_digest) manifest.ciphertext_sha256 = sha256_hex(bytes);
    c.change_manifest(manifest);
    auto decrypted = decrypt(manifest, key_of(vector["rootKeyHex"]));
    ASSERT_FALSE(decrypted);
    EXPECT_EQ(decrypted.error(), kIntegrity);
    // Failed decryption must leave nothing under the final name, even when the first chunks were
    // intact.
    EXPECT_FALSE(std::filesystem::exists(audio));
  }

  // Bytes and manifest are the unaltered ones here, so the wrong key is the sole reason for the
  // refusal.
  write_file(container, original);
  auto other_key = decrypt(stored, filled_key(7));
  ASSERT_FALSE(other_key);
  EXPECT_EQ(other_key.error(), kIntegrity);
}

}  // namespace
}  // namespace orlix::sync
