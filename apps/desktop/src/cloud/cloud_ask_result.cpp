/*
 * Parses Ask reply bytes through the field tables declared in the header.
 */
#include "cloud/cloud_ask_result.h"

#include "orlix/json/convert.h"

namespace orlix::cloud {

Result<CloudAskResult> read_cloud_ask_result(std::span<const std::uint8_t> body) {
  return json::from_bytes<CloudAskResult>(body);
}

}  // namespace orlix::cloud
