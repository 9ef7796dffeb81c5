#include "support/fake_backend.h"

namespace orlix::testing {

using net::testing::RecordedHttpRequest;
using net::testing::TestHttpReply;

FakeBackend::FakeBackend(std::string bind_address) : server_(std::move(bind_address)) {
  server_.route("POST", "/api/cloud/token", [this](const RecordedHttpRequest&) {
    std::lock_guard lock(mu_);
    auto& script = scripts_[{"POST", "/api/cloud/token"}];
    if (!script.empty()) {
      auto reply = std::move(script.front());
      script.pop_front();
      return reply;
    }
    ++tokens_minted_;
    return TestHttpReply{.status = 200,
                         .headers = {{"Content-Type", "application/json"}},
                         .body = R"({"token":"op-token-)" + std::to_string(tokens_minted_) +
                                 R"(","expires_at":"2030-01-01T00:00:00Z"})"};
  });
  const TestHttpReply not_found{.status = 404, .body = "not found"};
  for (const char* path : {"/api/cloud/ask", "/api/v1/cloud/ask", "/api/cloud/extract", "/api/v1/cloud/extract",
                           "/api/cloud/format"}) {
    add_route("POST", path, not_found);
  }
  add_route("POST", "/api/cloud/transcribe",
            {.status = 200, .headers = {{"Content-Type", "text/event-stream"}},
             .body = transcript_stream(kDefaultTranscript)});
  add_route("DELETE", "/api/account",
            {.status = 200, .headers = {{"Content-Type", "application/json"}},
             .body = R"({"deleted":true,"local_data_retained":false})"});
  add_route("POST", "/api/auth/refresh", {.status = 401});
}

void FakeBackend::add_route(std::string method, std::string path, TestHttpReply default_reply) {
  server_.route(method, path, [this, key = std::make_pair(method, path), default_reply](const RecordedHttpRequest&) {
    std::lock_guard lock(mu_);
    auto& script = scripts_[key];
    if (script.empty()) return default_reply;
    auto reply = std::move(script.front());
    script.pop_front();
    return reply;
  });
}

std::string FakeBackend::base_url() const { return server_.url(""); }

void FakeBackend::script_token(std::vector<TestHttpReply> replies) { script("POST", "/api/cloud/token", std::move(replies)); }

void FakeBackend::script(std::string method, std::string path, std::vector<TestHttpReply> replies) {
  std::lock_guard lock(mu_);
  auto& queue = scripts_[{std::move(method), std::move(path)}];
  for (auto& reply : replies) queue.push_back(std::move(reply));
}

std::vector<RecordedHttpRequest> FakeBackend::requests(std::string_view path) const {
  std::vector<RecordedHttpRequest> out;
  for (auto& request : server_.requests()) {
    if (path.empty() || request.path == path) out.push_back(std::move(request));
  }
  return out;
}

std::string FakeBackend::transcript_stream(std::string_view text) {
  return "event: transcript\ndata: {\"is_final\":true,\"text\":\"" + std::string(text) +
         "\",\"language\":\"en\",\"confidence\":0.8,\"segments\":[]}\n\n";
}

}  // namespace orlix::testing
