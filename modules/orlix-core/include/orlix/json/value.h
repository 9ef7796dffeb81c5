// json::Value, the free-form JSON value (metadata blobs, model results, command arguments). Objects keep
// their members unique and in ascending byte order of their keys; numbers are i64, u64 or finite f64.
// This header only names the type (nlohmann's forward header), which is all that signatures taking or
// returning a Value need. A file that builds, reads, copies or holds a Value includes <nlohmann/json.hpp>
// as well; keeping the full header out of the widely included headers saves every other file its parse.
#pragma once

#include <nlohmann/json_fwd.hpp>

namespace orlix::json {

using Value = nlohmann::json;

}  // namespace orlix::json
