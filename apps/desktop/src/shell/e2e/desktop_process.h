// What the end-to-end tests of the desktop application share: the application as a child process with a chosen
// environment, the environment of a temporary home on a private display and session bus, polling, and reads and
// writes of the application's database from outside.
//   XTestServer session(1280, 900);
//   TempDir home;
//   auto env = desktop_environment(home.path(), session);
//   Child app({ORLIX_EXECUTABLE_PATH}, env, home.path() / "orlix.stderr");
//   ASSERT_TRUE(wait_until([&] { return read_file(desktop_log(home.path())).find("...") != std::string::npos; }));
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "shell/x_testing/x_test_server.h"

namespace orlix::shell::testing {

// Polls `done` every 100 ms until it holds. The limit only stops a broken run from hanging; a passing run is far
// below it.
bool wait_until(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(90));

// A child process with exactly `env` as its environment; its standard output and error go to `log_path`. Killed
// at scope exit if the test did not end it.
class Child {
 public:
  Child(std::vector<std::string> argv, const std::map<std::string, std::string>& env,
        const std::filesystem::path& log_path);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return pid_; }
  bool running();
  // The exit status once it ended, -1 for a signal or still running.
  int exit_code() const;
  bool exited() const { return exited_; }

 private:
  pid_t pid_ = -1;
  int status_ = 0;
  bool exited_ = false;
};

// The application's environment in the temporary `home` (data, configuration, cache and runtime folders under
// it) on `session`'s display and bus, with debug logging and the sanitizer options of the display tests.
std::map<std::string, std::string> desktop_environment(const std::filesystem::path& home, const XTestServer& session);

// The application's data folder and its log under `home`, as desktop_environment() places them.
std::filesystem::path desktop_app_data(const std::filesystem::path& home);
std::filesystem::path desktop_log(const std::filesystem::path& home);

// Runs `sql` on the database at `db`; false when it cannot be opened or the statement fails.
bool run_sql(const std::filesystem::path& db, const char* sql);
// The first column of the first row of `sql` as text; nothing when the database or the query fails or the
// query has no row.
std::optional<std::string> first_value(const std::filesystem::path& db, const char* sql);
// The same as an integer; -1 when there is none.
int count_rows(const std::filesystem::path& db, const char* sql);

}  // namespace orlix::shell::testing
