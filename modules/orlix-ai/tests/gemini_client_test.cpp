// The language-model client: the request bodies it builds, and what it makes of the replies of the loopback
// fake Interactions API.
#include "orlix/ai/gemini.h"

#include <gtest/gtest.h>

#include <chrono>

#include "orlix/ai/testing/fake_language_model_server.h"
#include "orlix/core/testing/log_capture.h"
#include "orlix/net/curl_http_client.h"

namespace orlix::ai {
namespace {

using namespace std::chrono_literals;
using error::ProviderFailureClass;
using net::testing::TestHttpReply;
using testing::FakeLanguageModelServer;

// A distinctive value, because the tests search error texts, request bodies, queries and log lines
// for it; a short or common word could turn up there by chance.
constexpr std::string_view kApiKey = "test-key-9f2c7d1e";

// Gives a null pointer after recording a failure when creation is refused. A fatal ASSERT cannot
// be used here, since it returns void from the enclosing function, so the table tests check the
// pointer themselves before using it. The default endpoint serves tests that only build a body;
// tests that send something pass the address of their own fake server.
std::shared_ptr<GeminiClient> client_for(std::string model, std::string endpoint = "https://models.example/v1",
                                         std::optional<std::string> thinking_level = std::nullopt,
                                         std::chrono::milliseconds timeout = 2'000ms) {
  auto client = GeminiClient::create({.api_key = std::string(kApiKey),
                                      .model = std::move(model),
                                      .endpoint = std::move(endpoint),
                                      .thinking_level = std::move(thinking_level),
                                      .max_output_tokens = 4096,
                                      .timeout = timeout},
                                     std::make_shared<net::CurlHttpClient>());
  EXPECT_TRUE(client) << client.error().to_string();
  return client ? *client : nullptr;
}

// Bodies are compared as whole strings, so member order and number format count as much as the
// values. Temperature is clamped to 0 through 2 (3.5 becomes 2.0, -1 becomes 0.0), and NaN is
// written as null. The model name also matters: the gemini-3-pro rows drop the temperature, and
// "minimal" becomes "low" for gemini-3.7-flash but stays for gemini-3. When nothing is left to put
// in generation_config, the member itself is left out rather than sent empty.
TEST(GeminiBuildRequest, WritesTheBodyTheOptionsCallFor) {
  // Keys are given out of alphabetical order on purpose: the expected body has them sorted,
  // "properties" before "required" and "a" before "b", while the array ["b","a"] must keep its
  // order, as arrays are ordered data.
  const json::Value schema = {{"type", "object"}, {"required", {"b", "a"}}, {"properties", {{"b", 1}, {"a", 2}}}};
  const struct {
    const char* name;
    std::string model;
    InteractionOptions options;
    std::string_view body;
  } cases[] = {
      {"no_options", "gemini-2.5-flash", {}, R"({"model":"gemini-2.5-flash","input":"Hi \"there\"","store":false})"},
      {"temperature_above_two_is_two", "gemini-2.5-flash", {.temperature = 3.5f},
       R"({"model":"gemini-2.5-flash","input":"Hi \"there\"","generation_config":{"temperature":2.0},"store":false})"},
      {"temperature_below_zero_is_zero", "gemini-2.5-flash", {.temperature = -1.0f},
       R"({"model":"gemini-2.5-flash","input":"Hi \"there\"","generation_config":{"temperature":0.0},"store":false})"},
      {"gemini_3_takes_no_temperature", "gemini-3-pro", {.temperature = 0.7f},
       R"({"model":"gemini-3-pro","input":"Hi \"there\"","store":false})"},
      {"gemini_3_keeps_the_rest_of_the_config", "gemini-3-pro", {.temperature = 0.7f, .max_output_tokens = 64},
       R"({"model":"gemini-3-pro","input":"Hi \"there\"","generation_config":{"max_output_tokens":64},"store":false})"},
      {"thinking_level_trimmed_and_lowered", "gemini-2.5-flash", {.thinking_level = " High "},
       R"({"model":"gemini-2.5-flash","input":"Hi \"there\"","generation_config":{"thinking_level":"high"},"store":false})"},
      {"unknown_thinking_level_dropped", "gemini-2.5-flash", {.thinking_level = "extreme"},
       R"({"model":"gemini-2.5-flash","input":"Hi \"there\"","store":false})"},
      {"blank_thinking_level_dropped", "gemini-2.5-flash", {.thinking_level = "  "},
       R"({"model":"gemini-2.5-flash","input":"Hi \"there\"","store":false})"},
      {"minimal_is_low_for_gemini_3_7", "gemini-3.7-flash", {.thinking_level = "minimal"},
       R"({"model":"gemini-3.7-flash","input":"Hi \"there\"","generation_config":{"thinking_level":"low"},"store":false})"},
      {"minimal_stays_for_gemini_3", "gemini-3", {.thinking_level = "MINIMAL"},
       R"({"model":"gemini-3","input":"Hi \"there\"","generation_config":{"thinking_level":"minimal"},"store":false})"},
      {"every_option_in_order", "gemini-2.5-flash",
       {.system_instruction = "Be brief.", .thinking_level = "low", .temperature = 0.25f, .max_output_tokens = 1024,
        .response_schema = schema},
       R"({"model":"gemini-2.5-flash","input":"Hi \"there\"","system_instruction":"Be brief.",)"
       R"("response_format":{"type":"text","mime_type":"application/json",)"
       R"("schema":{"properties":{"a":2,"b":1},"required":["b","a"],"type":"object"}},)"
       R"("generation_config":{"temperature":0.25,"max_output_tokens":1024,"thinking_level":"low"},"store":false})"},
      {"not_a_number_temperature_is_null", "gemini-2.5-flash", {.temperature = std::nanf("")},
       R"({"model":"gemini-2.5-flash","input":"Hi \"there\"","generation_config":{"temperature":null},"store":false})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The model is fixed when a client is created, and it decides which options survive, so each
    // row needs its own client.
    auto client = client_for(c.model);
    ASSERT_NE(client, nullptr);
    // The client itself is set up with a limit of 4096 output tokens, yet the row without options
    // expects no generation_config: build_request writes just the options passed to it, not the
    // client's defaults.
    EXPECT_EQ(client->build_request("Hi \"there\"", c.options).to_json(), c.body);
  }
}

