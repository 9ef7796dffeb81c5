// Which addresses the opener hands to the user's own applications: http and https addresses with a host,
// mailto and tel addresses with something after the colon. Anything else (file:, javascript:, custom schemes,
// addresses with spaces or control characters) is refused, so a page cannot make the desktop run local files.
//   auto url = checked_opener_url("https://example.org");   // the address, or a validation error
// Pure function.
#pragma once

#include <string>
#include <string_view>

#include "orlix/core/result.h"

namespace orlix::shell {

// The address unchanged when it may be opened; otherwise a validation error "URL not allowed: <address>".
Result<std::string> checked_opener_url(std::string_view url);

}  // namespace orlix::shell
