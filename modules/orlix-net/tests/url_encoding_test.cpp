#include "orlix/net/url_encoding.h"

#include <gtest/gtest.h>

namespace orlix::net {
namespace {

TEST(PercentEncodePathSegment, KeepsOnlyUnreservedCharacters) {
  struct Case {
    std::string_view in, out;
  };
  const Case cases[] = {
      {"live-1_A.b~9", "live-1_A.b~9"},
      {"a/b", "a%2Fb"},
      {"x?y#z", "x%3Fy%23z"},
      {"..", "%2E%2E"},
      {".", "%2E"},
      {"...", "..."},
      {"%20 +", "%2520%20%2B"},
      {"\xC3\xA9", "%C3%A9"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(percent_encode_path_segment(c.in), c.out);
  }
}

}  // namespace
}  // namespace orlix::net
