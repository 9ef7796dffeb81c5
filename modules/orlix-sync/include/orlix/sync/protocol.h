// The records of one encrypted sync object on the wire: the plaintext header that the sync service reads and
// routes, and the sealed payload beside it, flattened together into one JSON object (the envelope).
// Reading checks JSON types only; the range checks (protocol and schema version, kinds, revisions, identifiers,
// payload text forms) are the validation's, run by callers after reading.
//   Result<SyncHeader> h = json::from_text<SyncHeader>(stored_header_json);
//   Result<PullResponse> p = json::from_bytes<PullResponse>(body);   // envelopes inside, see pull_response.h
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

#include "orlix/core/timestamp.h"
#include "orlix/json/record.h"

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
};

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
};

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
