// Structured logging for every module: a level, the writing module's target and an fmt-style message.
//   log::info("orlix_db", "Connecting to database using locator: {}", locator);
//   log::warn(log::kSqlTarget, "slow statement: {} ms", elapsed_ms);
// Events go to the one process-wide Sink that the application installs at start-up, after the installed
// Filter lets them through; events it rejects are dropped before their message is formatted. Until a sink
// is installed nothing is written anywhere. Safe to call from any thread at any time.
#pragma once

#include <memory>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "orlix/core/log_filter.h"

namespace orlix::log {

// Where events that passed the filter end up. Called concurrently from every logging thread; must not throw.
class Sink {
 public:
  virtual ~Sink() = default;
  virtual void write(Level level, std::string_view target, std::string_view message) = 0;
};

// Installs the filter and the sink for the rest of the process; they are never destroyed, so logging stays
// valid during static destruction. Returns false, changing nothing, when a sink is already installed.
bool install(Filter filter, std::unique_ptr<Sink> sink);

// Whether an event of `level` from `target` would be written: false until a sink is installed.
bool enabled(Level level, std::string_view target);

// Hands an already formatted event to the sink without consulting the filter; no-op without a sink.
void write(Level level, std::string_view target, std::string_view message);

template <class... Args>
void event(Level level, std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
  if (!enabled(level, target)) return;
  write(level, target, fmt::format(format, std::forward<Args>(args)...));
}

template <class... Args>
void trace(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
  event(Level::Trace, target, format, std::forward<Args>(args)...);
}
template <class... Args>
void debug(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
  event(Level::Debug, target, format, std::forward<Args>(args)...);
}
template <class... Args>
void info(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
  event(Level::Info, target, format, std::forward<Args>(args)...);
}
template <class... Args>
void warn(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
  event(Level::Warn, target, format, std::forward<Args>(args)...);
}
template <class... Args>
void error(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
  event(Level::Error, target, format, std::forward<Args>(args)...);
}

}  // namespace orlix::log
