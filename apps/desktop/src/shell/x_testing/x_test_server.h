// A private X display and session bus for tests that need a desktop: Xvfb on a free display number (it picks
// and reports one) and a dbus-daemon session bus, each in its own process group so that stopping it also
// stops what it started. Both stop when the object goes.
//   XTestServer server(1280, 800);
//   ASSERT_TRUE(server.ok());  setenv("DISPLAY", server.display().c_str(), 1);
//   XTestServer without_xtest(800, 600, {"-tst"});   // Xvfb's own options, e.g. one without XTEST
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace orlix::shell::testing {

class XTestServer {
 public:
  XTestServer(int width, int height, const std::vector<std::string>& xvfb_options = {});
  ~XTestServer();
  XTestServer(const XTestServer&) = delete;
  XTestServer& operator=(const XTestServer&) = delete;

  bool ok() const { return xvfb_ > 0 && !display_.empty() && bus_ > 0 && !bus_address_.empty(); }
  const std::string& display() const { return display_; }  // ":N"
  const std::string& bus_address() const { return bus_address_; }

 private:
  pid_t xvfb_ = -1;
  pid_t bus_ = -1;
  std::string display_;
  std::string bus_address_;
};

}  // namespace orlix::shell::testing
