// The lines the application writes as it starts, before any window exists: the three start-up lines and the
// sign-in key diagnostics. Built as data so that their order and texts can be checked without a log.
//   write_log_lines(startup_lines());
//   write_log_lines(sign_in_key_diagnostics(app::resolve_publishable_key()));
// Pure functions apart from write_log_lines; safe from any thread.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/publishable_key.h"
#include "orlix/core/log_filter.h"

namespace orlix::shell {

struct LogLine {
  log::Level level;
  std::string text;
  friend bool operator==(const LogLine&, const LogLine&) = default;
};

// "Starting Orlix desktop application" and the two lines on direct provider keys, all INFO.
std::vector<LogLine> startup_lines();

// "LIVE" or "TEST" by the key's first 8 characters ("pk_live_", "pk_test_"); "UNKNOWN" for any other key,
// including every key shorter than 8 characters.
std::string_view classify_publishable_key(std::string_view key);

// For a resolved key: the ERROR line of a test-mode key first, then the diagnostics line (kind, source and
// the key's first 16 characters) and the checklist. For a refusal: the one WARN line carrying its text.
std::vector<LogLine> sign_in_key_diagnostics(const std::variant<app::PublishableKey, std::string>& resolved);

// Writes each line with the application's target.
void write_log_lines(const std::vector<LogLine>& lines);

}  // namespace orlix::shell
