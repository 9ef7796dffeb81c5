#include <gtest/gtest.h>

#include "url_for_log.h"

namespace orlix::net {
namespace {

TEST(UrlForLog, DropsWhereCredentialsTravel) {
  const struct {
    const char *url, *expect;
  } cases[] = {
      {"https://host/v1/x", "https://host/v1/x"},
      {"https://host:8443/v1/x?key=secret", "https://host:8443/v1/x"},
      {"https://host/#token=secret", "https://host/"},
      {"https://user:secret@host/path", "https://host/path"},
      {"wss://user@host", "wss://host"},
      {"http://host/a@b", "http://host/a@b"},
      {"not a url?x=1", "not a url"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(url_for_log(c.url), c.expect);
  }
}

}  // namespace
}  // namespace orlix::net
