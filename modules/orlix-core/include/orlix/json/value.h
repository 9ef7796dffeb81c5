// json::Value, the free-form JSON value (metadata blobs, model results, command arguments). Objects keep
// their members unique and in ascending byte order of their keys; numbers are i64, u64 or finite f64.
#pragma once

#include <nlohmann/json.hpp>

namespace orlix::json {

using Value = nlohmann::json;

}  // namespace orlix::json
