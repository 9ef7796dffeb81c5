// Listing the ".recovery" folder: the entries whose UTF-8 names end in a suffix.
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "orlix/core/result.h"

namespace orlix::audio {

// Paths of `dir` whose file names are UTF-8 and end in `suffix`, sorted ascending; entries that cannot be
// read are skipped. A folder that cannot be listed fails with IO "{scan_error}: {os error}".
Result<std::vector<std::filesystem::path>> list_recovery_files(const std::filesystem::path& dir,
                                                               std::string_view suffix, std::string_view scan_error);

}  // namespace orlix::audio
