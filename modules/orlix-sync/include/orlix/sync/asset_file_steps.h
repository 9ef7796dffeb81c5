// The file steps of the audio container cipher, run on the blocking pool by the encrypting and decrypting
// tasks: exact reads from the source file, and writes to the output file that also feed its running digest.
//   std::vector<std::uint8_t> chunk(size);
//   if (Status s = sync::asset_read_exact(in, chunk); !s) return s;
//   if (Status s = sync::asset_write_and_hash(out, hash, sealed); !s) return s;
// Failures are input/output errors (error::Error::io_message) carrying the stream's text.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <span>

#include "orlix/core/result.h"
#include "orlix/sync/digest.h"

namespace orlix::sync {

// Fills `buffer` completely from `in`; an end of file before that fails with "failed to fill whole buffer".
Status asset_read_exact(std::istream& in, std::span<std::uint8_t> buffer);

// Writes `block` to `out`, then adds it to `hash`. A block that could not be written is not hashed, so the
// digest always covers exactly the bytes written.
Status asset_write_and_hash(std::ostream& out, Sha256& hash, std::span<const std::uint8_t> block);

}  // namespace orlix::sync
