/*
 * Answers each POST with a reply the test queued beforehand and builds the JSON bodies for such
 * replies. The route handler reads the request's "input", lets take_reply() pick and remove a
 * reply, waits at its gate if it has one, and then sends it. Test threads fill the two queues
 * while handlers empty them, so both queues and the in-flight counters are guarded by mu_.
 */
#include "orlix/ai/testing/fake_language_model_server.h"

#include <algorithm>

namespace orlix::ai::testing {

using net::testing::RecordedHttpRequest;
using net::testing::TestHttpReply;

namespace {

const net::HttpHeaders kJson = {{"Content-Type", "application/json"}};

}  // namespace

FakeLanguageModelServer::FakeLanguageModelServer() {
  server_.route("POST", std::string(kPath), [this](const RecordedHttpRequest& request) {
    // Parsing without exceptions gives a discarded value for a malformed body. That is not an
    // object, so the request is treated as having an empty input.
    const json::Value body = json::Value::parse(request.body, nullptr, false);
    const json::Value input = body.is_object() ? body.value("input", json::Value()) : json::Value();
    Pending next = take_reply(input.is_string() ? input.get_ref<const std::string&>() : std::string());
    // The wait happens without mu_, so that other requests can be answered and the test can script
    // more replies while this one is held.
    if (next.gate != nullptr) next.gate->wait();
    std::lock_guard lock(mu_);
    // Pairs with the increment in take_reply(), so a request held at a gate counts as in flight
    // the whole time.
    --in_flight_;
    return next.reply;
  });
}

FakeLanguageModelServer::Pending FakeLanguageModelServer::take_reply(std::string_view input) {
  std::lock_guard lock(mu_);
  // Counted before a reply is chosen, so requests with nothing scripted count too.
  most_in_flight_ = std::max(most_in_flight_, ++in_flight_);
  // Marked replies come before scripted ones and are searched in the order they were added. With
  // markers "chunk" and "chunk-5" queued in that order, an input holding "chunk-5" takes the
  // first.
  for (auto it = by_marker_.begin(); it != by_marker_.end(); ++it) {
    if (input.find(it->marker) != std::string_view::npos) {
      Pending found = std::move(*it);
      by_marker_.erase(it);
      return found;
    }
  }
  if (pending_.empty()) {
    // No gate is set, so this error goes out at once.
    return {error_reply(500, {{"code", 500}, {"status", "INTERNAL"}, {"message", kUnscriptedMessage}})};
  }
  Pending next = std::move(pending_.front());
  pending_.pop_front();
  return next;
}

std::string FakeLanguageModelServer::endpoint() const { return server_.url(kPath); }

void FakeLanguageModelServer::script(std::vector<TestHttpReply> replies) {
  std::lock_guard lock(mu_);
  for (auto& reply : replies) pending_.push_back({std::move(reply), nullptr});
}

net::testing::TestGate& FakeLanguageModelServer::hold(TestHttpReply reply) {
  // The queue entry keeps only a pointer to the gate, and the test opens it through the returned
  // reference.
  net::testing::TestGate& gate = server_.make_gate();
  std::lock_guard lock(mu_);
  pending_.push_back({std::move(reply), &gate});
  return gate;
}

void FakeLanguageModelServer::answer_when(std::string marker, TestHttpReply reply) {
  std::lock_guard lock(mu_);
  by_marker_.push_back({std::move(reply), nullptr, std::move(marker)});
}

net::testing::TestGate& FakeLanguageModelServer::hold_when(std::string marker, TestHttpReply reply) {
  net::testing::TestGate& gate = server_.make_gate();
  std::lock_guard lock(mu_);
  by_marker_.push_back({std::move(reply), &gate, std::move(marker)});
  return gate;
}

TestHttpReply FakeLanguageModelServer::text_reply(std::string_view text) {
  return {.status = 200,
          .headers = kJson,
          .body = interaction_body(json::Value::array({model_output_step({std::string(text)})}))};
}

// The id, model and token counts (12 in, 5 out) are fixed, so tests can compare against them; only
// steps and status vary.
std::string FakeLanguageModelServer::interaction_body(const json::Value& steps, std::string_view status) {
  return json::Value{{"id", "interaction-1"},
                     {"status", status},
                     {"model", "gemini-test"},
                     {"steps", steps},
                     {"usage", {{"total_input_tokens", 12}, {"total_output_tokens", 5}}}}
      .dump();
}

json::Value FakeLanguageModelServer::model_output_step(const std::vector<std::string>& texts) {
  // Starting from an array rather than a null value makes an empty `texts` serialize as [] instead
  // of null.
  json::Value content = json::Value::array();
  for (const auto& text : texts) content.push_back({{"type", "text"}, {"text", text}});
  return {{"type", "model_output"}, {"content", std::move(content)}};
}

TestHttpReply FakeLanguageModelServer::error_reply(int status, const json::Value& error) {
  return {.status = status, .headers = kJson, .body = json::Value{{"error", error}}.dump()};
}

std::vector<RecordedHttpRequest> FakeLanguageModelServer::requests() const { return server_.requests(); }

std::size_t FakeLanguageModelServer::most_in_flight() const {
  std::lock_guard lock(mu_);
  // A peak over the server's whole life; nothing resets it between scripts.
  return most_in_flight_;
}

std::vector<json::Value> FakeLanguageModelServer::request_bodies() const {
  std::vector<json::Value> bodies;
  // A malformed body still takes its place in the list, so index i here matches index i of
  // requests().
  for (const auto& request : requests()) bodies.push_back(json::Value::parse(request.body, nullptr, false));
  return bodies;
}

}  // namespace orlix::ai::testing
