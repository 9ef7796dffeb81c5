// The error of the sync engine. Its code is the only error text a sync command returns to the front end and
// what the sync summary and the transfer bookkeeping store; the display text is for logs.
//   return SyncEngineError(SyncEngineError::Kind::KeyStore);   // code() "key_store"
// The underlying failure (keychain, file system, parse error) is dropped: only the kind survives.
#pragma once

#include <string_view>

namespace orlix::sync {

class SyncEngineError {
 public:
  enum class Kind {
    KeyStore,        // "key_store": the keychain failed or held unreadable data
    AudioDatabase,   // "audio_database": a statement of an encrypted audio transfer failed
    AudioIo,         // "audio_io": a file operation of an encrypted audio transfer failed
    AudioIntegrity,  // "audio_integrity": a manifest, asset id or reply failed a consistency check
  };

  explicit SyncEngineError(Kind kind) : kind_(kind) {}

  Kind kind() const { return kind_; }
  // The stable code, such as "key_store" or "audio_integrity". The audio kinds' codes begin with "audio_".
  std::string_view code() const;
  // The human-readable text, such as "secure sync key storage failed".
  std::string_view to_string() const;

  friend bool operator==(const SyncEngineError&, const SyncEngineError&) = default;

 private:
  Kind kind_;
};

}  // namespace orlix::sync
