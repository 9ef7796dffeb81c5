// The backend's reply to an operation-token request: "token" (the short-lived token sent to the AI and
// transcription endpoints) and "expires_at" (required; its value is not read).
//   Result<cloud::MintTokenResponse> r = cloud::read_mint_token_response(body);
// Holds a json::Value, so it includes the full JSON header: include it from the cloud client's sources only.
#pragma once

#include <string>
#include <string_view>
#include <tuple>

#include <nlohmann/json.hpp>

#include "orlix/core/result.h"
#include "orlix/json/record.h"
#include "orlix/json/value.h"

namespace orlix::cloud {

struct MintTokenResponse {
  std::string token;
  json::Value expires_at;
};

// Fails with the serialization error of the first reading failure.
Result<MintTokenResponse> read_mint_token_response(std::string_view body);

}  // namespace orlix::cloud

namespace orlix::json {

template <>
struct Record<cloud::MintTokenResponse> {
  using T = cloud::MintTokenResponse;
  static constexpr std::string_view name = "MintTokenResponse";
  static constexpr auto fields = std::tuple{required("token", &T::token), required("expires_at", &T::expires_at)};
};

}  // namespace orlix::json
