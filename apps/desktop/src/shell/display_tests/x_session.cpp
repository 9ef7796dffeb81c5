/*
 * Provides the program's main() and the global environment that starts a private X server and
 * session bus before the tests and initialises GTK on them. It also holds the polling loop with
 * which tests let GTK work while they wait for a condition.
 */
#include "x_session.h"

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "shell/x_testing/x_test_server.h"

namespace orlix::shell::testing {
namespace {

std::string g_display;

class DisplaySession : public ::testing::Environment {
 public:
  void SetUp() override {
    server_ = std::make_unique<XTestServer>(1280, 800);
    ASSERT_TRUE(server_->ok()) << "Xvfb or dbus-daemon could not be started";
    g_display = server_->display();
    // These variables must be in place before gtk_init_check(), which opens the display they name.
    setenv("DISPLAY", g_display.c_str(), 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", server_->bus_address().c_str(), 1);
    // The web process of WebKit cannot set up its sandbox inside an unprivileged container.
    setenv("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS", "1", 1);
    setenv("GDK_BACKEND", "x11", 1);
    // No accessibility bus: it would outlive the session's bus as a process of its own.
    setenv("NO_AT_BRIDGE", "1", 1);
    unsetenv("WAYLAND_DISPLAY");

    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "GTK could not open " << g_display;
  }
  void TearDown() override { server_.reset(); }

 private:
  std::unique_ptr<XTestServer> server_;
};

}  // namespace

const std::string& display_name() { return g_display; }

bool pump_until(const std::function<bool()>& done, int limit_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    // A blocking iteration could sleep past the deadline when no event comes, so the loop polls
    // and pauses 5 ms only when nothing was dispatched.
    if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace orlix::shell::testing

// GoogleTest takes ownership of the environment and deletes it.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new orlix::shell::testing::DisplaySession());
  return RUN_ALL_TESTS();
}
