/*
 * Moves asset bytes in whole blocks and turns short reads and failed writes into errors. A block
 * enters the hash only after the stream has accepted it.
 */
#include "orlix/sync/asset_file_steps.h"

namespace orlix::sync {

Status asset_read_exact(std::istream& in, std::span<std::uint8_t> buffer) {
  in.read(reinterpret_cast<char*>(buffer.data()), static_cast<std::streamsize>(buffer.size()));
  // An empty buffer succeeds even at the end of the stream, as 0 bytes read equals 0 asked.
  if (static_cast<std::size_t>(in.gcount()) == buffer.size()) return ok();
  if (in.bad()) return error::Error::io_message("failed to read asset file");
  return error::Error::io_message("failed to fill whole buffer");
}

Status asset_write_and_hash(std::ostream& out, Sha256& hash, std::span<const std::uint8_t> block) {
  out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size()));
  if (!out) return error::Error::io_message("failed to write whole buffer");
  hash.update(block);
  return ok();
}

}  // namespace orlix::sync
