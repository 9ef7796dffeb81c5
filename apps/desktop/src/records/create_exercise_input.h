// The argument `input` of create_exercise: the exercise's name as typed, and optionally its category key and
// equipment; snake_case keys, other keys ignored.
#pragma once

#include <optional>
#include <string>
#include <tuple>

#include "orlix/json/record.h"

namespace orlix::records {

struct CreateExerciseInput {
  std::string name;
  std::optional<std::string> category;
  std::optional<std::string> equipment;
};

}  // namespace orlix::records

namespace orlix::json {

template <>
struct Record<records::CreateExerciseInput> {
  using T = records::CreateExerciseInput;
  static constexpr std::string_view name = "CreateExerciseInput";
  static constexpr auto fields = std::tuple{required("name", &T::name), optional("category", &T::category),
                                            optional("equipment", &T::equipment)};
};

}  // namespace orlix::json
