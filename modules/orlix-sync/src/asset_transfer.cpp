/*
 * Indexes completed parts by part number in ascending order; when a number repeats, the later part
 * in the list replaces the earlier.
 */
#include "orlix/sync/asset_transfer.h"

namespace orlix::sync {

std::map<std::int32_t, CompletedPartState> completed_parts_by_number(const std::vector<AssetCompletedPart>& parts) {
  std::map<std::int32_t, CompletedPartState> out;
  for (const AssetCompletedPart& part : parts) {
    out.insert_or_assign(part.part_number, CompletedPartState{part.size_bytes, part.checksum_sha256_base64});
  }
  return out;
}

}  // namespace orlix::sync
