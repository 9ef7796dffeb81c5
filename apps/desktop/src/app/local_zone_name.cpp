#include "app/local_zone_name.h"

#include <date/tz.h>

#include <cstdlib>
#include <exception>
#include <string_view>

namespace orlix::app {
namespace {

// The zone database's name for `name` (a link gives the zone it points to), none when it knows no such zone.
std::optional<std::string> known_zone(std::string_view name) {
  try {
    const date::time_zone* zone = date::locate_zone(std::string(name));
    if (zone == nullptr || zone->name().empty()) return std::nullopt;
    return zone->name();
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// The zone TZ names, as the C library reads it: empty is UTC, a leading ':' is dropped, and a file path is
// named by its place under a "zoneinfo" folder. A rule without a zone name ("CET-1CEST") names none.
std::optional<std::string> zone_named_by(std::string_view tz) {
  if (tz.empty()) return known_zone("Etc/UTC");
  if (tz.front() == ':') tz.remove_prefix(1);
  constexpr std::string_view kZoneFolder = "zoneinfo/";
  if (const auto at = tz.rfind(kZoneFolder); tz.starts_with('/') && at != std::string_view::npos) {
    tz.remove_prefix(at + kZoneFolder.size());
  }
  return known_zone(tz);
}

}  // namespace

std::optional<std::string> local_time_zone_name() {
  if (const char* tz = std::getenv("TZ")) return zone_named_by(tz);
  try {
    const date::time_zone* zone = date::current_zone();
    if (zone == nullptr || zone->name().empty()) return std::nullopt;
    return zone->name();
  } catch (const std::exception&) {  // no zone file, or a link the zone database does not know
    return std::nullopt;
  }
}

}  // namespace orlix::app
