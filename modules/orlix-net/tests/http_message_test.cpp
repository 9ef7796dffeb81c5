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

}  // namespace
}  // namespace orlix::net
