#include "orlix/net/url_parts.h"

#include <gtest/gtest.h>

namespace orlix::net {
namespace {

TEST(ReadUrl, SplitsTheParts) {
  auto parts = read_url("https://u:p@Bucket.Example:8443/k/x?a=1#top");
  ASSERT_TRUE(parts);
  EXPECT_EQ(parts->scheme, "https");
  EXPECT_EQ(parts->user, "u");
  EXPECT_EQ(parts->password, "p");
  EXPECT_EQ(parts->host, "Bucket.Example");
  EXPECT_EQ(parts->port, "8443");
  EXPECT_TRUE(parts->has_query);
  EXPECT_TRUE(parts->has_fragment);
}

TEST(ReadUrl, TellsAbsentPartsFromEmptyOnes) {
  struct Case {
    const char* url;
    bool query, fragment, port;
  };
  const Case cases[] = {
      {"https://h/k", false, false, false},
      {"https://h/k?", true, false, false},
      {"https://h/k?x#", true, true, false},
      {"https://h:443/k?x", true, false, false},  // the default port is dropped
      {"HTTPS://h:444/k", false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    auto parts = read_url(c.url);
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->scheme, "https");
    EXPECT_EQ(parts->has_query, c.query);
    EXPECT_EQ(parts->has_fragment, c.fragment);
    EXPECT_EQ(parts->port.has_value(), c.port);
    EXPECT_FALSE(parts->user);
  }
}

TEST(ReadUrl, RefusesWhatIsNotAnAbsoluteUrl) {
  for (const std::string_view url : {std::string_view("/relative?x"), std::string_view("https://"),
                                     std::string_view("https://h/\0x", 12), std::string_view("")}) {
    SCOPED_TRACE(std::string(url));
    EXPECT_FALSE(read_url(url));
  }
}

}  // namespace
}  // namespace orlix::net
