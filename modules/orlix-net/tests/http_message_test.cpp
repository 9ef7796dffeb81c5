#include "orlix/net/http_message.h"

#include <gtest/gtest.h>

namespace orlix::net {
namespace {

TEST(HttpStatusText, CodeAndReasonPhrase) {
  EXPECT_EQ(status_text(404), "404 Not Found");
  EXPECT_EQ(status_text(200), "200 OK");
  EXPECT_EQ(status_text(503), "503 Service Unavailable");
  EXPECT_EQ(status_text(599), "599 <unknown status code>");
}

TEST(HttpJsonBody, AddsTheContentTypeOnlyWhenMissing) {
  HttpRequest plain;
  set_json_body(plain, "{}");
  EXPECT_EQ(plain.body, "{}");
  EXPECT_EQ(find_header(plain.headers, "content-type"), "application/json");
  HttpRequest typed{.headers = {{"Content-Type", "application/merge-patch+json"}}};
  set_json_body(typed, "{}");
  EXPECT_EQ(typed.headers.size(), 1u);
  EXPECT_EQ(find_header(typed.headers, "Content-Type"), "application/merge-patch+json");
}

TEST(HttpSameOrigin, SchemeHostAndPortMustAllMatch) {
  struct Case {
    std::string_view a, b;
    bool same;
  };
  const Case cases[] = {
      {"https://api.example/v2", "https://api.example/v2/transcription/1?x=1", true},
      {"https://API.example/v2", "HTTPS://api.EXAMPLE:443/other", true},
      {"http://127.0.0.1:8080/v2", "http://127.0.0.1:8080/v2/x", true},
      {"http://[::1]:81/v2", "http://[::1]:81/x", true},
      {"https://api.example/v2", "http://api.example/v2", false},
      {"https://api.example/v2", "https://api.example.evil/v2", false},
      {"https://api.example/v2", "https://api.example:8443/v2", false},
      {"http://127.0.0.1:8080/v2", "http://127.0.0.2:8080/v2", false},
      {"https://api.example/v2", "https://user@api.example/v2", false},
      {"https://api.example/v2", "https://api.example@evil.example/v2", false},
      {"https://api.example/v2", "ftp://api.example/v2", false},
      {"https://api.example/v2", "/v2/transcription/1", false},
      {"https://api.example:x/v2", "https://api.example:x/v2", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " " + std::string(c.b));
    EXPECT_EQ(same_origin(c.a, c.b), c.same);
    EXPECT_EQ(same_origin(c.b, c.a), c.same);
  }
}

}  // namespace
}  // namespace orlix::net
