// Runs the GTK text-window helper (tools/text_window_helper.cpp) as a child process spoken to in lines
// (support/line_process.h), in the test's environment (its DISPLAY and session bus).
//   TextWindowHelperProcess helper({"Hello world", "5"});
//   ASSERT_EQ(helper.read_line(), "focused");
//   EXPECT_EQ(helper.ask("text"), "Hello world");
#pragma once

#include <X11/Xlib.h>
#undef Status
#undef Bool
#undef None

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "shell/x_testing/x_client.h"
#include "support/line_process.h"

extern char** environ;

namespace orlix::testing {

inline constexpr const char* kHelperTitle = "Text Window Helper";

// Finds the helper's window once it is viewable and gives it the input focus, as a user's click would.
inline shell::testing::XWindow focus_helper_window(shell::testing::XClient& x) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    const auto window = x.find_window(kHelperTitle);
    if (window != 0 && x.is_viewable(window)) {
      XSetInputFocus(x.display(), window, RevertToParent, CurrentTime);
      XSync(x.display(), False);
      return window;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the helper is still starting
  }
  return 0;
}

class TextWindowHelperProcess : public LineProcess {
 public:
  explicit TextWindowHelperProcess(std::vector<std::string> args)
      : LineProcess(ORLIX_TEXT_WINDOW_HELPER_PATH, args, environ) {}
};

}  // namespace orlix::testing
