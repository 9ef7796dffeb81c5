// The language model's Interactions API as the tests see it: a loopback HTTP server (127.0.0.1) that answers
// POSTs to kPath with scripted statuses and bodies, can hold a reply until the test releases it, and records
// every request. One shared fake for every test of the language-model client and of the operations built on it.
//   FakeLanguageModelServer model;
//   auto client = GeminiClient::create({.api_key = "k", .model = "gemini-2.5-flash",
//                                       .endpoint = model.endpoint(), .timeout = 2s}, http);
//   model.script({FakeLanguageModelServer::text_reply(R"({"title":"x"})"), {.status = 429}});
//   TestGate& held = model.hold(FakeLanguageModelServer::text_reply("late"));   // answered after held.open()
//   model.request_bodies()[0]["input"] ...
//   model.answer_when("chunk-5", {.status = 500});   // for concurrent requests: chosen by what they ask
// Replies are used in the order scripted, one per request. A request whose "input" holds the marker of a reply
// given with answer_when() or hold_when() takes that reply instead (the first such marker given, once). A request
// with nothing scripted gets 500 with an error body whose message is kUnscriptedMessage, so a test that sends
// more than it scripted fails visibly.
// Safe from any thread; the destructor opens every held reply's gate and waits for the handlers.
#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "orlix/json/value.h"
#include "orlix/net/testing/http_test_server.h"

namespace orlix::ai::testing {

class FakeLanguageModelServer {
 public:
  static constexpr std::string_view kPath = "/v1beta/interactions";
  static constexpr std::string_view kUnscriptedMessage = "no reply scripted for this request";

  FakeLanguageModelServer();

  // The full URL of the Interactions endpoint.
  std::string endpoint() const;

  // Replies for the next requests, after those already scripted.
  void script(std::vector<net::testing::TestHttpReply> replies);
  // Scripts `reply` and holds it: the request it answers waits at the returned gate until the test opens it.
  net::testing::TestGate& hold(net::testing::TestHttpReply reply);
  // `reply` for the first request whose "input" contains `marker`, whatever the order of arrival.
  void answer_when(std::string marker, net::testing::TestHttpReply reply);
  // As answer_when(), and the request waits at the returned gate until the test opens it.
  net::testing::TestGate& hold_when(std::string marker, net::testing::TestHttpReply reply);

  // A 200 reply with a completed interaction whose one "model_output" step holds `text` as one text part.
  static net::testing::TestHttpReply text_reply(std::string_view text);
  // A completed interaction body with the given steps (JSON values), status and id.
  static std::string interaction_body(const json::Value& steps, std::string_view status = "completed");
  // A "model_output" step with one text part per text.
  static json::Value model_output_step(const std::vector<std::string>& texts);
  // An error reply with the provider's error object.
  static net::testing::TestHttpReply error_reply(int status, const json::Value& error);

  // Every request received, in order of arrival.
  std::vector<net::testing::RecordedHttpRequest> requests() const;
  std::size_t request_count() const { return requests().size(); }
  // The bodies of the requests, parsed (a body that is not JSON is a discarded value).
  std::vector<json::Value> request_bodies() const;
  // The largest number of requests that were being answered at the same time.
  std::size_t most_in_flight() const;

 private:
  struct Pending {
    net::testing::TestHttpReply reply;
    net::testing::TestGate* gate = nullptr;
    std::string marker;  // empty for a reply taken in scripted order
  };

  // The reply for a request asking `input`, taken out of the queues.
  Pending take_reply(std::string_view input);

  net::testing::HttpTestServer server_;
  mutable std::mutex mu_;
  std::deque<Pending> pending_;
  std::deque<Pending> by_marker_;
  std::size_t in_flight_ = 0;
  std::size_t most_in_flight_ = 0;
};

}  // namespace orlix::ai::testing
