// Start-up: `orlix` on a private Xvfb and session bus, first with a fresh home and then again with the home it
// migrated, against the bare GTK + WebKitGTK window (bench-bare-window) that loads the same embedded page.
// Each start is timed from just before exec to the "Orlix" window being mapped and to the page's first bridge
// reply (the page reports it through log_frontend_event); the memory of each program and everything it started
// (WebKit's web and network processes) is read 5 s after the reply: the summed resident sets, and beside them
// the summed proportional sets, which count the pages the processes share once. Runs take turns, so load on
// the machine hits both alike.
//   bench-startup <orlix> <bench-bare-window> <work dir> [rounds]
#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench_driver.h"
#include "bench_report.h"
#include "child_process.h"
#include "shell/x_testing/x_client.h"
#include "shell/x_testing/x_test_server.h"

namespace {

using namespace orlix;
using orlix::shell::testing::XClient;
using orlix::shell::testing::XTestServer;

constexpr const char* kBridgeLine = "Frontend event: bridge ok";
constexpr double kTimeoutSeconds = 120;

struct Start {
  double window_s = -1;
  double bridge_s = -1;
  bench::TreeMemory memory{.rss_mib = -1, .pss_mib = -1};
};

std::map<std::string, std::string> environment(const XTestServer& x, const std::filesystem::path& home) {
  auto env = bench::private_home_environment(home);
  env["DISPLAY"] = x.display();
  env["DBUS_SESSION_BUS_ADDRESS"] = x.bus_address();
  env["GDK_BACKEND"] = "x11";
  // The page's report of its bridge reply is a debug line of the application's log.
  env["SPDLOG_LEVEL"] = "debug";
  return env;
}

// Starts `argv`, waits for the mapped window and for `line` in `watched`, then for the memory reading.
Start measure(XClient& x, std::vector<std::string> argv, const std::map<std::string, std::string>& env,
              const std::filesystem::path& output, const std::filesystem::path& watched) {
  Start s;
  const std::size_t offset = std::filesystem::exists(watched) ? std::filesystem::file_size(watched) : 0;
  const double t0 = bench::now_seconds();
  bench::ChildProcess child(std::move(argv), env, output);
  if (!child.started()) return s;
  while (bench::now_seconds() - t0 < kTimeoutSeconds && child.running()) {
    const double t = bench::now_seconds() - t0;
    if (s.window_s < 0) {
      const auto window = x.find_window("Orlix");
      if (window != 0 && x.is_viewable(window)) s.window_s = t;
    }
    if (s.bridge_s < 0 && bench::read_from(watched, offset).find(kBridgeLine) != std::string::npos) s.bridge_s = t;
    if (s.window_s >= 0 && s.bridge_s >= 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (s.window_s >= 0 && s.bridge_s >= 0) {
    std::this_thread::sleep_for(std::chrono::seconds(5));
    s.memory = bench::tree_memory_mib(child.pid());
  }
  child.stop();
  return s;
}

bool valid(const Start& s) { return s.window_s >= 0 && s.bridge_s >= 0 && s.memory.rss_mib > 0; }

}  // namespace

int main(int argc, char** argv) {
  const auto args = bench::parse_arguments<2>(argc, argv, "<orlix> <bench-bare-window>");
  if (!args) return 2;
  const auto& [orlix, bare] = args->leading;
  const std::filesystem::path dir = bench::fresh_folder(args->work_dir, "startup");

  XTestServer server(1280, 900);
  if (!server.ok()) return std::fprintf(stderr, "bench-startup: Xvfb or dbus-daemon did not start\n"), 1;
  // Windows come and go while they are looked up (WebKit's helpers, the programs being stopped); a request
  // about a window that has just gone is no failure of the benchmark.
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  XClient x(server.display());
  if (x.display() == nullptr) return std::fprintf(stderr, "bench-startup: no X connection\n"), 1;

  std::vector<double> fresh_window, fresh_bridge, migrated_window, migrated_bridge, bare_window, bare_bridge;
  std::vector<double> orlix_rss, bare_rss, orlix_pss, bare_pss;
  for (int r = 0; r < args->rounds; ++r) {
    const auto home = dir / ("home-" + std::to_string(r));
    std::filesystem::create_directories(home);
    const auto env = environment(server, home);
    const auto log = home / "data" / "com.orlix.desktop" / "logs" / "orlix-desktop.log";
    const auto bare_out = home / "bare.out";
    const auto measure_bare = [&] {
      const Start b = measure(x, {bare}, env, bare_out, bare_out);
      if (!valid(b)) return std::fprintf(stderr, "bench-startup: the bare window did not start\n"), false;
      bare_window.push_back(b.window_s), bare_bridge.push_back(b.bridge_s), bare_rss.push_back(b.memory.rss_mib);
      bare_pss.push_back(b.memory.pss_mib);
      return true;
    };
    // The baseline goes first in even rounds and last in odd ones.
    if (r % 2 == 0 && !measure_bare()) return 1;
    const Start fresh = measure(x, {orlix}, env, home / "orlix-fresh.out", log);
    const Start migrated = measure(x, {orlix}, env, home / "orlix-migrated.out", log);
    if (!valid(fresh) || !valid(migrated)) {
      std::fprintf(stderr, "bench-startup: orlix did not start; see %s\n", home.c_str());
      return 1;
    }
    fresh_window.push_back(fresh.window_s), fresh_bridge.push_back(fresh.bridge_s);
    migrated_window.push_back(migrated.window_s), migrated_bridge.push_back(migrated.bridge_s);
    orlix_rss.push_back(migrated.memory.rss_mib);
    orlix_pss.push_back(migrated.memory.pss_mib);
    if (r % 2 == 1 && !measure_bare()) return 1;
  }
  bench::print_comparison({.name = "start-up fresh: window mapped", .unit = "s", .goal = "(info)"}, fresh_window,
                          bare_window);
  bench::print_comparison({.name = "start-up fresh: first bridge reply", .unit = "s", .goal = "<= 1.3x"},
                          fresh_bridge, bare_bridge);
  bench::print_comparison({.name = "start-up migrated: window mapped", .unit = "s", .goal = "(info)"},
                          migrated_window, bare_window);
  bench::print_comparison({.name = "start-up migrated: first bridge reply", .unit = "s", .goal = "<= 1.3x"},
                          migrated_bridge, bare_bridge);
  bench::print_comparison({.name = "resident memory 5 s after reply", .unit = "MiB", .goal = "<= 1.2x"}, orlix_rss,
                          bare_rss);
  bench::print_comparison({.name = "proportional memory 5 s after reply", .unit = "MiB", .goal = "(info)"},
                          orlix_pss, bare_pss);
  std::filesystem::remove_all(dir);
  return 0;
}
