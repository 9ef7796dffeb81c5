/*
 * Checks the script given to a page at start: its closing platform line, the token handed over as
 * a function argument, and the message handler it uses.
 */
#include "shell/initialisation_script.h"

#include <gtest/gtest.h>

namespace orlix::shell {
namespace {

TEST(InitialisationScript, EndsWithThePlatformNameAndKeepsTheTokenInTheClosure) {
  // The quote inside the token shows that it is escaped as a JavaScript string.
  const std::string script = initialisation_script("linux", "tok\"en");
  const std::string platform_line = "window.__ORLIX_RUNTIME_PLATFORM__ = \"linux\";\n";
  ASSERT_GE(script.size(), platform_line.size());
  EXPECT_EQ(script.substr(script.size() - platform_line.size()), platform_line);
  EXPECT_NE(script.find("})(\"tok\\\"en\",\"orlix://app\");\n"), std::string::npos)
      << "the token and the application's origin are the bridge function's arguments";
  // A token kept on window could be read by any script in the page.
  EXPECT_EQ(script.find("window.__ORLIX_TOKEN"), std::string::npos);
  EXPECT_NE(script.find("window.webkit.messageHandlers.orlix;"), std::string::npos);
}

}  // namespace
}  // namespace orlix::shell
