// The records of one encrypted sync object on the wire: the plaintext header that the sync service reads and
// routes, and the sealed payload beside it, flattened together into one JSON object (the envelope).
// Reading checks JSON types only; the range checks (protocol and schema version, kinds, revisions, identifiers,
// payload text forms) are the validation's, run by callers after reading: the sender before it pushes an
// envelope, the receiver before it opens one.
//   Result<SyncHeader> h = json::from_text<SyncHeader>(stored_header_json);
//   if (auto checked = h->validate(); !checked) return checked.error();    // a SyncCryptoError
//   Result<PullResponse> p = json::from_bytes<PullResponse>(body);   // envelopes inside, see pull_response.h
// The header's canonical bytes are the associated data of its payload's encryption, so a header cannot be
// altered or moved to another object without the payload failing to open. Pure; safe on any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "orlix/core/expected.h"
#include "orlix/core/timestamp.h"
#include "orlix/json/record.h"
#include "orlix/sync/sync_crypto_error.h"

namespace orlix::sync {

// What a sync object holds. All eight read and write; only the first five are accepted by the validation.
enum class SyncObjectKind { Note, Task, Project, Workout, Exercise, Template, Settings, AudioManifest };

struct SyncHeader {
  std::uint16_t protocol_version = 0;
  std::string object_id;
  SyncObjectKind kind = SyncObjectKind::Note;
  std::uint16_t schema_version = 0;
  std::uint64_t base_revision = 0;
  std::uint64_t revision = 0;
  std::uint32_t key_epoch = 0;
  std::string device_id;
  time::Timestamp modified_at;
  bool deleted = false;

  // The canonical bytes, all integers big-endian: "ORLIX-SYNC" and a zero byte, protocol version (2 bytes),
  // object id (2-byte length, then the text exactly as written), kind wire name (2-byte length, then the
  // name), schema version (2), base revision (8), revision (8), key epoch (4), device id (2-byte length, then
  // the text), modified at as signed microseconds since 1970 rounded towards the past (8), deleted (1 byte,
  // 1 or 0). A text longer than 65,535 bytes contributes only its first 65,535. 126 bytes for two hyphenated
  // UUIDs and "note". Never fails.
  std::vector<std::uint8_t> canonical_aad() const;

  // The header checks, in this order, the first failure deciding: protocol version not 1
  // (UnsupportedProtocolVersion with the version found); schema version not 1 or a kind past Exercise
  // (InvalidHeader); revision 0, base revision not below revision, or key epoch 0 (InvalidHeader); object id,
  // then device id not a UUID text (InvalidHeader).
  Expected<void, SyncCryptoError> validate() const;
};

// The microseconds since 1970-01-01T00:00:00Z of `at`, rounded towards the past, as the canonical header
// carries them (1969-12-31T23:59:59.5Z gives -500,000).
std::int64_t canonical_microseconds(time::Timestamp at);

// The sealed document, its texts kept exactly as received.
struct EncryptedPayload {
  std::string nonce;
  std::string ciphertext;
  std::string ciphertext_sha256;
};

// Read in object form only, in two passes: the object's members are kept whole first, then the header takes its
// ten keys and the payload its three, each part checking its own duplicates and missing keys; other members are
// dropped. So a header failure is reported before any payload failure, whatever the order of the keys.
struct SyncEnvelope {
  SyncHeader header;
  EncryptedPayload payload;

  // The header checks, then the payload's text forms without decoding them (InvalidEnvelope): a nonce over 64
  // bytes, a ciphertext over 22,369,680 bytes, a digest that is not 64 hexadecimal digits of either case.
  Expected<void, SyncCryptoError> validate() const;
};

// The largest texts an envelope's payload may carry.
inline constexpr std::size_t kMaxNonceTextBytes = 64;
inline constexpr std::size_t kMaxCiphertextTextBytes = 22'369'680;

}  // namespace orlix::sync

namespace orlix::json {

template <>
struct Enum<sync::SyncObjectKind> {
  static constexpr std::string_view names[] = {"note",     "task",     "project",        "workout",
                                               "exercise", "template", "settings",       "audio_manifest"};
};

template <>
struct Record<sync::SyncHeader> {
  using T = sync::SyncHeader;
  static constexpr std::string_view name = "SyncHeader";
  static constexpr auto fields = std::tuple{
      required("protocolVersion", &T::protocol_version),
      required("objectId", &T::object_id),
      required("kind", &T::kind),
      required("schemaVersion", &T::schema_version),
      required("baseRevision", &T::base_revision),
      required("revision", &T::revision),
      required("keyEpoch", &T::key_epoch),
      required("deviceId", &T::device_id),
      required("modifiedAt", &T::modified_at),
      required("deleted", &T::deleted),
  };
};

template <>
struct Record<sync::EncryptedPayload> {
  using T = sync::EncryptedPayload;
  static constexpr std::string_view name = "EncryptedPayload";
  static constexpr auto fields = std::tuple{
      required("nonce", &T::nonce),
      required("ciphertext", &T::ciphertext),
      required("ciphertextSha256", &T::ciphertext_sha256),
  };
};

template <>
struct Codec<sync::SyncEnvelope> {
  // Anything but an object fails with invalid type, wanted "struct SyncEnvelope".
  static bool read(Reader& r, sync::SyncEnvelope& out);
  // The thirteen keys side by side, header first.
  static void write(std::string& out, const sync::SyncEnvelope& v);
};

}  // namespace orlix::json
