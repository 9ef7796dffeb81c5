// Structured logging for every module: a level, the writing module's target and an fmt-style message.
//   log::info("orlix_db", "Connecting to database using locator: {}", locator);
//   log::warn(log::kSqlTarget, "slow statement: {} ms", elapsed_ms);
// Events go to the one process-wide Sink that the application installs at start-up, after the installed
// Filter lets them through; events it rejects are dropped before their message is formatted. Until a sink
// is installed nothing is written anywhere. Safe to call from any thread at any time.
// Text that comes from outside the process (the page, a file's content, a device name, an HTTP reply, another
// process's message) goes in through log::untrusted(), so that it can neither start a new line nor send
// escape sequences to a terminal:
//   log::error(kAppTarget, "Clerk bootstrap error: {}", log::untrusted(message));
#pragma once

#include <memory>
#include <string>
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

// Outside text as a format argument, written with its control characters made visible: a backslash as
// "\\", line feed, carriage return and tab as "\n", "\r" and "\t", every other C0 control, DEL and the C1
// controls (U+0080 to U+009F) as "\u{1b}" (hexadecimal code). Everything else is written unchanged. Holds a
// view of the text: use it inside the logging call only.
struct Untrusted {
  std::string_view text;
};
inline Untrusted untrusted(std::string_view text) { return Untrusted{text}; }

// The escaped form that an Untrusted argument is written as.
std::string escape_untrusted(std::string_view text);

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

template <>
struct fmt::formatter<orlix::log::Untrusted> : fmt::formatter<std::string_view> {
  auto format(const orlix::log::Untrusted& u, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(orlix::log::escape_untrusted(u.text), ctx);
  }
};
