/*
 * Starts real programs through `run_captured` and `start_detached` and checks the exit code, the
 * captured output and the error for a program that does not exist. Both calls report that missing
 * program with the same operating system error.
 */
#include "platform/linux/process.h"

#include <gtest/gtest.h>

namespace orlix::platform::linux_desktop {
namespace {

TEST(LinuxProcess, RunsAFixedArgumentListAndCapturesItsOutput) {
  const struct {
    const char* name;
    std::vector<std::string> argv;
    int exit_code;
    std::string out;
  } cases[] = {
      // Arguments reach the program as they are: nothing is split or expanded by a shell.
      {"arguments_verbatim", {"printf", "%s|%s", "a b", "$HOME;`x`"}, 0, "a b|$HOME;`x`"},
      {"exit_status", {"false"}, 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = run_captured(c.argv);
    // A non-zero exit is still a result: `false` passes this assert and then reports `exit_code`
    // 1. The error side is what a program that could not be found gives.
    ASSERT_TRUE(result) << result.error().to_string();
    EXPECT_EQ(result->exit_code, c.exit_code);
    EXPECT_EQ(result->out, c.out);
  }
}

TEST(LinuxProcess, AMissingProgramIsTheOperatingSystemsError) {
  auto captured = run_captured({"orlix-no-such-program"});
  ASSERT_FALSE(captured);
  ASSERT_TRUE(captured.error().io_error());
  EXPECT_EQ(error::describe_io_error(*captured.error().io_error()), "No such file or directory (os error 2)");
  auto started = start_detached({"orlix-no-such-program"});
  ASSERT_FALSE(started);
  EXPECT_EQ(error::describe_io_error(*started.error().io_error()), "No such file or directory (os error 2)");
  // The counterpart of the failure above: a program that does exist gives a true result.
  EXPECT_TRUE(start_detached({"true"}));
}

}  // namespace
}  // namespace orlix::platform::linux_desktop
