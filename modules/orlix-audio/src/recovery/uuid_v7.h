// Time-ordered UUIDs (version 7, RFC 9562) in the usual lower-case hyphenated text.
#pragma once

#include <string>

#include "orlix/core/timestamp.h"

namespace orlix::audio {

// 48 bits of Unix milliseconds from `at`, then 74 random bits from the operating system's source.
std::string new_uuid_v7(time::Timestamp at);

}  // namespace orlix::audio
