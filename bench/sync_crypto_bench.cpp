// Sync cryptography: sealing and opening one 16 MiB sync object through the root key (key derivation, header
// bytes, XChaCha20-Poly1305, base64 texts and the ciphertext digest), and encrypting a one-hour 16 kHz mono WAV
// into an audio container (8 KiB buffered reads and writes, both digests, a sync and a rename), each against a
// plain libsodium loop doing the same work on the same bytes with one fixed key: seal, encode and hash (decode,
// hash and open) in memory for the object; read 8 MiB chunks, hash, seal, write and hash, then one fsync, for
// the container. Runs take turns; the figures are wall times.
//   bench-sync-crypto <work dir> [rounds]
#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_driver.h"
#include "bench_report.h"
#include "orlix/sync/asset_container_jobs.h"
#include "orlix/sync/protocol.h"
#include "orlix/sync/root_key.h"
#include "synthetic_wav.h"

namespace {

using namespace orlix;

constexpr std::size_t kObjectBytes = 16 * 1024 * 1024;
constexpr std::uint32_t kRate = 16000;
constexpr std::uint64_t kSeconds = 60 * 60;
constexpr std::size_t kChunkBytes = 8 * 1024 * 1024;
// Sealed data is this much longer than its plaintext: libsodium's combined mode appends the
// 16-byte Poly1305 tag, so 16,777,216 object bytes become 16,777,232.
constexpr std::size_t kTag = crypto_aead_xchacha20poly1305_ietf_ABYTES;

// The key is generated on the first call, which comes after main has run sodium_init, and kept for
// the whole process. Sealing and opening must see the same key, so callers share this one by
// reference.
const sync::RootKey& root_key() {
  static const sync::RootKey key = sync::RootKey::generate();
  return key;
}

// Returns equal values on each call, because project_object builds the header once to seal and
// again to open, and the header's bytes are part of what is authenticated.
sync::SyncHeader note_header() {
  return sync::SyncHeader{.protocol_version = 1,
                          .object_id = "0190a6d2-6f00-7b12-8c3d-4e5f60718293",
                          .kind = sync::SyncObjectKind::Note,
                          .schema_version = 1,
                          .base_revision = 0,
                          .revision = 1,
                          .key_epoch = 1,
                          .device_id = "0190a6d2-5c3e-7a41-9f0b-3d2e1c4b5a69",
                          .modified_at = {},
                          .deleted = false};
}

// The plain loop's key and nonce: fixed, drawn once.
struct PlainKey {
  std::uint8_t key[crypto_aead_xchacha20poly1305_ietf_KEYBYTES];
  std::uint8_t nonce[crypto_aead_xchacha20poly1305_ietf_NPUBBYTES];
  // Must be constructed after sodium_init, as main does. One pair then serves the object and each
  // container chunk in every baseline turn.
  PlainKey() {
    randombytes_buf(key, sizeof key);
    randombytes_buf(nonce, sizeof nonce);
  }
};

struct ObjectTimes {
  // A negative time marks failure; main tests for it before recording anything.
  double seal = -1, open = -1;
};

ObjectTimes project_object(const std::vector<std::uint8_t>& plaintext) {
  ObjectTimes t;
  const double start = bench::now_seconds();
  auto sealed = root_key().encrypt(note_header(), plaintext);
  t.seal = bench::now_seconds() - start;
  // The comma expression prints the message and yields a fresh ObjectTimes, so a seal time already
  // stored in t is dropped and both fields read -1.
  if (!sealed) return std::fprintf(stderr, "encrypt failed\n"), ObjectTimes{};
  const double open_start = bench::now_seconds();
  auto opened = root_key().decrypt(note_header(), *sealed);
  t.open = bench::now_seconds() - open_start;
  // The comparison with the plaintext runs after the clock has stopped, so checking the round trip
  // adds nothing to the open time.
  if (!opened || *opened != plaintext) return std::fprintf(stderr, "decrypt failed\n"), ObjectTimes{};
  return t;
}

std::string plain_base64(const std::vector<std::uint8_t>& bytes) {
  constexpr int kVariant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
  // The encoded length counts a terminating NUL, which sodium_bin2base64 writes and pop_back then
  // removes. For 16,777,232 bytes that is 22,369,644 with the NUL and 22,369,643 characters of
  // text.
  std::string text(sodium_base64_ENCODED_LEN(bytes.size(), kVariant), '\0');
  sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(), kVariant);
  text.pop_back();
  return text;
}

