/*
 * Checks which strings count as an enabled flag, first on plain values and then through a real
 * environment variable. A value must match an accepted word as a whole once its outer whitespace
 * and case are ignored.
 */
#include "app/env_flag.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace orlix::app {
namespace {

struct TruthyCase {
  const char* value;
  bool truthy;
};

// The outer whitespace includes Unicode spaces such as U+00A0 and U+3000, while a space inside a
// word, as in "o n", makes it false.
TEST(EnvFlagTest, TruthyValuesAfterTrimmingAndLowerCasing) {
  const TruthyCase cases[] = {
      {"1", true},       {"true", true},   {"yes", true},      {"on", true},         {" Yes ", true},
      {"ON", true},      {"\tTrUe\n", true}, {"\u00a0on\u3000", true},
      {"0", false},      {"false", false}, {"", false},        {"   ", false},        {"enable", false},
      {"y es", false},   {"yes!", false},  {"2", false},       {"truee", false},     {"o n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("value=\"") + c.value + "\"");
    EXPECT_EQ(is_truthy_env_value(c.value), c.truthy);
  }
}

TEST(EnvFlagTest, ReadsTheVariable) {
  constexpr const char* kName = "ORLIX_ENV_FLAG_TEST";
  {
    // Each block ends its override before the next one sets the same variable.
    orlix::testing::ScopedEnv unset(kName, std::nullopt);
    EXPECT_FALSE(env_flag_is_set(kName));
  }
  {
    orlix::testing::ScopedEnv on(kName, " Yes ");
    EXPECT_TRUE(env_flag_is_set(kName));
  }
  {
    orlix::testing::ScopedEnv off(kName, "0");
    EXPECT_FALSE(env_flag_is_set(kName));
  }
  {
    // Not valid UTF-8: treated like a value that is not truthy, whatever follows.
    orlix::testing::ScopedEnv broken(kName, std::string("\xff") + "yes");
    EXPECT_FALSE(env_flag_is_set(kName));
  }
}

}  // namespace
}  // namespace orlix::app
