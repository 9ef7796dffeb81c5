/*
 * Returns an error's text with "Database error: " in front, except for the Database and
 * DatabaseMessage kinds.
 */
#include "orlix/core/module_error.h"

namespace orlix::error {

std::string database_error_text(const Error& e) {
  const bool shows_prefix = e.kind() == ErrorKind::Database || e.kind() == ErrorKind::DatabaseMessage;
  return shows_prefix ? e.to_string() : "Database error: " + e.to_string();
}

}  // namespace orlix::error
