/*
 * Hands the reply bytes to the JSON layer, which follows the record's field table.
 */
#include "cloud/cloud_format_result.h"

#include "orlix/json/convert.h"

namespace orlix::cloud {

Result<CloudFormatResult> read_cloud_format_result(std::span<const std::uint8_t> body) {
  return json::from_bytes<CloudFormatResult>(body);
}

}  // namespace orlix::cloud
