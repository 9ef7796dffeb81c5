// Rows of the fitness tables written straight through their mappings, with the ids the test chooses, for the
// repository tests on a migrated in-memory database.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "entity_test_support.h"
#include "orlix/fitness/exercise.h"
#include "orlix/fitness/fitness_error.h"
#include "orlix/fitness/personal_record.h"
#include "orlix/fitness/workout_session.h"
#include "orlix/fitness/workout_set.h"

namespace orlix::fitness::testing {

using db::testing::at;

template <class M, class R>
void put(db::Connection& conn, const M& mapping, const R& record) {
  auto stored = mapping.insert(conn, mapping.change_set_of(record));
  ASSERT_TRUE(stored.has_value()) << stored.error().to_string();
}

inline void put_exercise(db::Connection& conn, std::int64_t id, std::string name, ExerciseCategory category) {
  put(conn, exercise::kMapping,
      exercise::Model{.id = id, .name = std::move(name), .category = category, .is_custom = true, .user_id = 1,
                      .owner_key = "acct-a", .created_at = at("2024-01-01T00:00:00Z")});
}

inline workout_session::Model session(std::int64_t id, std::string_view started_at) {
  return workout_session::Model{.id = id, .user_id = 1, .owner_key = "acct-a", .sport_type = SportType::Strength,
                                .started_at = at(started_at), .created_at = at(started_at)};
}

inline workout_set::Model set(std::int64_t id, std::int64_t session_id, std::int64_t exercise_id,
                              std::string_view created_at) {
  return workout_set::Model{.id = id, .session_id = session_id, .exercise_id = exercise_id, .set_number = 1,
                            .created_at = at(created_at)};
}

// "1,3,4" from the ids of the records, in their order.
template <class R>
std::string ids_of(const std::vector<R>& records) {
  std::string out;
  for (const auto& r : records) out += (out.empty() ? "" : ",") + std::to_string(r.id);
  return out;
}

// The ids, "none" for an absent record, or the error's text.
template <class R>
std::string outcome(const FitnessResult<std::vector<R>>& r) {
  return r ? ids_of(*r) : r.error().to_string();
}
template <class R>
std::string outcome(const FitnessResult<std::optional<R>>& r) {
  if (!r) return r.error().to_string();
  return *r ? std::to_string((*r)->id) : "none";
}
inline std::string outcome(const FitnessStatus& r) { return r ? "ok" : r.error().to_string(); }

}  // namespace orlix::fitness::testing