TEST(GeminiClientCreate, RefusesToSendTheKeyOverPlainHttpToAnotherMachine) {
  const struct {
    std::string_view endpoint;
    bool accepted;
  } cases[] = {
      {"https://generativelanguage.example/v1beta/interactions", true},
      {"http://127.0.0.1:8080/v1beta/interactions", true},
      {"http://localhost:8080/v1beta/interactions", true},
      {"http://models.example/v1beta/interactions", false},
      {"ftp://127.0.0.1/v1beta/interactions", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.endpoint);
    auto client = GeminiClient::create({.api_key = std::string(kApiKey), .model = "m", .endpoint = std::string(c.endpoint)},
                                       std::make_shared<net::CurlHttpClient>());
    EXPECT_EQ(static_cast<bool>(client), c.accepted);
    if (!client) {
      EXPECT_EQ(client.error().kind(), error::ErrorKind::Configuration);
      // The refused configuration holds the key, so its error text must not repeat it.
      EXPECT_EQ(client.error().to_string().find(kApiKey), std::string::npos);
    }
  }
}

// Two statuses are in play: the HTTP one, and the interaction's own inside a 200 body. A 200 whose
// interaction is "in_progress" fails even though it carries text, while a status the client does
// not know, such as "archived", is read normally. Text comes from the last model output that has
// any: in the second row the blank output and the thought are passed over and "first" is returned.
// Parts of one output are joined untrimmed, "  Hello" and " world \n" giving "  Hello world \n".
TEST(GeminiCreateInteraction, TurnsEachReplyIntoTextOrAClassifiedError) {
  // The HTTP status stays 200 here whatever the interaction status is, so a failure in these rows
  // can come just from the body.
  const auto completed = [](const json::Value& steps, std::string_view status = "completed") {
    return TestHttpReply{.status = 200, .body = FakeLanguageModelServer::interaction_body(steps, status)};
  };
  const auto output = [](std::vector<std::string> texts) { return FakeLanguageModelServer::model_output_step(texts); };
  // Plain ASCII, so size(), which counts bytes, equals the number of characters the error message
  // reports, here 50.
  const std::string html = "<html><body><h1>502 Bad Gateway</h1></body></html>";
  // An empty message marks a row that must succeed, and then text is compared; otherwise text is
  // ignored and message and failure_class are compared.
  const struct {
    const char* name;
    TestHttpReply reply;
    std::string text;  // when the call succeeds
    std::string message;  // when it fails
    // Rows that leave this out expect Ambiguous: unfinished interactions, replies without text,
    // unreadable bodies, and the 502 and 503 errors. Of the others, 404 and 429 are SafeToRetry
    // and 400 is Terminal.
    ProviderFailureClass failure_class = ProviderFailureClass::Ambiguous;
  } cases[] = {
      {"two_parts_joined_untrimmed", completed(json::Value::array({output({"  Hello", " world \n"})})),
       "  Hello world \n"},
      {"blank_last_output_gives_the_previous_one",
       completed(json::Value::array({output({"first"}), {{"type", "thought"}}, output({" \n\t"})})), "first"},
      {"other_parts_and_steps_skipped",
       completed(json::Value::array({output({"kept"}), {{"type", "model_output"}, {"content", {42, {{"type", "image"}}}}},
                                     {{"type", "model_output"}, {"content", {{{"type", "text"}, {"text", 7}}}}}})),
       "kept"},
      {"in_progress_with_text_fails", completed(json::Value::array({output({"partial"})}), "in_progress"), "",
       "Interaction ended with status in_progress"},
      {"requires_action_fails", completed(json::Value::array({output({"x"})}), "requires_action"), "",
       "Interaction ended with status requires_action"},
      {"unknown_status_is_read", completed(json::Value::array({output({"done"})}), "archived"), "done"},
      {"status_compared_with_its_case", completed(json::Value::array({output({"done"})}), "FAILED"), "done"},
      {"no_text", completed(json::Value::array({{{"type", "thought"}}})), "", "Interaction returned no model text"},
      {"non_json_success_body", {.status = 200, .body = "hello"}, "",
       "Invalid Interactions API response: expected value at line 1 column 1; response_chars=5"},
      {"not_found_may_be_retried",
       FakeLanguageModelServer::error_reply(404, {{"code", 404}, {"status", "NOT_FOUND"}, {"message", "no model"}}),
       "", "Interactions API error (404 Not Found): 404 NOT_FOUND: no model", ProviderFailureClass::SafeToRetry},
      {"quota_may_be_retried",
       FakeLanguageModelServer::error_reply(429, {{"code", 429}, {"status", "RESOURCE_EXHAUSTED"}, {"message", "Quota"}}),
       "", "Interactions API error (429 Too Many Requests): 429 RESOURCE_EXHAUSTED: Quota",
       ProviderFailureClass::SafeToRetry},
      {"bad_request_is_terminal",
       FakeLanguageModelServer::error_reply(400, {{"code", 400}, {"status", "INVALID_ARGUMENT"}, {"message", "Bad"}}),
       "", "Interactions API error (400 Bad Request): 400 INVALID_ARGUMENT: Bad", ProviderFailureClass::Terminal},
      {"unavailable_without_code_takes_the_http_status",
       FakeLanguageModelServer::error_reply(503, {{"status", "UNAVAILABLE"}, {"message", "overloaded"}}), "",
       "Interactions API error (503 Service Unavailable): 503 UNAVAILABLE: overloaded"},
      {"html_error_page_counted_in_characters", {.status = 502, .headers = {{"Content-Type", "text/html"}}, .body = html},
       "", "Interactions API error (502 Bad Gateway): non-JSON provider error body (" + std::to_string(html.size()) +
               " chars)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new server for each row keeps a reply left unused by one row from answering the next.
    FakeLanguageModelServer model;
    model.script({c.reply});
    auto client = client_for("gemini-2.5-flash", model.endpoint());
    ASSERT_NE(client, nullptr);
    auto result = client->create_interaction("prompt", {});
    if (c.message.empty()) {
      ASSERT_TRUE(result) << result.error().to_string();
      EXPECT_EQ(result->text, c.text);
      // Skips the failure checks below, which would read an error that a successful result does
      // not have.
      continue;
    }
    ASSERT_FALSE(result) << result->text;
    const error::ProviderFailure* failure = result.error().provider_failure();
    // Must be fatal, as the pointer is dereferenced next; a null here means the error is not a
    // provider failure at all.
    ASSERT_NE(failure, nullptr) << result.error().to_string();
    EXPECT_EQ(failure->provider, "gemini");
    EXPECT_EQ(failure->message, c.message);
    EXPECT_EQ(failure->failure_class, c.failure_class);
  }
}

// The first reply names "gemini-test", which differs from the client's model, so the result shows
// that the reply's value wins. The second has steps and nothing else: the model then falls back to
// the client's, the status to "completed", and the id stays absent instead of becoming an empty
// string.
TEST(GeminiCreateInteraction, ReportsTheReplysMetadataOrTheClientsModel) {
  FakeLanguageModelServer model;
  // Replies are handed out in the order listed, so the full one must come first to match the two
  // calls below.
  model.script({FakeLanguageModelServer::text_reply("ok"),
                {.status = 200, .body = R"({"steps":[{"type":"model_output","content":[{"type":"text","text":"x"}]}]})"}});
  auto client = client_for("gemini-2.5-flash", model.endpoint());
  auto full = client->create_interaction("p", {});
  ASSERT_TRUE(full) << full.error().to_string();
  EXPECT_EQ(full->model, "gemini-test");
  EXPECT_EQ(full->status, "completed");
  EXPECT_EQ(full->interaction_id, "interaction-1");
  EXPECT_EQ(full->usage.total_input_tokens, 12u);
  auto bare = client->create_interaction("p", {});
  ASSERT_TRUE(bare) << bare.error().to_string();
  EXPECT_EQ(bare->model, "gemini-2.5-flash");
  EXPECT_EQ(bare->status, "completed");
  EXPECT_EQ(bare->interaction_id, std::nullopt);
}

// The reply is held back while the client gives up after 300 ms. A timeout does not tell whether
// the request was carried out, which is why Ambiguous is expected and not SafeToRetry.
TEST(GeminiCreateInteraction, AReplyHeldPastTheTimeoutIsAnAmbiguousTransportError) {
  FakeLanguageModelServer model;
  net::testing::TestGate& held = model.hold(FakeLanguageModelServer::text_reply("too late"));
  auto client = client_for("gemini-2.5-flash", model.endpoint(), std::nullopt, 300ms);
  auto result = client->create_interaction("prompt", {});
  // Opened before the first ASSERT, since a failing ASSERT leaves the test at once and would skip
  // this, with the reply still held.
  held.open();
  ASSERT_FALSE(result);
  const error::ProviderFailure* failure = result.error().provider_failure();
  ASSERT_NE(failure, nullptr) << result.error().to_string();
  EXPECT_EQ(failure->failure_class, ProviderFailureClass::Ambiguous);
  // Just the start is compared, because libcurl goes on with the elapsed milliseconds and byte
  // counts, which change from run to run.
  EXPECT_TRUE(failure->message.starts_with("Interaction transport failed: Operation timed out")) << failure->message;
}

TEST(GeminiCreateInteraction, SendsTheKeyOnlyInItsHeader) {
  // Declared before the server and the client, so that lines logged from their construction
  // onwards are captured too.
  log::testing::LogCapture logs;
  FakeLanguageModelServer model;
  // One success and one refusal, so that the search for the key covers both the normal path and
  // the error path.
  model.script({FakeLanguageModelServer::text_reply("fine"),
                FakeLanguageModelServer::error_reply(403, {{"code", 403}, {"message", "key rejected"}})});
  auto client = client_for("gemini-2.5-flash", model.endpoint(), "High");
  ASSERT_TRUE(client->generate_text("Say something"));
  auto rejected = client->generate_text_with_options("Again", 0.1f, 4096);
  ASSERT_FALSE(rejected);
  EXPECT_EQ(rejected.error().to_string().find(kApiKey), std::string::npos);

  const auto requests = model.requests();
  // Fatal because requests[0] and requests[1] are indexed further down.
  ASSERT_EQ(requests.size(), 2u);
  for (const auto& request : requests) {
    EXPECT_EQ(net::find_header(request.headers, "x-goog-api-key"), kApiKey);
    EXPECT_EQ(net::find_header(request.headers, "Content-Type"), "application/json");
    EXPECT_EQ(request.body.find(kApiKey), std::string::npos);
    EXPECT_EQ(request.query.find(kApiKey), std::string::npos);
  }
  // generate_text sends no options, not even the client's default thinking level.
  EXPECT_EQ(requests[0].body, R"({"model":"gemini-2.5-flash","input":"Say something","store":false})");
  // The temperature is a float, and 0.1f widened to double would print as 0.10000000149...; the
  // body must show the short form 0.1. The client's "High" thinking level is missing here as well,
  // as this call passes just a temperature and a token limit.
  EXPECT_EQ(requests[1].body, R"({"model":"gemini-2.5-flash","input":"Again",)"
                              R"("generation_config":{"temperature":0.1,"max_output_tokens":4096},"store":false})");

  // Without this check the loop below would pass on an empty capture and prove nothing about the
  // key.
  ASSERT_FALSE(logs.lines().empty()) << "the exchange and the completed interaction are logged";
  for (const auto& line : logs.lines()) EXPECT_EQ(line.message.find(kApiKey), std::string::npos) << line.message;
}

}  // namespace
}  // namespace orlix::ai
