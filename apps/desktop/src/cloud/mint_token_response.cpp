/*
 * Reads the reply text through the record's field table, where both fields are required.
 */
#include "cloud/mint_token_response.h"

#include <nlohmann/json.hpp>

#include "orlix/json/convert.h"

namespace orlix::cloud {

Result<MintTokenResponse> read_mint_token_response(std::string_view body) {
  return json::from_text<MintTokenResponse>(body);
}

}  // namespace orlix::cloud
