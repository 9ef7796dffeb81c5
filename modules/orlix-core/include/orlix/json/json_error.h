// A failure of a JSON reader: the message, and for readers of text the 1-based line and column where reading
// stopped (line 0 when no position is known, as for readers of already parsed values).
#pragma once

#include <cstddef>
#include <string>

namespace orlix::json {

struct JsonError {
  std::string message;
  std::size_t line = 0;
  std::size_t column = 0;

  // The message, followed by " at line {line} column {column}" when a position is known.
  std::string to_string() const;

  friend bool operator==(const JsonError&, const JsonError&) = default;
};

}  // namespace orlix::json
