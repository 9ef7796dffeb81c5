#include "support/fake_backend.h"

namespace orlix::testing {

FakeBackend::FakeBackend() {
  server_.route("POST", "/api/cloud/token", [this](const net::testing::RecordedHttpRequest&) {
    std::lock_guard lock(mu_);
    if (!token_script_.empty()) {
      auto reply = std::move(token_script_.front());
      token_script_.pop_front();
      return reply;
    }
    return net::testing::TestHttpReply{
        .status = 200,
        .headers = {{"Content-Type", "application/json"}},
        .body = R"({"token":"op-token","expires_at":"2030-01-01T00:00:00Z"})"};
  });
}

std::string FakeBackend::base_url() const { return server_.url(""); }

void FakeBackend::script_token(std::vector<net::testing::TestHttpReply> replies) {
  std::lock_guard lock(mu_);
  for (auto& reply : replies) token_script_.push_back(std::move(reply));
}

std::vector<net::testing::RecordedHttpRequest> FakeBackend::requests(std::string_view path) const {
  std::vector<net::testing::RecordedHttpRequest> out;
  for (auto& request : server_.requests()) {
    if (path.empty() || request.path == path) out.push_back(std::move(request));
  }
  return out;
}

}  // namespace orlix::testing
