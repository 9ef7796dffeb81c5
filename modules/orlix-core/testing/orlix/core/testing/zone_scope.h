// Sets the TZ environment variable for the life of one test and puts the previous value back afterwards, so
// that local-time code can be checked in named zones. Not thread-safe: no other thread may read the zone or
// the environment meanwhile.
//   orlix::time::testing::ZoneScope zone("Europe/Paris");
#pragma once

#include <stdlib.h>
#include <time.h>

#include <optional>
#include <string>

namespace orlix::time::testing {

class ZoneScope {
 public:
  explicit ZoneScope(const char* zone) {
    if (const char* old = ::getenv("TZ")) previous_ = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~ZoneScope() {
    if (previous_) {
      ::setenv("TZ", previous_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }
  ZoneScope(const ZoneScope&) = delete;
  ZoneScope& operator=(const ZoneScope&) = delete;

 private:
  std::optional<std::string> previous_;
};

}  // namespace orlix::time::testing
