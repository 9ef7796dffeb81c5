/*
 * Starts Xvfb and then the bus daemon, each time blocking until the child reports its address
 * through a pipe or closes it. A failed start throws nothing: it leaves a pid of -1 or an empty
 * string, which ok() turns into false. The destructor stops the two in reverse order.
 */
#include "shell/x_testing/x_test_server.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <utility>
#include <vector>

extern char** environ;

namespace orlix::shell::testing {
namespace {

// Starts `argv` with the write end of a pipe in place of "{fd}" in the arguments and returns the child's pid
// and the first line it writes there.
std::pair<pid_t, std::string> spawn_reporting(std::vector<std::string> argv) {
  int fds[2];
  if (pipe(fds) != 0) return {-1, ""};
  // The child must inherit only the write end, whose number it gets as text: with descriptor 7,
  // "--print-address={fd}" becomes "--print-address=7".
  fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  for (auto& a : argv) {
    const auto at = a.find("{fd}");
    if (at != std::string::npos) a.replace(at, 4, std::to_string(fds[1]));
  }
  std::vector<char*> raw;
  // The pointers refer into argv's strings, so they are taken after the replacements, which may
  // move the text.
  for (auto& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);
  pid_t pid = -1;
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  // Group 0 makes the child the leader of a new group whose id is its own pid; stop_group() relies
  // on that.
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Keep the servers' chatter out of the test output (and off its pipes).
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const int rc = posix_spawnp(&pid, raw[0], &actions, &attributes, raw.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // The parent's write end has to go before the read loop, or a child that dies without a line
  // would never cause end of file and the loop would block.
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    return {-1, ""};
  }
  std::string line;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') line += c;
  close(fds[0]);
  return {pid, line};
}

void stop_group(pid_t pid) {
  // A pid of -1 would turn the call below into a signal to process 1, and 0 would signal the
  // caller's own group.
  if (pid <= 0) return;
  kill(-pid, SIGTERM);
  // Reaps the group's leader only, and blocks until it has exited.
  waitpid(pid, nullptr, 0);
}

}  // namespace

XTestServer::XTestServer(int width, int height, const std::vector<std::string>& xvfb_options) {
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  std::vector<std::string> xvfb_argv{"Xvfb", "-displayfd", "{fd}", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"};
  xvfb_argv.insert(xvfb_argv.end(), xvfb_options.begin(), xvfb_options.end());
  auto [xvfb, number] = spawn_reporting(std::move(xvfb_argv));
  xvfb_ = xvfb;
  // A report of "99" becomes ":99"; with no report the string stays empty, so that ok() can see
  // the failure.
  if (!number.empty()) display_ = ":" + number;
  auto [bus, address] = spawn_reporting({"dbus-daemon", "--session", "--nofork", "--print-address={fd}"});
  bus_ = bus;
  bus_address_ = address;
}

XTestServer::~XTestServer() {
  stop_group(bus_);
  stop_group(xvfb_);
}

}  // namespace orlix::shell::testing
