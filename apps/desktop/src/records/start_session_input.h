// The argument `input` of `start_workout`: the session's name as typed and its sport key, each optional
// (absent or null); snake_case keys, other keys ignored.
#pragma once

#include <optional>
#include <string>
#include <tuple>

#include "orlix/json/record.h"

namespace orlix::records {

struct StartSessionInput {
  std::optional<std::string> name;
  std::optional<std::string> sport_type;
};

}  // namespace orlix::records

namespace orlix::json {

template <>
struct Record<records::StartSessionInput> {
  using T = records::StartSessionInput;
  static constexpr std::string_view name = "StartSessionInput";
  static constexpr auto fields = std::tuple{optional("name", &T::name), optional("sport_type", &T::sport_type)};
};

}  // namespace orlix::json
