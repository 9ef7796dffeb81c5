// The display session of the toolkit tests: a private Xvfb and session bus (XTestServer), started once before
// the first test and stopped after the last, with GTK initialised on it. XClient reads what other clients see
// of our windows.
#pragma once

#include <functional>
#include <string>

#include "shell/x_testing/x_client.h"

namespace orlix::shell::testing {

// The display name of the running session (":N").
const std::string& display_name();

// Runs the GTK main context until `done` holds; false when it still does not after `limit_ms` (the limit only
// stops a broken test from hanging; passing tests never reach it).
bool pump_until(const std::function<bool()>& done, int limit_ms = 20000);

// A client connection to the session's display.
class SessionClient : public XClient {
 public:
  SessionClient() : XClient(display_name()) {}
};

}  // namespace orlix::shell::testing
