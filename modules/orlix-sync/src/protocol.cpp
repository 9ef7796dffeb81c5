/*
 * Reads and writes a sync envelope as one flat JSON object, with the fields of header and payload
 * side by side rather than nested.
 */
#include "orlix/sync/protocol.h"

#include <vector>

#include "orlix/json/entries.h"

namespace orlix::json {

bool Codec<sync::SyncEnvelope>::read(Reader& r, sync::SyncEnvelope& out) {
  std::vector<Entry> entries;
  // Both records draw on the same collected entries, and the first failure ends the read.
  return read_entries(r, "struct SyncEnvelope", entries) && take_record(r, entries, out.header) &&
         take_record(r, entries, out.payload);
}

void Codec<sync::SyncEnvelope>::write(std::string& out, const sync::SyncEnvelope& v) {
  ObjectWriter object(out);
  write_fields(object, v.header);
  write_fields(object, v.payload);
  object.close();
}

}  // namespace orlix::json
