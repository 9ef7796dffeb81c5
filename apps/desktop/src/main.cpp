#include <cstdio>

#include "app/logging.h"
#include "orlix/core/log.h"

int main() {
  using namespace orlix;
  app::init_logging();
  log::info(app::kAppTarget, "Starting Orlix desktop application");
  log::info(app::kAppTarget, "Version {}", ORLIX_VERSION);
  std::printf("orlix %s\n", ORLIX_VERSION);
  return 0;
}
