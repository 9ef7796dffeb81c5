// The range checks and canonical bytes of a sync object's header, and the text checks of its envelope.
#include <algorithm>
#include <chrono>

#include "big_endian.h"
#include "orlix/sync/digest.h"
#include "orlix/sync/document_checks.h"
#include "orlix/sync/protocol.h"

namespace orlix::sync {
namespace {

// The length is given because the zero byte belongs to the magic: ten characters and the zero make
// 11, while a view built from the literal alone would stop before it.
constexpr std::string_view kHeaderMagic{"ORLIX-SYNC\0", 11};
// The largest length that the two-byte prefix can hold.
constexpr std::size_t kMaxPrefixedLength = 65'535;

std::string_view wire_name(SyncObjectKind kind) { return json::Enum<SyncObjectKind>::names[static_cast<int>(kind)]; }

// Only the document kinds travel; the others can be read and written but are refused everywhere else.
bool is_document_kind(SyncObjectKind kind) {
  switch (kind) {
    case SyncObjectKind::Note:
    case SyncObjectKind::Task:
    case SyncObjectKind::Project:
    case SyncObjectKind::Workout:
    case SyncObjectKind::Exercise: return true;
    case SyncObjectKind::Template:
    case SyncObjectKind::Settings:
    case SyncObjectKind::AudioManifest: return false;
  }
  return false;
}

// The length prefix keeps neighbouring texts apart: "ab", "c" and "a", "bc" would otherwise give
// the same bytes. Longer text is cut to the limit, so that prefix and content agree.
void append_prefixed_text(std::vector<std::uint8_t>& out, std::string_view text) {
  const std::string_view kept = text.substr(0, kMaxPrefixedLength);
  append_big_endian<2>(out, kept.size());
  append_text(out, kept);
}

}  // namespace

// Rounds down also before the epoch: 1.5 microseconds before it would give -2, where truncation
// gives -1.
std::int64_t canonical_microseconds(time::Timestamp at) {
  return std::chrono::floor<std::chrono::microseconds>(at).time_since_epoch().count();
}

// The order and width of the fields are the format: changing either gives other bytes for the same
// header, which then no longer match those made before.
std::vector<std::uint8_t> SyncHeader::canonical_aad() const {
  const std::string_view kind_name = wire_name(kind);
  std::vector<std::uint8_t> out;
  // The 50 is the fixed part: 11 magic, 3 times 2 for prefixes, 2 + 2 for versions, 8 + 8 for
  // revisions, 4 for the epoch, 8 for the time, 1 for the deleted flag.
  out.reserve(50 + std::min(object_id.size(), kMaxPrefixedLength) + kind_name.size() +
              std::min(device_id.size(), kMaxPrefixedLength));
  append_text(out, kHeaderMagic);
  append_big_endian<2>(out, protocol_version);
  append_prefixed_text(out, object_id);
  append_prefixed_text(out, kind_name);
  append_big_endian<2>(out, schema_version);
  append_big_endian<8>(out, base_revision);
  append_big_endian<8>(out, revision);
  append_big_endian<4>(out, key_epoch);
  append_prefixed_text(out, device_id);
  append_big_endian<8>(out, canonical_microseconds(modified_at));
  out.push_back(deleted ? 1 : 0);
  return out;
}

Expected<void, SyncCryptoError> SyncHeader::validate() const {
  if (protocol_version != 1) return SyncCryptoError::unsupported_protocol_version(protocol_version);
  if (schema_version != 1 || !is_document_kind(kind)) return SyncCryptoError::InvalidHeader;
  // Base 0 with revision 1 passes, and so does a gap such as 2 to 5; base 3 with revision 3 is
  // refused.
  if (revision == 0 || base_revision >= revision || key_epoch == 0) return SyncCryptoError::InvalidHeader;
  if (!is_uuid_text(object_id) || !is_uuid_text(device_id)) return SyncCryptoError::InvalidHeader;
  return {};
}

// Checks form only: the sizes are those of the encoded texts, and the digest is not compared with
// the ciphertext.
Expected<void, SyncCryptoError> SyncEnvelope::validate() const {
  if (auto checked = header.validate(); !checked) return std::move(checked).error();
  if (payload.nonce.size() > kMaxNonceTextBytes || payload.ciphertext.size() > kMaxCiphertextTextBytes ||
      !is_hex_digest_text(payload.ciphertext_sha256)) {
    return SyncCryptoError::InvalidEnvelope;
  }
  return {};
}

}  // namespace orlix::sync
