// What the error types of the domain modules (fitness, tasks) share: the payload readers of their variant
// and the display text of their Database kind.
//   database_error_text(Error::database(db_failure))        -> "Database error: Query Error: ..." (shown once)
//   database_error_text(Error::io_message("disk full"))      -> "Database error: IO error: disk full"
// Pure functions; safe on any thread.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "orlix/core/error.h"

namespace orlix::error {

// The text of a module error's Database kind: the database layer's own text when it already reads
// "Database error: ...", otherwise that text behind the prefix.
std::string database_error_text(const Error& e);

// The text a payload variant carries; empty when it carries something else.
template <class... Alternatives>
const std::string& payload_text(const std::variant<Alternatives...>& payload) {
  static const std::string kEmpty;
  const auto* text = std::get_if<std::string>(&payload);
  return text ? *text : kEmpty;
}

// The id a payload variant carries; 0 when it carries something else.
template <class... Alternatives>
std::int64_t payload_id(const std::variant<Alternatives...>& payload) {
  const auto* value = std::get_if<std::int64_t>(&payload);
  return value ? *value : 0;
}

}  // namespace orlix::error
