// Conversions of row lists into what commands return, and the small collection steps handlers share. Every
// conversion keeps the order of its input.
//   auto lists = commands::list_models_to_responses(std::move(rows));
//   auto claimed = commands::claim_pending_transcriptions(std::move(pending),
//       [&](std::int64_t note_id) { return state.capture().claim_note_transcription(note_id); });
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "records/command_replies.h"
#include "records/list_item_response.h"
#include "records/list_response.h"
#include "records/set_response.h"
#include "orlix/core/expected.h"
#include "orlix/core/result.h"
#include "orlix/db/entities/list.h"
#include "orlix/db/entities/list_item.h"
#include "orlix/db/entities/project.h"
#include "orlix/db/entities/transcription.h"
#include "orlix/fitness/workout_set.h"

namespace orlix::records {

inline constexpr std::string_view kWorkoutSetNotFoundAfterInsert = "Workout set not found after insert";

// The rows read back after inserting sets, in the order the sets were inserted (`ids`), whatever order the
// read-back gave. An id without a row fails the whole call.
Expected<std::vector<fitness::workout_set::Model>, std::string> take_inserted_workout_sets(
    const std::vector<std::int64_t>& ids, std::unordered_map<std::int64_t, fitness::workout_set::Model> rows);

// The first `limit` Ask memory hits as MemoryCapture records, made by `to_capture(hit, context)`.
template <class Hit, class Context, class ToCapture>
std::vector<MemoryCapture> take_memory_captures(const std::vector<Hit>& hits, std::size_t limit,
                                                const Context& context, ToCapture to_capture) {
  std::vector<MemoryCapture> out;
  const std::size_t n = std::min(limit, hits.size());
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) out.push_back(to_capture(hits[i], context));
  return out;
}

std::vector<ListResponse> list_models_to_responses(std::vector<db::list::Model> rows);
std::vector<ListItemResponse> list_item_models_to_responses(std::vector<db::list_item::Model> rows);
std::vector<SetResponse> collect_set_responses(std::vector<fitness::workout_set::Model> rows);

// The pending note rows whose note could be claimed, each with its claim; rows whose note is claimed already
// (by another transcription, or by an earlier row of the list) are dropped. `claim(note_id)` returns an
// optional guard that frees the note when destroyed, so the notes stay claimed while the result lives.
template <class Row, class Claim>
auto claim_pending_transcriptions(std::vector<Row> rows, Claim claim) {
  using Guard = typename decltype(claim(std::int64_t{}))::value_type;
  std::vector<std::pair<Row, Guard>> out;
  for (Row& row : rows) {
    auto guard = claim(row.id);
    if (guard) out.emplace_back(std::move(row), std::move(*guard));
  }
  return out;
}

// The delete action proposed for each task by `propose(task, french)`, skipping tasks it proposes none for.
// The first failure ends the call with that failure and nothing else.
template <class Task, class Propose>
auto bulk_delete_actions_for_tasks(const std::vector<Task>& tasks, bool french, Propose propose)
    -> Expected<std::vector<typename decltype(propose(tasks.front(), french))::value_type::value_type>, std::string> {
  using Action = typename decltype(propose(tasks.front(), french))::value_type::value_type;
  std::vector<Action> out;
  for (const Task& task : tasks) {
    auto proposed = propose(task, french);
    if (!proposed) return std::string(proposed.error());
    if (*proposed) out.push_back(std::move(**proposed));
  }
  return out;
}

// The names of the rows of a list or project query, or its failure unchanged.
Result<std::vector<std::string>> list_rows_to_names(Result<std::vector<db::list::Model>> rows);
Result<std::vector<std::string>> project_rows_to_names(Result<std::vector<db::project::Model>> rows);

// The texts of the transcriptions, borrowed from the rows, for joining the recordings of one note.
std::vector<std::string_view> transcription_texts(const std::vector<db::transcription::Model>& rows);

// With a lock that owns its mutex: the slot's value, leaving the slot empty, and the lock released on return.
// With a lock that does not own it (a try_lock that failed): nothing, and the slot is not touched.
template <class T>
std::optional<T> take_locked_slot(std::unique_lock<std::mutex> lock, std::optional<T>& slot) {
  if (!lock.owns_lock()) return std::nullopt;
  std::optional<T> value = std::move(slot);
  slot.reset();
  return value;
}

}  // namespace orlix::records
