// The IANA name of the machine's time zone ("Europe/Paris"), as the system configures it (/etc/localtime),
// recorded with each workout session. Safe from any thread.
#pragma once

#include <optional>
#include <string>

namespace orlix::app {

// None when the system zone cannot be determined.
std::optional<std::string> local_time_zone_name();

}  // namespace orlix::app
