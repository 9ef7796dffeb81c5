#include "orlix/sync/sync_engine_error.h"

namespace orlix::sync {

std::string_view SyncEngineError::code() const {
  switch (kind_) {
    case Kind::KeyStore: return "key_store";
    case Kind::AudioDatabase: return "audio_database";
    case Kind::AudioIo: return "audio_io";
    case Kind::AudioIntegrity: return "audio_integrity";
  }
  return "unknown";
}

std::string_view SyncEngineError::to_string() const {
  switch (kind_) {
    case Kind::KeyStore: return "secure sync key storage failed";
    case Kind::AudioDatabase: return "encrypted audio database error";
    case Kind::AudioIo: return "encrypted audio filesystem error";
    case Kind::AudioIntegrity: return "encrypted audio verification failed";
  }
  return "unknown";
}

}  // namespace orlix::sync
