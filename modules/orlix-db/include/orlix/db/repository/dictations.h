// The dictation history (`dictations`): one row per finished dictation, stamped with the account's owner key.
// A dictation whose content hash matches a row of the same owner saved within the last 90 seconds is not
// stored again; the earlier row is returned instead.
//   DictationRepository dictations;
//   auto row = dictations.save(conn, owner_key, {.raw_text = raw, .formatted_text = text,
//                                                 .content_type = "email", .content_hash = hash});
//   auto page = dictations.list(conn, owner_key, "a_c", 20, 0);   // "%" and "_" of the fragment are wildcards
// Holds no state but its clock. The lookup and the insert are separate statements, so two saves racing in the
// same instant can both insert. Failures are the database variant of error::Error, unconverted, for the
// callers to wrap.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orlix/core/clock.h"
#include "orlix/core/result.h"
#include "orlix/db/connection.h"
#include "orlix/db/entities/dictation.h"

namespace orlix::db {

// A dictation to store. Absent optional texts are stored as NULL.
struct NewDictation {
  std::string raw_text;
  std::string formatted_text;
  std::string content_type;  // a content-type name, parsed leniently (unknown names give "other")
  float confidence = 0.0F;
  std::optional<std::string> recipient;
  std::optional<std::string> subject;
  std::optional<std::string> language;
  // Lower-case hexadecimal SHA-256 over the dictation's parts, computed by the caller; compared only.
  std::optional<std::string> content_hash;
  std::optional<std::string> source_app;
  std::optional<std::string> source_bundle_id;
  std::optional<std::string> pipeline_version;
  std::optional<std::string> rules_applied;
  std::optional<std::string> model;
};

class DictationRepository {
 public:
  // How far back a save with the same owner and content hash counts as a repeat.
  static constexpr std::chrono::seconds kRepeatWindow{90};

  explicit DictationRepository(const time::Clock& clock = time::system_clock()) : clock_(&clock) {}

  // Returns an existing row of `owner_key` with the same content hash whose `created_at` is at or after
  // now - kRepeatWindow, writing nothing; otherwise (or without a hash) inserts the dictation with
  // `created_at` = now and returns the new row.
  Result<dictation::Model> save(Connection& conn, std::string_view owner_key, const NewDictation& dictation) const;

  // A page of the owner's dictations, newest `created_at` first (then highest id). With `fragment`, only rows
  // whose raw or formatted text is LIKE "%" fragment "%": its own "%" and "_" act as wildcards, and ASCII
  // letters match in either case. Counts beyond the signed 64-bit range are bound as its largest value.
  Result<std::vector<dictation::Model>> list(Connection& conn, std::string_view owner_key,
                                             std::optional<std::string_view> fragment, std::uint64_t limit,
                                             std::uint64_t offset) const;

  // The owner's newest `limit` dictations that name their source application, newest first (then highest id).
  Result<std::vector<dictation::Model>> list_with_source_app(Connection& conn, std::string_view owner_key,
                                                             std::uint64_t limit) const;

  // Deletes the owner's row `id`; whether one was deleted. Another owner's row is never touched.
  Result<bool> delete_by_id(Connection& conn, std::string_view owner_key, std::int64_t id) const;

  // Deletes the owner's rows created strictly before `cutoff`; how many were deleted.
  Result<std::uint64_t> delete_created_before(Connection& conn, std::string_view owner_key,
                                              time::Timestamp cutoff) const;

 private:
  const time::Clock* clock_;
};

}  // namespace orlix::db
