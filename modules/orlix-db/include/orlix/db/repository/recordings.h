// The `recordings` rows of saved audio files, read and written within the signed-in account.
//   RecordingRepository recordings;
//   auto rec = recordings.create(conn, "/data/recordings/a.wav", owner_key, 1234, 5678);
//   auto same = recordings.get_by_id(conn, rec->id, owner_key);   // Result<std::optional<recording::Model>>
// Holds no state but its clock and opens no transaction; the read and the write of mark_pruned are separate
// statements. Database failures come back as the DatabaseMessage variant ("Database error: ...").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orlix/core/clock.h"
#include "orlix/core/result.h"
#include "orlix/db/connection.h"
#include "orlix/db/entities/recording.h"
#include "orlix/db/repository/condition.h"

namespace orlix::db {

namespace recordings {

// "recordings.owner_key = ?" bound to `owner_key`. Rows with a NULL or another account's key never match;
// rows stored before owner scoping are adopted for the current owner elsewhere, never here.
Condition owner_scope_filter(std::string_view owner_key);

}  // namespace recordings

class RecordingRepository {
 public:
  explicit RecordingRepository(const time::Clock& clock = time::system_clock()) : clock_(&clock) {}

  // Inserts a recording of 16000 Hz, 1 channel, stamped with `owner_key`, `created_at` = `updated_at` = now;
  // the asset columns take their defaults. Returns the row as stored.
  Result<recording::Model> create(Connection& conn, std::string file_path, std::string_view owner_key,
                                  std::int64_t duration_ms, std::int64_t file_size_bytes) const;

  // The live (not soft-deleted) recording `id` of `owner_key`, or nullopt.
  Result<std::optional<recording::Model>> get_by_id(Connection& conn, std::int64_t id,
                                                    std::string_view owner_key) const;
  // The live recordings of `owner_key`, newest `created_at` first (then highest id).
  Result<std::vector<recording::Model>> list_active(Connection& conn, std::string_view owner_key) const;

  // Marks the recording's local audio as removed: empty file path, size 0, `updated_at` = `deleted_at` = now,
  // so owner-scoped reads no longer find it. Fails with NotFound "Recording not found" when get_by_id finds
  // nothing (a second prune included).
  Result<recording::Model> mark_pruned(Connection& conn, std::int64_t id, std::string_view owner_key) const;

 private:
  const time::Clock* clock_;
};

}  // namespace orlix::db
