// The application's key/value settings (`settings`). One table serves the whole installation whatever account
// is signed in. Values are opaque text: stored and returned unchanged, never parsed (callers keep plain texts
// or JSON under their own keys, such as "notification_settings").
//   SettingsRepository settings;
//   if (auto s = settings.set(conn, "theme", "dark"); !s) return s.error();
//   auto theme = settings.get(conn, "theme");   // Result<std::optional<std::string>>
// Holds no state but its clock; use from any thread, one connection per call. Failures are the database
// variant of error::Error.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "orlix/core/clock.h"
#include "orlix/core/result.h"
#include "orlix/db/connection.h"

namespace orlix::db {

class SettingsRepository {
 public:
  explicit SettingsRepository(const time::Clock& clock = time::system_clock()) : clock_(&clock) {}

  // The value of `key`, or nullopt when the key has no row. A value stored as anything but text (a BLOB from
  // another writer) reads as the key absent, here and in get_all, with one warn line.
  Result<std::optional<std::string>> get(Connection& conn, std::string_view key) const;

  // Stores `value` under `key` with `updated_at` = now, in one atomic insert-or-update: two first writes of a
  // key at the same moment both succeed and the later one wins. Writes even when the value is unchanged.
  Status set(Connection& conn, std::string_view key, std::string_view value) const;

  // Every key with its value; `updated_at` is left out. No order.
  Result<std::unordered_map<std::string, std::string>> get_all(Connection& conn) const;

 private:
  const time::Clock* clock_;
};

}  // namespace orlix::db
