// Sealing and signing sync documents: 10,000 note documents (their JSON as the composer writes it, about
// 2 KB each), each encrypted under its own header with the root key (header checks, object-key derivation,
// XChaCha20-Poly1305 over the header's bytes, base64 texts and the ciphertext digest) and signed as the body
// of a push request with the device key (request checks, canonical bytes, Ed25519, base64), against a plain
// loop making the same libsodium calls on the same bytes: SHA-256 salt and HMAC-SHA256 extract and expand,
// seal, encode, hash, then hash the body and sign the same canonical layout. The figure is the wall time of
// all the documents; its ratio is read as throughput (baseline time / project time).
//   bench-sync-documents <work dir> [rounds]
#include <sodium.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_driver.h"
#include "bench_report.h"
#include "orlix/core/uuid.h"
#include "orlix/json/convert.h"
#include "orlix/sync/device_auth.h"
#include "orlix/sync/note_document.h"
#include "orlix/sync/protocol.h"
#include "orlix/sync/root_key.h"

namespace {

using namespace orlix;

constexpr int kDocuments = 10'000;
constexpr std::uint64_t kTimestamp = 1'780'000'000;
constexpr std::string_view kMethod = "POST";
constexpr std::string_view kTarget = "/api/v1/sync/push";

struct Document {
  sync::SyncHeader header;
  std::vector<std::uint8_t> plaintext;
  std::vector<std::uint8_t> aad;  // the header's bytes, for the plain loop
  std::string nonce;              // the request nonce
};

std::vector<Document> make_documents(const std::string& device_id) {
  std::vector<Document> documents;
  documents.reserve(kDocuments);
  std::string words;
  for (int i = 0; words.size() < 1500; ++i) words += "mot" + std::to_string(i % 97) + ' ';
  for (int i = 0; i < kDocuments; ++i) {
    sync::NoteDocument note{.sync_id = uuid::new_v7(),
                            .title = "Réunion d'équipe numéro " + std::to_string(i),
                            .summary = words,
                            .note_type = "meeting",
                            .content_revision = i,
                            .tags = {"budget", "équipe", "projet"}};
    Document d;
    d.header = sync::SyncHeader{.protocol_version = 1,
                                .object_id = note.sync_id,
                                .kind = sync::SyncObjectKind::Note,
                                .schema_version = 1,
                                .base_revision = 0,
                                .revision = 1,
                                .key_epoch = 1,
                                .device_id = device_id,
                                .modified_at = {},
                                .deleted = false};
    const std::string text = json::to_text(note);
    d.plaintext.assign(text.begin(), text.end());
    d.aad = d.header.canonical_aad();
    d.nonce = uuid::new_v4();
    documents.push_back(std::move(d));
  }
  return documents;
}

std::string base64(const std::uint8_t* bytes, std::size_t size) {
  constexpr int kVariant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
  std::string text(sodium_base64_ENCODED_LEN(size, kVariant), '\0');
  sodium_bin2base64(text.data(), text.size(), bytes, size, kVariant);
  text.pop_back();
  return text;
}

void append_length_prefixed(std::vector<std::uint8_t>& out, std::string_view text) {
  const auto n = static_cast<std::uint32_t>(text.size());
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(n >> shift));
  out.insert(out.end(), text.begin(), text.end());
}

// The plain loop's fixed keys.
struct PlainKeys {
  std::uint8_t root[32];
  std::uint8_t sign_public[crypto_sign_PUBLICKEYBYTES];
  std::uint8_t sign_secret[crypto_sign_SECRETKEYBYTES];
  PlainKeys() {
    randombytes_buf(root, sizeof root);
    crypto_sign_keypair(sign_public, sign_secret);
  }
};

double project_run(const std::vector<Document>& documents, const sync::RootKey& root,
                   const sync::DeviceSigningKey& device, const std::string& device_id) {
  std::size_t signed_bytes = 0;
  const double start = bench::now_seconds();
  for (const auto& d : documents) {
    auto sealed = root.encrypt(d.header, d.plaintext);
    if (!sealed) return std::fprintf(stderr, "bench-sync-documents: encrypt failed\n"), -1;
    const auto& body = sealed->ciphertext;
    auto signature = sync::device_auth::sign_request(
        device, device_id, kMethod, kTarget, kTimestamp, d.nonce,
        std::span(reinterpret_cast<const std::uint8_t*>(body.data()), body.size()));
    if (!signature) return std::fprintf(stderr, "bench-sync-documents: sign_request failed\n"), -1;
    signed_bytes += signature->signature.size() + sealed->ciphertext_sha256.size() + sealed->nonce.size();
  }
  const double elapsed = bench::now_seconds() - start;
  return signed_bytes > 0 ? elapsed : -1;
}

