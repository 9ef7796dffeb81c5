#include "sodium_ready.h"

#include <sodium.h>

#include <mutex>

namespace orlix::sync {

void ensure_sodium() {
  static std::once_flag once;
  // sodium_init() fails only when the random source cannot be opened; drawing random bytes then aborts the
  // process inside libsodium, so no partial key or nonce is ever used.
  std::call_once(once, [] { [[maybe_unused]] const int rc = sodium_init(); });
}

}  // namespace orlix::sync
