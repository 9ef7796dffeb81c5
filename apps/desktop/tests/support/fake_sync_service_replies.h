// The JSON replies of the fake sync service, shared by the files of its routes.
//   return fake_sync::refusal(409, "sync_key_epoch_mismatch");
#pragma once

#include <string>
#include <string_view>

#include "orlix/net/testing/http_test_server.h"

namespace orlix::testing::fake_sync {

inline net::testing::TestHttpReply json_reply(int status, std::string body) {
  return {.status = status, .headers = {{"Content-Type", "application/json"}}, .body = std::move(body)};
}

// {"error":code,"message":code} with `status`.
inline net::testing::TestHttpReply refusal(int status, std::string_view code) {
  return json_reply(status, R"({"error":")" + std::string(code) + R"(","message":")" + std::string(code) + R"("})");
}

}  // namespace orlix::testing::fake_sync
