// Database locators: the text that names the database and how to open it, "sqlite:" + path + "?mode=rwc".
//   locator_for("  /data/orlix.db ")          -> "sqlite:/data/orlix.db?mode=rwc"
//   parse_locator("sqlite:/data/orlix.db?mode=ro") -> {path "/data/orlix.db", ReadOnly}
// Pure functions; safe on any thread.
#pragma once

#include <string>
#include <string_view>

#include "orlix/core/result.h"

namespace orlix::db {

enum class OpenMode {
  ReadWriteCreate,  // "rwc": read-write, the file is created when missing
  ReadWrite,        // "rw": read-write, the file must exist
  ReadOnly,         // "ro"
  Memory,           // "memory": a private in-memory database; nothing touches the disk
};

struct SqliteLocator {
  std::string path;  // taken literally (no percent-decoding); ":memory:" names a private in-memory database
  OpenMode mode = OpenMode::ReadWriteCreate;

  bool in_memory() const { return mode == OpenMode::Memory || path == ":memory:"; }
  // The text for Connection::open: ":memory:", or a "file:" URI carrying the path and the mode.
  std::string open_text() const;
};

// The locator for `text`, trimmed of white space at both ends: a text starting with "sqlite:" is kept,
// with "?mode=rwc" appended when it has no "?"; a text containing "://" (a URL of another kind) is kept; any
// other text is a file path P and becomes "sqlite:" + P + "?mode=rwc".
std::string locator_for(std::string_view text);

// Reads a "sqlite:" locator. The query starts at the last "?", so a path may itself contain "?". "sqlite:"
// may be followed by "//". The only parameter understood is "mode" (rwc, rw, ro or memory; rwc when absent).
// Fails with a Connection error for another scheme, an empty path, an unknown parameter or mode.
Result<SqliteLocator> parse_locator(std::string_view locator);

}  // namespace orlix::db