ObjectTimes baseline_object(const std::vector<std::uint8_t>& plaintext, const PlainKey& k) {
  ObjectTimes t;
  std::uint8_t digest[crypto_hash_sha256_BYTES];
  const double start = bench::now_seconds();
  std::vector<std::uint8_t> sealed(plaintext.size() + kTag);
  crypto_aead_xchacha20poly1305_ietf_encrypt(sealed.data(), nullptr, plaintext.data(), plaintext.size(), nullptr, 0,
                                             nullptr, k.nonce, k.key);
  const std::string text = plain_base64(sealed);
  // The digest covers the raw ciphertext and tag, not the base64 text, so the opening half has to
  // decode before it can check it.
  crypto_hash_sha256(digest, sealed.data(), sealed.size());
  t.seal = bench::now_seconds() - start;

  const double open_start = bench::now_seconds();
  // Three quarters of the text length, plus slack for the rounding down: 22,369,643 characters
  // give room for 16,777,235 bytes, and decoded_length then receives the real 16,777,232.
  std::vector<std::uint8_t> decoded(text.size() * 3 / 4 + 3);
  std::size_t decoded_length = 0;
  bool ok = sodium_base642bin(decoded.data(), decoded.size(), text.data(), text.size(), nullptr, &decoded_length,
                              nullptr, sodium_base64_VARIANT_URLSAFE_NO_PADDING) == 0;
  std::uint8_t check[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(check, decoded.data(), decoded_length);
  ok = ok && sodium_memcmp(check, digest, sizeof check) == 0;
  std::vector<std::uint8_t> opened(decoded_length - kTag);
  // Returns 0 only when the tag verifies. The && chain skips decryption if decoding or the digest
  // check has already failed.
  ok = ok && crypto_aead_xchacha20poly1305_ietf_decrypt(opened.data(), nullptr, nullptr, decoded.data(),
                                                        decoded_length, nullptr, 0, k.nonce, k.key) == 0;
  t.open = bench::now_seconds() - open_start;
  if (!ok || opened != plaintext) return std::fprintf(stderr, "plain open failed\n"), ObjectTimes{};
  return t;
}

double project_container(const std::filesystem::path& wav, const std::filesystem::path& dir) {
  const std::uint64_t size = std::filesystem::file_size(wav);
  const double start = bench::now_seconds();
  auto manifest = sync::assets::encrypt_recording_container(dir / "asset.oxa.part", wav, dir / "asset.oxa",
                                                            root_key().duplicate(), sync::UuidBytes{1, 2, 3}, size, 1);
  const double elapsed = bench::now_seconds() - start;
  if (!manifest) return std::fprintf(stderr, "encrypt_recording_container: %s\n", manifest.error().code().data()), -1;
  // Each turn leaves the folder without a container for the next one; the removal falls outside
  // the measured time.
  std::filesystem::remove(dir / "asset.oxa");
  return elapsed;
}

bool write_all(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    // write may take fewer bytes than asked, so the loop moves on by what was accepted: if
    // 5,000,000 of 8,388,624 bytes go out, 3,388,624 remain. A size of zero succeeds without a
    // call.
    const ssize_t n = ::write(fd, data, size);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

double baseline_container(const std::filesystem::path& wav, const std::filesystem::path& dir, const PlainKey& k) {
  const auto out_path = dir / "baseline.oxa";
  const double start = bench::now_seconds();
  const int in = ::open(wav.c_str(), O_RDONLY | O_CLOEXEC);
  const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  // If either open fails, the loop and the fsync are skipped, and the closes below test each
  // descriptor separately.
  bool ok = in >= 0 && out >= 0;
  crypto_hash_sha256_state plain_hash, container_hash;
  crypto_hash_sha256_init(&plain_hash);
  crypto_hash_sha256_init(&container_hash);
  std::vector<std::uint8_t> plain(kChunkBytes), sealed(kChunkBytes + kTag);
  while (ok) {
    std::size_t got = 0;
    // A read can come back short, so the buffer is filled before sealing. This keeps chunks at 8
    // MiB except the last: a 20 MiB file is sealed as 8, 8 and 4.
    while (got < plain.size()) {
      const ssize_t n = ::read(in, plain.data() + got, plain.size() - got);
      if (n <= 0) {
        // Zero is the end of the file and keeps ok true; a negative result is a read error and
        // clears it.
        ok = n == 0;
        break;
      }
      got += static_cast<std::size_t>(n);
    }
    // A partly filled last chunk is still sealed, and the next pass then reads nothing and stops
    // here. A file that is an exact multiple of 8 MiB therefore gets no empty chunk.
    if (!ok || got == 0) break;
    crypto_hash_sha256_update(&plain_hash, plain.data(), got);
    crypto_aead_xchacha20poly1305_ietf_encrypt(sealed.data(), nullptr, plain.data(), got, nullptr, 0, nullptr, k.nonce,
                                               k.key);
    crypto_hash_sha256_update(&container_hash, sealed.data(), got + kTag);
    ok = write_all(out, sealed.data(), got + kTag);
  }
  std::uint8_t digest[crypto_hash_sha256_BYTES];
  // Both results go into the same buffer and are not read again; finishing the hashes is simply
  // part of the timed work.
  crypto_hash_sha256_final(&plain_hash, digest);
  crypto_hash_sha256_final(&container_hash, digest);
  // Flushed before the clock is read, so the figure includes getting the data to the disk.
  ok = ok && ::fsync(out) == 0;
  const double elapsed = bench::now_seconds() - start;
  if (in >= 0) ::close(in);
  if (out >= 0) ::close(out);
  std::filesystem::remove(out_path);
  return ok ? elapsed : -1;
}

}  // namespace

int main(int argc, char** argv) {
  const auto args = bench::parse_arguments(argc, argv);
  if (!args) return 2;
  // sodium_init returns 1 when the library is already initialised, so only a negative result is an
  // error.
  if (sodium_init() < 0) return 1;
  const std::filesystem::path wav = args->work_dir / "sync-crypto" / "1h-16k-mono.wav";
  std::filesystem::create_directories(wav.parent_path());
  // The WAV lies outside the run folder, so later runs find and reuse it.
  if (!std::filesystem::exists(wav) &&
      !bench::write_synthetic_wav(wav, {{.channels = 1, .sample_rate_hz = kRate}, kSeconds, bench::white_noise()})) {
    std::fprintf(stderr, "bench-sync-crypto: cannot write %s\n", wav.c_str());
    return 1;
  }
  const std::filesystem::path dir = bench::fresh_folder(args->work_dir, "sync-crypto-runs");

  std::vector<std::uint8_t> object(kObjectBytes);
  randombytes_buf(object.data(), object.size());
  const PlainKey plain_key;
  std::vector<double> seal[2], open[2], container[2];  // [0] project, [1] baseline
  const bool completed = bench::take_turns(args->rounds, [&](bool project_turn, int) {
    const int side = project_turn ? 0 : 1;
    const ObjectTimes t = project_turn ? project_object(object) : baseline_object(object, plain_key);
    const double c = project_turn ? project_container(wav, dir) : baseline_container(wav, dir, plain_key);
    // Nothing is recorded unless all three figures are valid, so a side's three series stay equal
    // in length.
    if (t.seal < 0 || t.open < 0 || c < 0) return false;
    // Object times are kept in milliseconds and container times in seconds, matching the units
    // printed below.
    seal[side].push_back(t.seal * 1000);
    open[side].push_back(t.open * 1000);
    container[side].push_back(c);
    return true;
  });
  if (!completed) return 1;
  bench::print_comparison({.name = "seal 16 MiB sync object", .unit = "ms", .goal = "<= 1.5x"}, seal[0], seal[1]);
  bench::print_comparison({.name = "open 16 MiB sync object", .unit = "ms", .goal = "<= 1.5x"}, open[0], open[1]);
  bench::print_comparison({.name = "encrypt 1 h 16 kHz WAV container", .unit = "s", .goal = "<= 1.5x"}, container[0],
                          container[1]);
  return 0;
}
