#include "app/local_zone_name.h"

#include <date/tz.h>

#include <exception>

namespace orlix::app {

std::optional<std::string> local_time_zone_name() {
  try {
    const date::time_zone* zone = date::current_zone();
    if (zone == nullptr || zone->name().empty()) return std::nullopt;
    return zone->name();
  } catch (const std::exception&) {  // no zone file, or a link the zone database does not know
    return std::nullopt;
  }
}

}  // namespace orlix::app
