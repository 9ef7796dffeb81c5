/*
 * Starts the application as a child process with a controlled environment, waits on conditions by
 * polling, and reads or changes its SQLite database from outside. The paths for data and log are
 * derived from the same home folder that the environment points to, so the two must be changed
 * together. Each database helper opens and closes a connection of its own.
 */
#include "desktop_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <thread>

#include <sqlite3.h>

namespace orlix::shell::testing {

bool wait_until(const std::function<bool()>& done, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // One last check counts a condition that came true during the final sleep.
  return done();
}

Child::Child(std::vector<std::string> argv, const std::map<std::string, std::string>& env,
             const std::filesystem::path& log_path) {
  std::vector<std::string> env_text;
  for (const auto& [k, v] : env) env_text.push_back(k + "=" + v);
  // Both arrays hold pointers into argv and env_text, so those strings must stay unchanged until
  // the spawn returns. Each array ends with a null pointer, as posix_spawnp() requires.
  std::vector<char*> raw_argv, raw_env;
  for (auto& a : argv) raw_argv.push_back(a.data());
  raw_argv.push_back(nullptr);
  for (auto& e : env_text) raw_env.push_back(e.data());
  raw_env.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Output and error open the same file separately; O_APPEND keeps them from overwriting each
  // other and keeps what earlier children wrote.
  posix_spawn_file_actions_addopen(&actions, 1, log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (posix_spawnp(&pid_, raw_argv[0], &actions, nullptr, raw_argv.data(), raw_env.data()) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
}

Child::~Child() {
  // A pid of -1 must not reach kill(), where it would address every process we may signal. After
  // reaping, the number may belong to another process, hence the exited_ test.
  if (pid_ > 0 && !exited_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

// This is also what reaps the child and stores its status, so exit_code() and exited() learn of
// the end only after a call here.
bool Child::running() {
  if (exited_) return false;
  if (waitpid(pid_, &status_, WNOHANG) == pid_) exited_ = true;
  return !exited_;
}

int Child::exit_code() const { return exited_ && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1; }

std::map<std::string, std::string> desktop_environment(const std::filesystem::path& home, const XTestServer& session) {
  return {
      {"HOME", home.string()},
      {"XDG_DATA_HOME", (home / "data").string()},
      {"XDG_CONFIG_HOME", (home / "config").string()},
      {"XDG_CACHE_HOME", (home / "cache").string()},
      {"XDG_RUNTIME_DIR", home.string()},
      {"DISPLAY", session.display()},
      {"DBUS_SESSION_BUS_ADDRESS", session.bus_address()},
      {"GDK_BACKEND", "x11"},
      {"PATH", std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"},
      {"SPDLOG_LEVEL", "debug"},
      // GTK, GLib and WebKit keep allocations for the life of the process by design; the leak report at exit
      // would list only theirs. The one type check that WebKit's own objects cannot pass is exempt, as for the
      // display tests: a page's JavaScript context torn down would otherwise end the application. Every other
      // sanitizer check stays on.
      {"ASAN_OPTIONS", "detect_leaks=0"},
      {"UBSAN_OPTIONS", "print_stacktrace=1:halt_on_error=1:suppressions=" ORLIX_UBSAN_SUPPRESSIONS_PATH},
  };
}

std::filesystem::path desktop_app_data(const std::filesystem::path& home) {
  return home / "data" / "com.orlix.desktop";
}

std::filesystem::path desktop_log(const std::filesystem::path& home) {
  return desktop_app_data(home) / "logs" / "orlix-desktop.log";
}

bool run_sql(const std::filesystem::path& db, const char* sql) {
  sqlite3* conn = nullptr;
  // Without the create flag, a missing database is a failure instead of a new empty file.
  bool done = sqlite3_open_v2(db.c_str(), &conn, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
              sqlite3_exec(conn, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(conn);
  return done;
}

std::optional<std::string> first_value(const std::filesystem::path& db, const char* sql) {
  sqlite3* conn = nullptr;
  std::optional<std::string> value;
  if (sqlite3_open_v2(db.c_str(), &conn, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    // The application may hold a lock on the database, so a read retries for up to 10 seconds
    // before it fails.
    sqlite3_busy_timeout(conn, 10000);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(conn, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW) {
      const auto* text = sqlite3_column_text(stmt, 0);
      // A NULL column becomes an empty string, which keeps it apart from a query without a row.
      // The text is copied here because finalizing the statement frees it.
      value = text != nullptr ? reinterpret_cast<const char*>(text) : "";
    }
    sqlite3_finalize(stmt);
  }
  // SQLite usually hands out a connection even when opening fails, so closing is not tied to
  // success.
  sqlite3_close(conn);
  return value;
}

int count_rows(const std::filesystem::path& db, const char* sql) {
  const auto value = first_value(db, sql);
  // A count of 0 gives "0" and so 0, while a failed query gives -1; a NULL value also reads as 0.
  return value ? std::atoi(value->c_str()) : -1;
}

}  // namespace orlix::shell::testing
