// Checks an update against the updater's public key. Both come as base64 text of minisign files:
//   public key: "untrusted comment: ..." then the key line ("Ed", 8-byte key id, 32-byte Ed25519 key)
//   signature:  "untrusted comment: ..." then the signature line ("Ed" over the bytes, or "ED" over their
//               BLAKE2b-512 digest; key id; 64-byte signature), "trusted comment: ..." and the global
//               signature over the signature and the trusted comment
//   auto checked = verify_update_signature(bytes, manifest.signature, settings.updater_public_key);
// Pure function; safe from any thread.
#pragma once

#include <span>
#include <string_view>

#include "orlix/core/result.h"

namespace orlix::shell {

// Succeeds when the signature is well formed, made with the key of `public_key_base64` and valid for `data`
// and for its trusted comment. Fails with a validation error naming the first problem: "Invalid update public
// key", "Invalid update signature", "Update signed with another key", "Update signature does not match" or
// "Update signature's trusted comment does not match".
Status verify_update_signature(std::span<const std::uint8_t> data, std::string_view signature_base64,
                               std::string_view public_key_base64);

}  // namespace orlix::shell
