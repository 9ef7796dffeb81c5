// The content security policy of every web view, from the hosts of the shell settings. The directives come in
// a fixed order, each followed by "; " except the last.
//   auto csp = content_security_policy(ShellSettings{});   // "default-src 'self'; script-src 'self' ..."
// Pure function.
#pragma once

#include <string>

#include "shell/shell_settings.h"

namespace orlix::shell {

std::string content_security_policy(const ShellSettings& settings);

}  // namespace orlix::shell
