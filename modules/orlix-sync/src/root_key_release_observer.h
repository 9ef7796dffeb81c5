// Lets the tests of this module see a root key's bytes at the moment they are released: after they were
// zeroed, before their memory is freed. Not part of the module's interface.
#pragma once

#include <cstdint>
#include <span>

#include "orlix/sync/root_key.h"

namespace orlix::sync::detail {

using RootKeyReleaseObserver = void (*)(std::span<const std::uint8_t, RootKey::kSize> bytes);

// Null (the default) observes nothing. The observer runs on the releasing thread.
void set_root_key_release_observer(RootKeyReleaseObserver observer);

}  // namespace orlix::sync::detail
