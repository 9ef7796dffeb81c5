// The failures of the sync cryptography: header and envelope checks, sealing and opening, keys, recovery codes,
// device request signatures and audio assets. They have no display texts: callers map them to their own errors.
//   if (!header.validate()) ...;  return SyncCryptoError::InvalidEnvelope;
//   return SyncCryptoError::unsupported_protocol_version(found);
// Two variants carry a value: the protocol version found, and the display text of a file-system failure.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace orlix::sync {

class SyncCryptoError {
 public:
  enum class Kind {
    UnsupportedProtocolVersion,  // a header's protocol version is not 1; carries the version found
    InvalidHeader,               // schema version, kind, revisions, key epoch or ids out of range
    InvalidDeviceAuth,           // malformed inputs of a request signature, or a malformed stored signing key
    PayloadTooLarge,             // a plaintext or ciphertext over its cap, or an asset of too many chunks
    InvalidEnvelope,             // a malformed payload, a digest that does not match, or a failed authentication
    InvalidKey,                  // a stored key text or recovery code that does not give a 32-byte key
    CryptoFailure,               // a commitment for key epoch 0, or a failure of the sealing primitive
    InvalidAsset,                // an asset manifest, upload-session reply or asset key request out of range
    Io,                          // a file-system failure on an audio container; carries its display text
  };

  // The variants without a value, as values.
  static const SyncCryptoError InvalidHeader;
  static const SyncCryptoError InvalidDeviceAuth;
  static const SyncCryptoError PayloadTooLarge;
  static const SyncCryptoError InvalidEnvelope;
  static const SyncCryptoError InvalidKey;
  static const SyncCryptoError CryptoFailure;
  static const SyncCryptoError InvalidAsset;

  static SyncCryptoError unsupported_protocol_version(std::uint16_t found) {
    return SyncCryptoError(Kind::UnsupportedProtocolVersion, found, {});
  }
  static SyncCryptoError io(std::string display_text) { return SyncCryptoError(Kind::Io, 0, std::move(display_text)); }

  Kind kind() const { return kind_; }
  // The version an UnsupportedProtocolVersion error found; 0 for every other kind.
  std::uint16_t found_protocol_version() const { return found_protocol_version_; }
  // The failure's text for an Io error; empty for every other kind.
  const std::string& io_text() const { return io_text_; }

  friend bool operator==(const SyncCryptoError&, const SyncCryptoError&) = default;

 private:
  constexpr explicit SyncCryptoError(Kind kind) : kind_(kind) {}
  SyncCryptoError(Kind kind, std::uint16_t found_protocol_version, std::string io_text)
      : kind_(kind), found_protocol_version_(found_protocol_version), io_text_(std::move(io_text)) {}

  Kind kind_;
  std::uint16_t found_protocol_version_ = 0;
  std::string io_text_;
};

inline constinit const SyncCryptoError SyncCryptoError::InvalidHeader{Kind::InvalidHeader};
inline constinit const SyncCryptoError SyncCryptoError::InvalidDeviceAuth{Kind::InvalidDeviceAuth};
inline constinit const SyncCryptoError SyncCryptoError::PayloadTooLarge{Kind::PayloadTooLarge};
inline constinit const SyncCryptoError SyncCryptoError::InvalidEnvelope{Kind::InvalidEnvelope};
inline constinit const SyncCryptoError SyncCryptoError::InvalidKey{Kind::InvalidKey};
inline constinit const SyncCryptoError SyncCryptoError::CryptoFailure{Kind::CryptoFailure};
inline constinit const SyncCryptoError SyncCryptoError::InvalidAsset{Kind::InvalidAsset};

}  // namespace orlix::sync
