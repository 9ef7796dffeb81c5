#include "x_session.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <gtest/gtest.h>
#include <gtk/gtk.h>

// Xlib last: its macros (None, Status, Bool) would rewrite names in the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/shape.h>

extern char** environ;

namespace orlix::shell::testing {
namespace {

std::string g_display;

// Starts `argv` with the write end of a pipe passed as `fd_slot` (replacing "{fd}" in the arguments) and
// returns the child's pid and the first line it writes there.
std::pair<pid_t, std::string> spawn_reporting(std::vector<std::string> argv) {
  int fds[2];
  if (pipe(fds) != 0) return {-1, ""};
  fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  for (auto& a : argv) {
    const auto at = a.find("{fd}");
    if (at != std::string::npos) a.replace(at, 4, std::to_string(fds[1]));
  }
  std::vector<char*> raw;
  for (auto& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);
  pid_t pid = -1;
  // Its own process group, so that stopping it also stops what it started (services a bus activates).
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Keep the children's chatter out of the test output (and off its pipes).
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const int rc = posix_spawnp(&pid, raw[0], &actions, &attributes, raw.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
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

void stop(pid_t pid) {
  if (pid <= 0) return;
  kill(-pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

class DisplaySession : public ::testing::Environment {
 public:
  void SetUp() override {
    // -displayfd lets the server pick a free display number and tell it.
    auto [xvfb, number] = spawn_reporting({"Xvfb", "-displayfd", "{fd}", "-screen", "0", "1280x800x24",
                                           "-nolisten", "tcp", "-noreset"});
    ASSERT_GT(xvfb, 0) << "Xvfb could not be started";
    ASSERT_FALSE(number.empty()) << "Xvfb reported no display number";
    xvfb_ = xvfb;
    g_display = ":" + number;
    setenv("DISPLAY", g_display.c_str(), 1);

    auto [bus, address] = spawn_reporting({"dbus-daemon", "--session", "--nofork", "--print-address={fd}"});
    ASSERT_GT(bus, 0) << "dbus-daemon could not be started";
    bus_ = bus;
    setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    // The web process of WebKit cannot set up its sandbox inside an unprivileged container.
    setenv("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS", "1", 1);
    setenv("GDK_BACKEND", "x11", 1);
    // No accessibility bus: it would outlive the session's bus as a process of its own.
    setenv("NO_AT_BRIDGE", "1", 1);
    unsetenv("WAYLAND_DISPLAY");

    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "GTK could not open " << g_display;
  }
  void TearDown() override {
    stop(bus_);
    stop(xvfb_);
  }

 private:
  pid_t xvfb_ = -1;
  pid_t bus_ = -1;
};

}  // namespace

const std::string& display_name() { return g_display; }

bool pump_until(const std::function<bool()>& done, int limit_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

XClient::XClient() : display_(XOpenDisplay(g_display.c_str())) {}

XClient::~XClient() {
  if (display_ != nullptr) XCloseDisplay(display_);
}

XWindow XClient::find_window(const std::string& title) {
  Window root_return, parent;
  Window* children = nullptr;
  unsigned count = 0;
  Window found = 0;
  if (!XQueryTree(display_, DefaultRootWindow(display_), &root_return, &parent, &children, &count)) return 0;
  for (unsigned i = 0; i < count && found == 0; ++i) {
    char* name = nullptr;
    if (XFetchName(display_, children[i], &name) && name != nullptr) {
      if (title == name) found = children[i];
      XFree(name);
    }
  }
  if (children != nullptr) XFree(children);
  return found;
}

bool XClient::is_viewable(XWindow window) {
  XWindowAttributes attributes;
  return XGetWindowAttributes(display_, window, &attributes) && attributes.map_state == IsViewable;
}

std::vector<long> XClient::cardinals(XWindow window, const char* property, const char* type) {
  Atom actual_type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  std::vector<long> out;
  if (XGetWindowProperty(display_, window, XInternAtom(display_, property, False), 0, 64, False,
                         XInternAtom(display_, type, False), &actual_type, &format, &count, &after,
                         &data) == Success &&
      data != nullptr && format == 32) {
    const long* values = reinterpret_cast<const long*>(data);
    out.assign(values, values + count);
  }
  if (data != nullptr) XFree(data);
  return out;
}

std::vector<std::string> XClient::atom_list(XWindow window, const char* property) {
  std::vector<std::string> out;
  for (long atom : cardinals(window, property, "ATOM")) {
    char* name = XGetAtomName(display_, static_cast<Atom>(atom));
    if (name != nullptr) {
      out.emplace_back(name);
      XFree(name);
    }
  }
  return out;
}

int XClient::input_rectangles(XWindow window) {
  int count = 0, ordering = 0;
  XRectangle* rectangles = XShapeGetRectangles(display_, window, ShapeInput, &count, &ordering);
  if (rectangles != nullptr) XFree(rectangles);
  return count;
}

int XClient::depth(XWindow window) {
  XWindowAttributes attributes;
  return XGetWindowAttributes(display_, window, &attributes) ? attributes.depth : 0;
}

XClient::Geometry XClient::geometry(XWindow window) {
  XWindowAttributes attributes;
  XGetWindowAttributes(display_, window, &attributes);
  int x = 0, y = 0;
  Window child;
  XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
  return {x, y, static_cast<unsigned>(attributes.width), static_cast<unsigned>(attributes.height)};
}

void XClient::key(unsigned long keysym, bool press) {
  XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, keysym), press ? True : False, CurrentTime);
  XSync(display_, False);
}

}  // namespace orlix::shell::testing

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new orlix::shell::testing::DisplaySession());
  return RUN_ALL_TESTS();
}
