#include "orlix/ai/testing/fake_language_model_server.h"

namespace orlix::ai::testing {

using net::testing::RecordedHttpRequest;
using net::testing::TestHttpReply;

namespace {

const net::HttpHeaders kJson = {{"Content-Type", "application/json"}};

}  // namespace

FakeLanguageModelServer::FakeLanguageModelServer() {
  server_.route("POST", std::string(kPath), [this](const RecordedHttpRequest&) {
    Pending next;
    {
      std::lock_guard lock(mu_);
      if (pending_.empty()) {
        return error_reply(500, {{"code", 500}, {"status", "INTERNAL"}, {"message", kUnscriptedMessage}});
      }
      next = std::move(pending_.front());
      pending_.pop_front();
    }
    if (next.gate != nullptr) next.gate->wait();
    return next.reply;
  });
}

std::string FakeLanguageModelServer::endpoint() const { return server_.url(kPath); }

void FakeLanguageModelServer::script(std::vector<TestHttpReply> replies) {
  std::lock_guard lock(mu_);
  for (auto& reply : replies) pending_.push_back({std::move(reply), nullptr});
}

net::testing::TestGate& FakeLanguageModelServer::hold(TestHttpReply reply) {
  net::testing::TestGate& gate = server_.make_gate();
  std::lock_guard lock(mu_);
  pending_.push_back({std::move(reply), &gate});
  return gate;
}

TestHttpReply FakeLanguageModelServer::text_reply(std::string_view text) {
  return {.status = 200,
          .headers = kJson,
          .body = interaction_body(json::Value::array({model_output_step({std::string(text)})}))};
}

std::string FakeLanguageModelServer::interaction_body(const json::Value& steps, std::string_view status) {
  return json::Value{{"id", "interaction-1"},
                     {"status", status},
                     {"model", "gemini-test"},
                     {"steps", steps},
                     {"usage", {{"total_input_tokens", 12}, {"total_output_tokens", 5}}}}
      .dump();
}

json::Value FakeLanguageModelServer::model_output_step(const std::vector<std::string>& texts) {
  json::Value content = json::Value::array();
  for (const auto& text : texts) content.push_back({{"type", "text"}, {"text", text}});
  return {{"type", "model_output"}, {"content", std::move(content)}};
}

TestHttpReply FakeLanguageModelServer::error_reply(int status, const json::Value& error) {
  return {.status = status, .headers = kJson, .body = json::Value{{"error", error}}.dump()};
}

std::vector<RecordedHttpRequest> FakeLanguageModelServer::requests() const { return server_.requests(); }

std::vector<json::Value> FakeLanguageModelServer::request_bodies() const {
  std::vector<json::Value> bodies;
  for (const auto& request : requests()) bodies.push_back(json::Value::parse(request.body, nullptr, false));
  return bodies;
}

}  // namespace orlix::ai::testing
