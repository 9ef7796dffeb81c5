/*
 * Zeroes memory through sodium_memzero, which the optimizer may not drop.
 */
#include "orlix/sync/secret_bytes.h"

#include <sodium.h>

namespace orlix::sync {

void wipe_bytes(std::span<std::uint8_t> bytes) {
  if (!bytes.empty()) sodium_memzero(bytes.data(), bytes.size());
}

void wipe_string(std::string& text) {
  // Growing to the full capacity needs no reallocation and brings leftovers of earlier, longer
  // contents within reach of the wipe.
  text.resize(text.capacity());
  if (!text.empty()) sodium_memzero(text.data(), text.size());
  text.clear();
}

}  // namespace orlix::sync
