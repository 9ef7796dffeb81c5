/*
 * Walks one folder and gathers the paths whose valid UTF-8 names end in the wanted suffix, turning
 * a failure at the start or midway into one error carrying the caller's text.
 */
#include "recovery/recovery_listing.h"

#include <algorithm>

#include <fmt/format.h>

#include "orlix/audio/durable_io.h"
#include "recovery/utf8_name.h"

namespace orlix::audio {

Result<std::vector<std::filesystem::path>> list_recovery_files(const std::filesystem::path& dir,
                                                               std::string_view suffix, std::string_view scan_error) {
  std::error_code ec;
  std::filesystem::directory_iterator it(dir, ec);
  if (ec) return error::Error::io_message(fmt::format("{}: {}", scan_error, os_error_text(ec)));
  std::vector<std::filesystem::path> out;
  for (const std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) return error::Error::io_message(fmt::format("{}: {}", scan_error, os_error_text(ec)));
    const auto name = utf8_file_name(it->path());
    if (name && name->ends_with(suffix)) out.push_back(it->path());
  }
  // A failed increment can leave the iterator at the end, skipping the check inside the loop;
  // without this one a cut-short listing would pass as complete.
  if (ec) return error::Error::io_message(fmt::format("{}: {}", scan_error, os_error_text(ec)));
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace orlix::audio
