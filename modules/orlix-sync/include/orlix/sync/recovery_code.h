// The recovery code: the only form in which a sync root key leaves a device, written down by the user and
// typed on another device. "OXS1-" then the 32 key bytes and the first 4 bytes of their SHA-256 as 72
// upper-case hexadecimal digits in twelve groups of six joined by "-", 88 characters in all.
//   std::string code = key.recovery_code();                  // rendering is RootKey's (root_key.h)
//   Expected<RootKey, SyncCryptoError> back = RecoveryCode::parse(typed);
// Reading forgives case, surrounding white space and where the hyphens stand; it is strict about everything
// else. Every buffer that held key digits is wiped; nothing is logged. Safe on any thread.
#pragma once

#include <string_view>

#include "orlix/core/expected.h"
#include "orlix/sync/root_key.h"
#include "orlix/sync/sync_crypto_error.h"

namespace orlix::sync {

inline constexpr std::string_view kRecoveryCodePrefix = "OXS1-";

class RecoveryCode {
 public:
  // The key of a code: white space around it trimmed, letters of any case, the prefix, then hyphens anywhere
  // among exactly 72 hexadecimal digits whose last 8 are the checksum of the first 64. Any other text, an
  // inner space or a wrong checksum included, is InvalidKey; the caller cannot tell which check failed.
  static Expected<RootKey, SyncCryptoError> parse(std::string_view text);
};

}  // namespace orlix::sync
