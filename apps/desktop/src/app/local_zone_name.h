// The IANA name of the local time zone ("Europe/Paris"), recorded with each workout session beside its UTC
// offset and taken from the same source as local times are: the zone TZ names when TZ is set, else the one the
// system configures (/etc/localtime). Safe from any thread that does not change the environment.
#pragma once

#include <optional>
#include <string>

namespace orlix::app {

// None when the zone cannot be determined, or TZ holds a rule that names no zone of the database.
std::optional<std::string> local_time_zone_name();

}  // namespace orlix::app