double baseline_run(const std::vector<Document>& documents, const PlainKeys& k) {
  constexpr std::size_t kTag = crypto_aead_xchacha20poly1305_ietf_ABYTES;
  std::size_t signed_bytes = 0;
  const double start = bench::now_seconds();
  for (const auto& d : documents) {
    // The object key: HKDF-SHA256 (extract, then one expand block) with the object id's SHA-256 as salt.
    std::uint8_t salt[crypto_hash_sha256_BYTES], prk[crypto_auth_hmacsha256_BYTES],
        key[crypto_auth_hmacsha256_BYTES];
    crypto_hash_sha256(salt, reinterpret_cast<const std::uint8_t*>(d.header.object_id.data()),
                       d.header.object_id.size());
    crypto_auth_hmacsha256_state hmac;
    crypto_auth_hmacsha256_init(&hmac, salt, sizeof salt);
    crypto_auth_hmacsha256_update(&hmac, k.root, sizeof k.root);
    crypto_auth_hmacsha256_final(&hmac, prk);
    // info (the domain, the key epoch big-endian, the kind's name), then the block counter 1.
    std::string info(sync::kObjectKeyDomain);
    info += std::string_view("\0\0\0\1note\1", 9);
    crypto_auth_hmacsha256_init(&hmac, prk, sizeof prk);
    crypto_auth_hmacsha256_update(&hmac, reinterpret_cast<const std::uint8_t*>(info.data()), info.size());
    crypto_auth_hmacsha256_final(&hmac, key);

    std::uint8_t nonce[crypto_aead_xchacha20poly1305_ietf_NPUBBYTES];
    randombytes_buf(nonce, sizeof nonce);
    std::vector<std::uint8_t> sealed(d.plaintext.size() + kTag);
    crypto_aead_xchacha20poly1305_ietf_encrypt(sealed.data(), nullptr, d.plaintext.data(), d.plaintext.size(),
                                               d.aad.data(), d.aad.size(), nullptr, nonce, key);
    const std::string nonce_text = base64(nonce, sizeof nonce);
    const std::string body = base64(sealed.data(), sealed.size());
    std::uint8_t digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, sealed.data(), sealed.size());
    char digest_text[2 * crypto_hash_sha256_BYTES + 1];
    sodium_bin2hex(digest_text, sizeof digest_text, digest, sizeof digest);

    // The signed request: the same canonical layout over the body's SHA-256.
    std::vector<std::uint8_t> message = {'O', 'R', 'L', 'I', 'X', '-', 'D', 'E', 'V', 'I', 'C', 'E', '-',
                                         'A', 'U', 'T', 'H', '-', 'V', '1', 0};
    append_length_prefixed(message, kMethod);
    append_length_prefixed(message, kTarget);
    for (int shift = 56; shift >= 0; shift -= 8) message.push_back(static_cast<std::uint8_t>(kTimestamp >> shift));
    append_length_prefixed(message, d.nonce);
    std::uint8_t body_digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(body_digest, reinterpret_cast<const std::uint8_t*>(body.data()), body.size());
    message.insert(message.end(), body_digest, body_digest + sizeof body_digest);
    std::uint8_t signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, message.data(), message.size(), k.sign_secret);
    signed_bytes += base64(signature, sizeof signature).size() + sizeof digest_text + nonce_text.size();
  }
  const double elapsed = bench::now_seconds() - start;
  return signed_bytes > 0 ? elapsed : -1;
}

}  // namespace

int main(int argc, char** argv) {
  const auto args = bench::parse_arguments(argc, argv);
  if (!args) return 2;
  if (sodium_init() < 0) return 1;
  const std::string device_id = uuid::new_v7();
  const std::vector<Document> documents = make_documents(device_id);
  const sync::RootKey root = sync::RootKey::generate();
  const sync::DeviceSigningKey device = sync::DeviceSigningKey::generate();
  const PlainKeys plain;

  std::vector<double> time[2];  // [0] project, [1] baseline
  const bool completed = bench::take_turns(args->rounds, [&](bool project_turn, int) {
    const double t = project_turn ? project_run(documents, root, device, device_id) : baseline_run(documents, plain);
    if (t < 0) return false;
    time[project_turn ? 0 : 1].push_back(t * 1000);
    return true;
  });
  if (!completed) return 1;
  bench::print_comparison(
      {.name = "encrypt + sign 10,000 note documents (throughput)", .unit = "ms", .goal = ">= 0.8x", .invert = true},
      time[0], time[1]);
  return 0;
}
