/*
 * Sends a prompt to the Gemini Interactions API and returns the model's text with its usage
 * figures. The generate methods are thin wrappers over create_interaction, which builds the
 * request, sends it, and has parse_interaction pick the answer out of the reply's steps. Each
 * stage that fails ends the call with a provider error: an HTTP error status decides its own
 * failure class, and the other failures count as ambiguous. The client retries nothing itself.
 */
#include "orlix/ai/gemini.h"

#include <algorithm>
#include <array>

#include "orlix/ai/gemini_error.h"
#include "orlix/core/ascii_case.h"
#include "orlix/core/log.h"
#include "orlix/core/white_space.h"
#include "orlix/core/words.h"
#include "orlix/json/writer.h"
#include "orlix/net/http_client.h"

namespace orlix::ai {
namespace {

constexpr std::string_view kGeminiLogTarget = "orlix_ai::gemini";
constexpr std::string_view kProvider = "gemini";

error::Error provider_error(error::ProviderFailureClass failure_class, std::string message) {
  return error::Error::provider(std::string(kProvider), failure_class, std::move(message));
}

// For failures where no HTTP error status tells what went wrong: a broken transport, an unreadable
// reply, an unfinished interaction or one without text.
error::Error ambiguous(std::string message) {
  return provider_error(error::ProviderFailureClass::Ambiguous, std::move(message));
}

// The reader's own text (with its position) rather than the "Serialization error: " display text.
std::string reader_error_text(const error::Error& e) {
  if (const json::JsonError* j = e.json_error()) return j->to_string();
  return e.to_string();
}

// Trimmed, lower-cased and kept only when it is a level the API knows; "minimal" becomes "low" for the
// models that do not take it.
std::optional<std::string> normalise_thinking_level(const std::optional<std::string>& level, std::string_view model) {
  if (!level) return std::nullopt;
  std::string normalised = text::to_ascii_lowercase(text::trim_white_space(*level));
  constexpr std::array<std::string_view, 4> kKnown = {"low", "medium", "high", "minimal"};
  // An unknown level is dropped, not reported, so the request goes out without one.
  if (std::find(kKnown.begin(), kKnown.end(), normalised) == kKnown.end()) return std::nullopt;
  // So " Minimal " is sent as "low" to a model whose name starts with "gemini-3.7" and as
  // "minimal" to the others.
  if (normalised == "minimal" && model.starts_with("gemini-3.7")) return "low";
  return normalised;
}

// Only the listed statuses are refused. One that is not listed goes on to the search for text,
// which still fails if there is none.
bool is_unfinished_status(std::string_view status) {
  constexpr std::array<std::string_view, 5> kUnfinished = {"failed", "cancelled", "incomplete", "in_progress",
                                                           "requires_action"};
  return std::find(kUnfinished.begin(), kUnfinished.end(), status) != kUnfinished.end();
}

// The joined text parts of a "model_output" step; nullopt for any other step.
std::optional<std::string> model_output_text(const json::Value& step) {
  if (!step.is_object()) return std::nullopt;
  const auto type = step.find("type");
  if (type == step.end() || *type != "model_output") return std::nullopt;
  std::string text;
  const auto content = step.find("content");
  // A model output without a content list gives an empty text, not nullopt; parse_interaction
  // passes over both.
  if (content == step.end() || !content->is_array()) return text;
  for (const auto& part : *content) {
    if (!part.is_object()) continue;
    const auto part_type = part.find("type");
    const auto part_text = part.find("text");
    // The string check must come before get_ref below, which throws on a value of another type.
    if (part_type == part.end() || *part_type != "text" || part_text == part.end() || !part_text->is_string()) {
      continue;
    }
    text += part_text->get_ref<const std::string&>();
  }
  return text;
}

}  // namespace

// Unset options are left out of the body rather than written as null. The nested writers append to
// the same string as the outer one, so each must be closed before the outer object gets its next
// field.
std::string InteractionRequest::to_json() const {
  std::string out;
  out.reserve(input.size() + 256);
  json::ObjectWriter body(out);
  body.field_str("model", model);
  body.field_str("input", input);
  if (system_instruction) body.field_str("system_instruction", *system_instruction);
  if (response_schema) {
    json::ObjectWriter format(body.key("response_format"));
    format.field_str("type", "text");
    format.field_str("mime_type", "application/json");
    json::json_value_write_compact(format.key("schema"), *response_schema);
    format.close();
  }
  if (generation_config) {
    json::ObjectWriter config(body.key("generation_config"));
    if (generation_config->temperature) config.field_f32("temperature", *generation_config->temperature);
    if (generation_config->max_output_tokens) {
      config.field_u32("max_output_tokens", *generation_config->max_output_tokens);
    }
    if (generation_config->thinking_level) config.field_str("thinking_level", *generation_config->thinking_level);
    config.close();
  }
  // Written in every request and not taken from the options, so callers cannot change it.
  body.field_bool("store", false);
  body.close();
  return out;
}

Result<std::shared_ptr<GeminiClient>> GeminiClient::create(GeminiClientConfig config,
                                                           std::shared_ptr<net::HttpClient> http) {
  // Checked once, before a client exists, because create_interaction puts the API key in a header
  // of every request to this endpoint.
  if (!net::may_send_credentials(config.endpoint)) {
    return error::Error::configuration(
        "The language-model endpoint must use https (plain http only to this machine), so that the API key "
        "cannot be read on the way");
  }
  return std::shared_ptr<GeminiClient>(new GeminiClient(std::move(config), std::move(http)));
}

InteractionRequest GeminiClient::build_request(std::string_view input, const InteractionOptions& options) const {
  InteractionRequest request{.model = config_.model,
                             .input = std::string(input),
                             .system_instruction = options.system_instruction,
                             .response_schema = options.response_schema};
  GenerationConfig generation;
  // For models whose name starts with "gemini-3" a requested temperature is silently left out.
  if (options.temperature && !config_.model.starts_with("gemini-3")) {
    // Written this way so that NaN passes through (and is then written as null).
    const float t = *options.temperature;
    // Limits the value to 0 through 2: 2.7 becomes 2 and -1 becomes 0. NaN fails both comparisons
    // and so comes out unchanged.
    generation.temperature = t < 0.0f ? 0.0f : t > 2.0f ? 2.0f : t;
  }
  generation.max_output_tokens = options.max_output_tokens;
  generation.thinking_level = normalise_thinking_level(options.thinking_level, config_.model);
  // With no setting left, the whole generation_config object is omitted instead of being sent
  // empty. This can happen even when the caller gave options, for example a lone unknown thinking
  // level.
  if (generation.temperature || generation.max_output_tokens || generation.thinking_level) {
    request.generation_config = std::move(generation);
  }
  return request;
}

Result<InteractionResult> GeminiClient::create_interaction(std::string_view input,
                                                           const InteractionOptions& options) const {
  net::HttpRequest request{.method = net::HttpMethod::Post,
                           .url = config_.endpoint,
                           .headers = {{"Content-Type", "application/json"}, {"x-goog-api-key", config_.api_key}},
                           .body = build_request(input, options).to_json(),
                           .timeout = config_.timeout};
  auto reply = http_->send(request);
  // Without a reply there is no way to tell whether the request was processed, hence the ambiguous
  // class.
  if (!reply) return ambiguous("Interaction transport failed: " + reply.error().to_string());
  // Anything outside 200 to 299 is a failure, and its body is read as an error rather than as an
  // interaction.
  if (reply->status < 200 || reply->status > 299) {
    return provider_error(error::classify_provider_status(reply->status),
                          interactions_error_message(reply->status, reply->body));
  }
  auto response = read_interaction_response(reply->body);
  if (!response) {
    // The reply is described by its length in code points, not quoted.
    return ambiguous("Invalid Interactions API response: " + reader_error_text(response.error()) +
                     "; response_chars=" + std::to_string(text::count_code_points(reply->body)));
  }
  return parse_interaction(*response);
}

Result<InteractionResult> GeminiClient::parse_interaction(const InteractionResponse& response) const {
  // A reply without a status counts as completed.
  const std::string status = response.status.value_or("completed");
  if (is_unfinished_status(status)) return ambiguous("Interaction ended with status " + status);
  std::optional<std::string> text;
  // Walks from the last step back and stops at the first output that is not blank. With the
  // outputs "Draft", "Final" and " ", the result is "Final"; texts of separate steps are never
  // joined.
  for (auto step = response.steps.rbegin(); step != response.steps.rend() && !text; ++step) {
    auto joined = model_output_text(*step);
    if (joined && !text::is_blank(*joined)) text = std::move(joined);
  }
  if (!text) return ambiguous("Interaction returned no model text");
  InteractionResult result{.text = std::move(*text),
                           .model = response.model.value_or(config_.model),
                           .status = status,
                           .interaction_id = response.id,
                           .usage = response.usage};
  log::debug(kGeminiLogTarget,
             "Gemini interaction completed model={} interaction_id={} status={} input_tokens={} output_tokens={} "
             "thought_tokens={}",
             log::untrusted(result.model), log::untrusted(result.interaction_id.value_or("none")),
             log::untrusted(result.status), result.usage.total_input_tokens, result.usage.total_output_tokens,
             result.usage.total_thought_tokens);
  return result;
}

Result<std::string> GeminiClient::generate_text(std::string_view prompt) const {
  // Empty options: no system instruction, schema or generation settings are sent.
  auto result = create_interaction(prompt, {});
  if (!result) return result.error();
  return std::move(result->text);
}

Result<std::string> GeminiClient::generate_text_with_options(std::string_view prompt, std::optional<float> temperature,
                                                             std::optional<std::uint32_t> max_output_tokens) const {
  // The values go on as given; build_request limits the temperature or drops it.
  auto result = create_interaction(prompt, {.temperature = temperature, .max_output_tokens = max_output_tokens});
  if (!result) return result.error();
  return std::move(result->text);
}

namespace gemini {

// Asks for a JSON object but says nothing about its fields.
json::Value default_object_schema() { return json::Value{{"type", "object"}}; }

// Puts a structured answer that cannot be read in the same ambiguous class as an unreadable API
// reply.
error::Error structured_reply_error(const error::Error& read_error, std::string_view reply_text) {
  return ambiguous("Failed to parse structured response: " + reader_error_text(read_error) +
                   "; response_chars=" + std::to_string(text::count_code_points(reply_text)));
}

}  // namespace gemini

}  // namespace orlix::ai
