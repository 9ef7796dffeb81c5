// Runs the GTK text-window helper (tools/text_window_helper.cpp) as a child process spoken to in lines
// (support/line_process.h), in the test's environment (its DISPLAY and session bus).
//   TextWindowHelperProcess helper({"Hello world", "5"});
//   ASSERT_EQ(helper.read_line(), "focused");
//   EXPECT_EQ(helper.ask("text"), "Hello world");
#pragma once

#include <string>
#include <vector>

#include "support/line_process.h"

extern char** environ;

namespace orlix::testing {

class TextWindowHelperProcess : public LineProcess {
 public:
  explicit TextWindowHelperProcess(std::vector<std::string> args)
      : LineProcess(ORLIX_TEXT_WINDOW_HELPER_PATH, args, environ) {}
};

}  // namespace orlix::testing
