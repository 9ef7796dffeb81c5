// The desktop application end to end: `orlix` starts on a private Xvfb with a private D-Bus session and a
// notification server, in a temporary home. The test checks what a user would see: the migrated database,
// the mapped "Orlix" window, the page's bridge call answered by the core, an event delivered to the page (a
// deep link handed over by a second launch), the close button hiding the window
// while the process lives on, and a clean exit on SIGTERM. A screenshot of the window is kept as an artifact.
// The database is prepared beforehand with orlix-cli and SQL: a pending notification that the notification
// scheduler's start-up tick shows on the private bus, and orlix-cli's test notification with and without a bus.
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "desktop_process.h"
#include "test_support.h"

#include "shell/x_testing/x_client.h"
#include "shell/x_testing/x_test_server.h"

namespace {

using orlix::shell::testing::Child;
using orlix::shell::testing::XClient;
using orlix::shell::testing::XTestServer;
using orlix::shell::testing::XWindow;
using orlix::shell::testing::count_rows;
using orlix::shell::testing::desktop_app_data;
using orlix::shell::testing::desktop_environment;
using orlix::shell::testing::desktop_log;
using orlix::shell::testing::run_sql;
using orlix::shell::testing::wait_until;
using orlix::testing::TempDir;
using orlix::testing::read_file;

TEST(DesktopApplication, StartsShowsThePageHidesOnCloseAndQuitsCleanly) {
  XTestServer session(1280, 900);
  ASSERT_TRUE(session.ok()) << "Xvfb or dbus-daemon could not be started";
  TempDir home;
  const auto app_data = desktop_app_data(home.path());
  const auto log_file = desktop_log(home.path());
  const auto env = desktop_environment(home.path(), session);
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
