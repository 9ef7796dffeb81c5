// The failure of a key-store operation. It carries no detail: the keychain's own error only reaches the log,
// and the sync engine treats both kinds alike.
#pragma once

namespace orlix::sync {

enum class KeyStoreError {
  Storage,      // the keychain entry could not be opened, read, written or removed
  InvalidData,  // a stored text does not decode
};

}  // namespace orlix::sync
