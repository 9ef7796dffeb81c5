// Values the ask tests share: the signed-in owner their notes belong to, and a time written as RFC 3339 text.
#pragma once

#include <string_view>

#include "orlix/core/timestamp.h"

namespace orlix::ask::test_values {

inline constexpr const char* kOwner = "auth:https://clerk.example:user_1";

inline time::Timestamp at(std::string_view text) { return *time::parse_rfc3339(text); }

}  // namespace orlix::ask::test_values
