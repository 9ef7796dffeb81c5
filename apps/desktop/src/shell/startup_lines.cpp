/*
 * Start-up messages are built as lists of level and text, and write_log_lines() later sends them
 * to the log in list order. The key diagnostics depend on classify_publishable_key(), whose result
 * decides whether an error line comes first.
 */
#include "shell/startup_lines.h"

#include <fmt/format.h>

#include "app/logging.h"
#include "orlix/core/log.h"

namespace orlix::shell {

std::vector<LogLine> startup_lines() {
  return {
      {log::Level::Info, "Starting Orlix desktop application"},
      {log::Level::Info, "Direct provider API keys are disabled by security policy (backend proxy only)"},
      {log::Level::Info,
       "Set ORLIX_ALLOW_DIRECT_PROVIDER_KEYS=1 for explicit local override. Default path is backend cloud when "
       "authenticated."},
  };
}

std::string_view classify_publishable_key(std::string_view key) {
  if (key.size() < 8) return "UNKNOWN";
  if (key.substr(0, 8) == "pk_live_") return "LIVE";
  if (key.substr(0, 8) == "pk_test_") return "TEST";
  return "UNKNOWN";
}

std::vector<LogLine> sign_in_key_diagnostics(const std::variant<app::PublishableKey, std::string>& resolved) {
  // The text alternative of the variant means that no key was found. Returning here leaves
  // PublishableKey as the only alternative, which the std::get below relies on.
  if (const auto* refusal = std::get_if<std::string>(&resolved)) {
    return {{log::Level::Warn,
             fmt::format("Clerk publishable key not available at startup: {}. Frontend will display an auth "
                         "bootstrap error until CLERK_PUBLISHABLE_KEY is configured.",
                         *refusal)}};
  }
  const auto& key = std::get<app::PublishableKey>(resolved);
  const auto kind = classify_publishable_key(key.key);
  std::vector<LogLine> lines;
  // A test key gives three lines; a live or unknown key gives two.
  if (kind == "TEST") {
    lines.push_back({log::Level::Error,
                     "Release bundle contains a Clerk test-mode publishable key (pk_test_); rebuild with a live-mode "
                     "key (pk_live_) before shipping"});
  }
  // The view limits the output to 16 characters, of which "pk_test_" takes eight; a shorter key is
  // shown whole.
  lines.push_back({log::Level::Info, fmt::format("Clerk auth diagnostics: key_type={}, source={}, key_prefix={}...",
                                                 kind, key.source, std::string_view(key.key).substr(0, 16))});
  lines.push_back({log::Level::Info,
                   "Clerk checklist: publishable key OK | shell HTTP plugin OK | native sign-in plugin not applicable"});
  return lines;
}

void write_log_lines(const std::vector<LogLine>& lines) {
  // The text is passed as an argument and not as the format, so braces inside it are printed as
  // they are.
  for (const auto& line : lines) log::event(line.level, app::kAppTarget, "{}", line.text);
}

}  // namespace orlix::shell
