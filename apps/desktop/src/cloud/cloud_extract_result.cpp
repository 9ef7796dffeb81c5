#include "cloud/cloud_extract_result.h"

#include "orlix/json/convert.h"

namespace orlix::cloud {

Result<CloudExtractResult> read_cloud_extract_result(std::span<const std::uint8_t> body) {
  return json::from_bytes<CloudExtractResult>(body);
}

}  // namespace orlix::cloud
