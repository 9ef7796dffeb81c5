// The desktop application end to end: `orlix` starts on a private Xvfb with a private D-Bus session and a
// notification server, in a temporary home. The test checks what a user would see: the migrated database,
// the mapped "Orlix" window, the page's bridge call answered by the core, an event delivered to the page (a
// deep link handed over by a second launch), the close button hiding the window
// while the process lives on, and a clean exit on SIGTERM. A screenshot of the window is kept as an artifact.
// The database is prepared beforehand with orlix-cli and SQL: a pending notification that the notification
// scheduler's start-up tick shows on the private bus, and orlix-cli's test notification with and without a bus.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "test_support.h"

#include "shell/x_testing/x_client.h"
#include "shell/x_testing/x_test_server.h"

namespace {

using orlix::testing::TempDir;
using orlix::testing::read_file;
using orlix::shell::testing::XClient;
using orlix::shell::testing::XTestServer;
using orlix::shell::testing::XWindow;

// Polls `done` until it holds. The limit only stops a broken run from hanging; a passing run is far below it.
bool wait_until(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(90)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return done();
}

// A child process with a chosen environment; its standard error goes to `log_path`. Killed at scope exit if
// the test did not end it.
class Child {
 public:
  Child(std::vector<std::string> argv, const std::map<std::string, std::string>& env,
        const std::filesystem::path& log_path) {
    std::vector<std::string> env_text;
    for (const auto& [k, v] : env) env_text.push_back(k + "=" + v);
    std::vector<char*> raw_argv, raw_env;
    for (auto& a : argv) raw_argv.push_back(a.data());
    raw_argv.push_back(nullptr);
    for (auto& e : env_text) raw_env.push_back(e.data());
    raw_env.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (posix_spawnp(&pid_, raw_argv[0], &actions, nullptr, raw_argv.data(), raw_env.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Child() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  pid_t pid() const { return pid_; }
  bool running() {
    if (exited_) return false;
    if (waitpid(pid_, &status_, WNOHANG) == pid_) exited_ = true;
    return !exited_;
  }
  // The exit status once it ended, -1 for a signal or still running.
  int exit_code() const { return exited_ && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1; }
  bool exited() const { return exited_; }

 private:
  pid_t pid_ = -1;
  int status_ = 0;
  bool exited_ = false;
};

bool run_sql(const std::filesystem::path& db, const char* sql) {
  sqlite3* conn = nullptr;
  bool done = sqlite3_open_v2(db.c_str(), &conn, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
              sqlite3_exec(conn, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(conn);
  return done;
}

int count_rows(const std::filesystem::path& db, const char* sql) {
  sqlite3* conn = nullptr;
  int count = -1;
  if (sqlite3_open_v2(db.c_str(), &conn, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_busy_timeout(conn, 10000);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(conn, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW) {
      count = sqlite3_column_int(stmt, 0);
    }
    sqlite3_finalize(stmt);
  }
  sqlite3_close(conn);
  return count;
}

TEST(DesktopApplication, StartsShowsThePageHidesOnCloseAndQuitsCleanly) {
  XTestServer session(1280, 900);
  ASSERT_TRUE(session.ok()) << "Xvfb or dbus-daemon could not be started";
  TempDir home;
  const auto data = home.path() / "data";
  const auto app_data = data / "com.orlix.desktop";
  const auto log_file = app_data / "logs" / "orlix-desktop.log";
  std::map<std::string, std::string> env = {
      {"HOME", home.path().string()},
      {"XDG_DATA_HOME", data.string()},
      {"XDG_CONFIG_HOME", (home.path() / "config").string()},
      {"XDG_CACHE_HOME", (home.path() / "cache").string()},
      {"XDG_RUNTIME_DIR", home.path().string()},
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
  Child notifications({"/usr/lib/notification-daemon/notification-daemon"}, env, home.path() / "notifications.log");

  // A pending reminder of the signed-out account, due now, with quiet hours and the weekly review off.
  std::map<std::string, std::optional<std::string>> cli_env(env.begin(), env.end());
  const auto prepared = orlix::testing::run_process(
      ORLIX_CLI_PATH,
      {"invoke", "update_notification_settings", R"({"settings":{"weeklyReview":false,"quietHoursStart":null}})"},
      cli_env, home.path());
  ASSERT_EQ(prepared.exit_code, 0) << prepared.err;
  ASSERT_TRUE(run_sql(app_data / "orlix.db",
                      "INSERT INTO notifications (user_id, owner_key, type, title, body, priority, channel, created_at)"
                      " VALUES (1, 'local:default', 'task_reminder', 'Call Ada', 'Before noon', 'normal', 'push',"
                      " '2025-01-01T00:00:00+00:00')"));

  Child app({ORLIX_EXECUTABLE_PATH}, env, home.path() / "orlix.stderr");
  ASSERT_GT(app.pid(), 0);

  ASSERT_TRUE(wait_until([&] {
    return read_file(log_file).find("Database initialized successfully") != std::string::npos;
  })) << read_file(home.path() / "orlix.stderr");
  EXPECT_GT(count_rows(app_data / "orlix.db", "SELECT count(*) FROM schema_migrations"), 0);
  EXPECT_GT(count_rows(app_data / "orlix.db", "SELECT count(*) FROM sqlite_master WHERE name = 'notes'"), 0);
  EXPECT_TRUE(wait_until([&] {
    return count_rows(app_data / "orlix.db", "SELECT count(*) FROM notifications WHERE sent_at IS NOT NULL") == 1;
  })) << "the start-up tick shows the pending reminder; " << read_file(log_file);

  const auto on_bus = orlix::testing::run_process(ORLIX_CLI_PATH, {"invoke", "send_test_notification"}, cli_env,
                                                  home.path());
  EXPECT_EQ(on_bus.exit_code, 0) << on_bus.err;
  EXPECT_EQ(on_bus.out, "null\n");
  auto no_bus_env = cli_env;
  no_bus_env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + (home.path() / "no-bus").string();
  no_bus_env["DISPLAY"] = std::nullopt;
  const auto no_bus = orlix::testing::run_process(ORLIX_CLI_PATH, {"invoke", "send_test_notification"}, no_bus_env,
                                                  home.path());
  EXPECT_EQ(no_bus.exit_code, 1);
  EXPECT_NE(no_bus.err.find("No desktop notification server on the session bus"), std::string::npos) << no_bus.err;

  XClient x(session.display());
  ASSERT_NE(x.display(), nullptr);
  XWindow window = 0;
  ASSERT_TRUE(wait_until([&] { return (window = x.find_window("Orlix")) != 0 && x.is_viewable(window); }))
      << read_file(home.path() / "orlix.stderr");
  const auto geometry = x.geometry(window);
  EXPECT_EQ(geometry.width, 1024u);
  EXPECT_EQ(geometry.height, 768u);
  EXPECT_EQ(x.minimum_size(window), (std::pair<int, int>{800, 600}));

  // The page calls get_settings through the bridge and reports the answer through log_frontend_event.
  ASSERT_TRUE(wait_until([&] {
    return read_file(log_file).find("Frontend event: bridge ok: get_settings answered with") != std::string::npos;
  })) << read_file(log_file);
  EXPECT_EQ(read_file(log_file).find("bridge failed"), std::string::npos);
  EXPECT_NE(read_file(log_file).find(" keys on linux\n"), std::string::npos) << "the platform name reaches the page";

  // A second launch with an "orlix:" address hands it to the running instance and ends; the page hears it as
  // an event and reports it back through the bridge.
  Child second({ORLIX_EXECUTABLE_PATH, "orlix://notes/42"}, env, home.path() / "second.stderr");
  EXPECT_TRUE(wait_until([&] { return !second.running(); }));
  EXPECT_EQ(second.exit_code(), 0) << read_file(home.path() / "second.stderr");
  EXPECT_TRUE(wait_until([&] {
    return read_file(log_file).find(R"(Frontend event: event deep-link://new-url ["orlix://notes/42"])") !=
           std::string::npos;
  })) << read_file(log_file);

  // Keep a picture of the window once the page shows the core's answer: its status badge turns green
  // (#1f8f4e). The web view draws into a window of its own, so the picture is cut from the screen.
  const std::filesystem::path artifacts = ORLIX_TEST_ARTIFACTS_DIR;
  std::filesystem::create_directories(artifacts);
  const auto screenshot = artifacts / "main-window.png";
  const auto badge = artifacts / "main-window.badge";
  const auto placed = x.geometry(window);
  const std::string command = "DISPLAY=" + session.display() + " import -window root -crop 1024x768+" +
                              std::to_string(placed.x) + "+" + std::to_string(placed.y) + " +repage " + screenshot.string() +
                              " 2>/dev/null && convert " + screenshot.string() +
                              " -fill black +opaque '#1f8f4e' -fill white -opaque '#1f8f4e' -format '%[fx:int(mean*w*h)]'"
                              " info: > " + badge.string() + " 2>/dev/null";
  EXPECT_TRUE(wait_until([&] {
    return std::system(command.c_str()) == 0 && std::atoi(read_file(badge).c_str()) > 200;
  })) << "the page did not paint its answer; badge pixels: " << read_file(badge);
  std::filesystem::remove(badge);

  // The close goes to the window titled "Orlix" as it is at that moment, found again until the server takes the
  // request: the one found earlier may have gone since.
  EXPECT_TRUE(wait_until([&] { return (window = x.find_window("Orlix")) != 0 && x.request_close(window); }));
  EXPECT_TRUE(wait_until([&] { return !x.is_viewable(window); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_TRUE(app.running()) << "closing the main window must not end the process";
  EXPECT_NE(x.find_window("Orlix"), 0u) << "the window is hidden, not destroyed";

  kill(app.pid(), SIGTERM);
  EXPECT_TRUE(wait_until([&] { return !app.running(); }));
  EXPECT_EQ(app.exit_code(), 0) << read_file(home.path() / "orlix.stderr");
  EXPECT_NE(read_file(log_file).find("Orlix desktop application exiting"), std::string::npos);
  kill(notifications.pid(), SIGTERM);
}

}  // namespace
