// Runs the application's logging set-up and writes "probe <level> <target>" at every level for the
// application's target, the database module's target and each quieted target, so that tests can see in a
// child process what passes the filter and where it lands. "--twice" calls init_logging() a second time.
#include <cstring>
#include <string_view>

#include "app/logging.h"
#include "orlix/core/log.h"

int main(int argc, char** argv) {
  using namespace orlix;
  app::init_logging();
  if (argc > 1 && std::strcmp(argv[1], "--twice") == 0) app::init_logging();

  const std::string_view targets[] = {app::kAppTarget,      "orlix_db",         log::kSqlTarget,
                                      log::kSqlQueryTarget, log::kMigratorTarget, log::kGladiaTarget,
                                      log::kHttpClientTarget, log::kHttpProtocolTarget};
  const log::Level levels[] = {log::Level::Trace, log::Level::Debug, log::Level::Info, log::Level::Warn,
                               log::Level::Error};
  for (auto target : targets) {
    for (auto level : levels) log::event(level, target, "probe {} {}", log::to_string(level), target);
  }
  return 0;
}
