#include <optional>
#include <string_view>

#include <gtest/gtest.h>

#include "keyboard/bool_setting.h"

namespace orlix::keyboard {
namespace {

TEST(KeyboardBoolSetting, UnrecognisedTextIsFalseAndOnlyAbsenceTakesTheDefault) {
  const struct {
    std::optional<std::string_view> value;
    bool default_value;
    bool expect;
  } cases[] = {
      {" TRUE ", false, true}, {"1", false, true},     {"On", false, true},     {"yes", false, true},
      {"\u00a0true\t", false, true},  // Unicode white space around counts as space
      {"0", true, false},      {"no", true, false},     {"false", true, false},  {"", true, false},
      {"maybe", true, false},  {"off", true, false},    {"t", true, false},      {"truee", true, false},
      {std::nullopt, true, true}, {std::nullopt, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value ? "\"" + std::string(*c.value) + "\"" : "absent");
    EXPECT_EQ(parse_bool_setting(c.value, c.default_value), c.expect);
  }
}

}  // namespace
}  // namespace orlix::keyboard
