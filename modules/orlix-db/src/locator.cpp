/*
 * Turns what a user or setting gives as a database location into the text SQLite opens, in three
 * steps. `locator_for` completes loose input into a "sqlite:" locator, `parse_locator` splits that
 * into a path and a mode or returns an error, and `open_text` builds a "file:" URI from the two.
 * So "notes.db" becomes "sqlite:notes.db?mode=rwc", then path "notes.db" with ReadWriteCreate,
 * then "file:notes.db?mode=rwc".
 */
#include "orlix/db/locator.h"

#include <fmt/format.h>

#include "orlix/core/white_space.h"

namespace orlix::db {
namespace {

using error::DbError;
using error::Error;

constexpr std::string_view kScheme = "sqlite:";

Error locator_error(std::string message) { return Error::database(DbError::connection(std::move(message))); }

Result<OpenMode> parse_mode(std::string_view value) {
  if (value == "rwc") return OpenMode::ReadWriteCreate;
  if (value == "rw") return OpenMode::ReadWrite;
  if (value == "ro") return OpenMode::ReadOnly;
  if (value == "memory") return OpenMode::Memory;
  return locator_error(fmt::format("unknown database open mode '{}' (expected rwc, rw, ro or memory)", value));
}

// Inverse of `parse_mode`; the words are also the values SQLite accepts for the `mode` parameter
// of a URI, so the two functions must change together.
const char* mode_text(OpenMode mode) {
  switch (mode) {
    case OpenMode::ReadWriteCreate: return "rwc";
    case OpenMode::ReadWrite: return "rw";
    case OpenMode::ReadOnly: return "ro";
    case OpenMode::Memory: return "memory";
  }
  return "rwc";
}

// Characters that would end or change the path part of a "file:" URI.
std::string uri_escape_path(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  for (char c : path) {
    switch (c) {
      // '%' must be escaped too, or SQLite would decode a file name such as "a%20b.db" to "a
      // b.db".
      case '%': out += "%25"; break;
      case '?': out += "%3F"; break;
      case '#': out += "%23"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

std::string SqliteLocator::open_text() const {
  // The in-memory name is passed on bare, so `mode` has no effect on it.
  if (path == ":memory:") return path;
  // "file://" + an absolute path leaves the URI authority empty, so a path starting with "//" stays a path.
  std::string prefix = path.starts_with('/') ? "file://" : "file:";
  return prefix + uri_escape_path(path) + "?mode=" + mode_text(mode);
}

std::string locator_for(std::string_view text) {
  std::string_view t = text::trim_ascii_white_space(text);
  if (t.starts_with(kScheme)) {
    return t.find('?') != std::string_view::npos ? std::string(t) : std::string(t) + "?mode=rwc";
  }
  if (t.find("://") != std::string_view::npos) return std::string(t);
  return std::string(kScheme) + std::string(t) + "?mode=rwc";
}

Result<SqliteLocator> parse_locator(std::string_view locator) {
  if (!locator.starts_with(kScheme)) {
    return locator_error(fmt::format("unsupported database locator '{}': only sqlite: databases can be opened",
                                     locator));
  }
  std::string_view rest = locator.substr(kScheme.size());
  if (rest.starts_with("//")) rest.remove_prefix(2);

  SqliteLocator parsed;
  std::string_view query;
  // Splitting at the last '?' keeps earlier ones in the path: "sqlite:a?b.db?mode=rwc" names the
  // file "a?b.db".
  if (auto q = rest.rfind('?'); q != std::string_view::npos) {
    query = rest.substr(q + 1);
    rest = rest.substr(0, q);
  }
  if (rest.empty()) return locator_error(fmt::format("database locator '{}' names no database", locator));
  parsed.path = std::string(rest);

  while (!query.empty()) {
    auto amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (pair.empty()) continue;
    auto eq = pair.find('=');
    std::string_view key = pair.substr(0, eq);
    std::string_view value = eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1);
    // A bare "mode" has an empty value and fails in `parse_mode`; of several modes the last wins.
    if (key != "mode") {
      return locator_error(fmt::format("unknown database locator parameter '{}' in '{}'", key, locator));
    }
    auto mode = parse_mode(value);
    if (!mode) return mode.error();
    parsed.mode = *mode;
  }
  return parsed;
}

}  // namespace orlix::db
