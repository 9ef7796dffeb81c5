// The user's current knowledge in `facts`: for one user and one (subject, predicate) pair at most one row is
// current (its `valid_until` empty); a newer statement closes the current row instead of overwriting it, so
// the table keeps the history with validity intervals.
//   FactRepository facts;
//   auto stored = facts.record_current_fact(conn, user_id, {.source_note_id = 7, .subject = "car",
//                                           .predicate = "color", .value = "red", .source_type = "transcription",
//                                           .confidence = 0.9F});
// Subjects and predicates are compared exactly: callers pass them normalised. Holds no state but its clock.
// Failures are the database variant of error::Error.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orlix/core/clock.h"
#include "orlix/core/result.h"
#include "orlix/db/connection.h"
#include "orlix/db/entities/fact.h"

namespace orlix::db {

struct NewFact {
  std::optional<std::int64_t> source_note_id;
  std::string subject;
  std::string predicate;
  std::string value;
  std::string source_type;
  float confidence = 0.0F;
};

class FactRepository {
 public:
  explicit FactRepository(const time::Clock& clock = time::system_clock()) : clock_(&clock) {}

  // Closes the user's current fact of the same subject and predicate (valid_until = now) and inserts `fact`
  // as the current one (valid_from = created_at = now), both in one transaction of its own, so a failed
  // insert leaves the previous fact current. Values are not compared: restating a value closes and inserts
  // too. A failure to close the found row does not stop the insert. `conn` must not be inside a transaction.
  Result<fact::Model> record_current_fact(Connection& conn, std::int64_t user_id, const NewFact& fact) const;

  // The user's facts of `subject` and `predicate` whose `valid_until` is empty, newest `created_at` first (then
  // highest id). Usually one row; rows that arrived from elsewhere (another device, an older build) may add more.
  Result<std::vector<fact::Model>> list_current_facts(Connection& conn, std::int64_t user_id, std::string_view subject,
                                                      std::string_view predicate) const;

 private:
  const time::Clock* clock_;
};

}  // namespace orlix::db
