// The direct language-model client: one prompt and a few options become one request to the Interactions API,
// sent once, and the model's text comes back with the reply's metadata. No retries: every failure is a provider
// error ("gemini") whose failure class tells the caller whether another try may help.
//   auto client = GeminiClient::create({.api_key = key, .model = "gemini-2.5-flash", .endpoint = url}, http);
//   auto r = (*client)->create_interaction(prompt, {.max_output_tokens = 1024,
//                                                   .response_schema = gemini::default_object_schema()});
// The API key travels only in the "x-goog-api-key" header; it is never logged nor put in an error text, and a
// client refuses an endpoint where it could be read on the way (plain http to another machine).
// Calls block the calling thread for the whole exchange. A client is immutable and safe to share between
// threads.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "orlix/ai/interaction_response.h"
#include "orlix/core/result.h"
#include "orlix/json/value.h"

namespace orlix::net {
class HttpClient;
}

namespace orlix::ai {

struct GeminiClientConfig {
  std::string api_key;
  std::string model;     // sent as "model"; also decides the temperature and thinking-level rules
  std::string endpoint;  // the full URL of the Interactions endpoint
  std::optional<std::string> thinking_level;  // default level that callers copy into their options
  std::uint32_t max_output_tokens = 8192;     // default limit that callers copy into their options
  std::chrono::milliseconds timeout{30'000};  // the whole exchange, from connecting until the body is read
};

// What one call asks for beyond the prompt; everything absent by default.
struct InteractionOptions {
  std::optional<std::string> system_instruction;
  std::optional<std::string> thinking_level;  // "low", "medium", "high" or "minimal", any case and blanks
  std::optional<float> temperature;           // clamped to 0..2; never sent to "gemini-3..." models
  std::optional<std::uint32_t> max_output_tokens;
  std::optional<json::Value> response_schema;  // asks for JSON output following this schema
};

// "generation_config" of a request; each member is left out of the body when unset.
struct GenerationConfig {
  std::optional<float> temperature;  // written as null when not finite
  std::optional<std::uint32_t> max_output_tokens;
  std::optional<std::string> thinking_level;
};

// One request body as build_request() decides it.
struct InteractionRequest {
  std::string model;
  std::string input;
  std::optional<std::string> system_instruction;
  // The schema of "response_format" ({"type":"text","mime_type":"application/json","schema":...}).
  std::optional<json::Value> response_schema;
  std::optional<GenerationConfig> generation_config;

  // Compact JSON, keys in the order model, input, system_instruction, response_format, generation_config,
  // store (always false); the schema's object keys in ascending order.
  std::string to_json() const;
};

struct InteractionResult {
  std::string text;  // the model's text, untrimmed
  std::string model;   // the reply's model, else the client's
  std::string status;  // the reply's status, else "completed"
  std::optional<std::string> interaction_id;
  UsageMetadata usage;
};

class GeminiClient {
 public:
  // Fails with a configuration error when the endpoint is not https and not a plain http address of this
  // machine (the API key could be read on the way). `http` carries every exchange.
  static Result<std::shared_ptr<GeminiClient>> create(GeminiClientConfig config, std::shared_ptr<net::HttpClient> http);

  const std::string& model() const { return config_.model; }
  const std::optional<std::string>& thinking_level() const { return config_.thinking_level; }
  std::uint32_t max_output_tokens() const { return config_.max_output_tokens; }

  // The request for `input` and `options`; no side effect.
  InteractionRequest build_request(std::string_view input, const InteractionOptions& options) const;

  // build_request, one POST, then parse_interaction. Failures ("gemini" provider errors):
  //   "Interaction transport failed: {}" (no connection, timeout)              Ambiguous
  //   "Interactions API error ({status}): {detail}" for a non-2xx reply        404/429 SafeToRetry, 5xx Ambiguous,
  //                                                                            else Terminal
  //   "Invalid Interactions API response: {}; response_chars={}"               Ambiguous
  //   and those of parse_interaction.
  Result<InteractionResult> create_interaction(std::string_view input, const InteractionOptions& options) const;

  // The model's text out of a 2xx reply: the last "model_output" step whose joined text parts are not blank.
  // "Interaction ended with status {}" for failed, cancelled, incomplete, in_progress and requires_action;
  // "Interaction returned no model text" when no step gives text. Both Ambiguous.
  Result<InteractionResult> parse_interaction(const InteractionResponse& response) const;

  // create_interaction with no options; the text alone.
  Result<std::string> generate_text(std::string_view prompt) const;
  // create_interaction with only a temperature and an output-token limit; the text alone.
  Result<std::string> generate_text_with_options(std::string_view prompt, std::optional<float> temperature,
                                                 std::optional<std::uint32_t> max_output_tokens) const;

 private:
  GeminiClient(GeminiClientConfig config, std::shared_ptr<net::HttpClient> http)
      : config_(std::move(config)), http_(std::move(http)) {}

  GeminiClientConfig config_;
  std::shared_ptr<net::HttpClient> http_;
};

namespace gemini {

// {"type": "object"}: JSON output without a field list.
json::Value default_object_schema();

// The provider error of a structured reply that does not read as the expected record:
// "Failed to parse structured response: {reader error}; response_chars={characters of the reply}", Ambiguous.
error::Error structured_reply_error(const error::Error& read_error, std::string_view reply_text);

}  // namespace gemini

}  // namespace orlix::ai
