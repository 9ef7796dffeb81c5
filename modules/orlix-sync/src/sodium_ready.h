// libsodium needs sodium_init() before its first use. Not part of the module's interface.
#pragma once

namespace orlix::sync {

// Runs sodium_init() once per process; later calls return at once. Safe on any thread.
void ensure_sodium();

}  // namespace orlix::sync
