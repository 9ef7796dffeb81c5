// The body of a successful reply of the language model's Interactions API, of which the client uses the token
// counts (logged for each completed interaction) and the steps. Every count defaults to 0: a reply without
// `usage`, or a `usage` without some count, reads as zeros; a count given as null, negative or with a fraction
// fails the whole reply.
//   Result<InteractionResponse> r = ai::read_interaction_response(body_text);
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "orlix/core/result.h"
#include "orlix/json/record.h"

namespace orlix::ai {

// Token counts of one interaction.
struct UsageMetadata {
  std::uint64_t total_input_tokens = 0;
  std::uint64_t total_output_tokens = 0;
  std::uint64_t total_thought_tokens = 0;
  std::uint64_t total_cached_tokens = 0;
  std::uint64_t total_cache_write_tokens = 0;
  std::uint64_t total_tool_use_tokens = 0;
  std::uint64_t total_tokens = 0;
};

struct InteractionResponse {
  std::optional<std::string> id;
  std::optional<std::string> model;
  std::optional<std::string> status;
  std::vector<json::Value> steps;  // kept as sent; the client picks the model's output out of them
  UsageMetadata usage;
};

// Reads a successful reply body. Fails with the serialization error of the first reading failure.
Result<InteractionResponse> read_interaction_response(std::string_view body);

}  // namespace orlix::ai

namespace orlix::json {

template <>
struct Record<ai::UsageMetadata> {
  using T = ai::UsageMetadata;
  static constexpr std::string_view name = "UsageMetadata";
  static constexpr auto fields = std::tuple{
      defaulted("total_input_tokens", &T::total_input_tokens),
      defaulted("total_output_tokens", &T::total_output_tokens),
      defaulted("total_thought_tokens", &T::total_thought_tokens),
      defaulted("total_cached_tokens", &T::total_cached_tokens),
      defaulted("total_cache_write_tokens", &T::total_cache_write_tokens),
      defaulted("total_tool_use_tokens", &T::total_tool_use_tokens),
      defaulted("total_tokens", &T::total_tokens),
  };
};

template <>
struct Record<ai::InteractionResponse> {
  using T = ai::InteractionResponse;
  static constexpr std::string_view name = "InteractionResponse";
  static constexpr auto fields = std::tuple{
      optional("id", &T::id),
      optional("model", &T::model),
      optional("status", &T::status),
      defaulted("steps", &T::steps),
      defaulted("usage", &T::usage),
  };
};

}  // namespace orlix::json
