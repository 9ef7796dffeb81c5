// The failures of the sync cryptography. They have no display texts: callers map them to their own errors.
#pragma once

namespace orlix::sync {

enum class SyncCryptoError {
  CryptoFailure,  // a key commitment was asked for key epoch 0
};

}  // namespace orlix::sync
