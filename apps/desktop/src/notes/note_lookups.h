// The per-note data that a page of NoteResponses adds, one query per lookup for the whole page: tag names,
// action-item counts and recording counts. The note ids go to SQLite as bound parameters.
//   auto tags = types::fetch_note_tags(*state.db(), ids);                      // note id -> tag names
//   auto counts = types::fetch_action_item_counts(*state.db(), ids, state.user().id);
//   auto recordings = types::fetch_note_recording_counts(*state.db(), ids);
// A note missing from a map has no tags, 0 action items and (by the callers' rule) 1 recording. Failures are
// the database's error. Block on the database: call them from the blocking pool.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "orlix/core/result.h"
#include "orlix/db/connection_pool.h"

namespace orlix::notes::types {

template <class T>
using NoteLookup = Result<std::map<std::int64_t, T>>;

// Each note's tag names in the order the links are read; a link to a missing tag is ignored, duplicates kept.
NoteLookup<std::vector<std::string>> fetch_note_tags(db::ConnectionPool& db, std::span<const std::int64_t> note_ids);

// Each note's tasks of `user_id` that are not deleted, whatever their status; capped at 2147483647.
NoteLookup<std::int32_t> fetch_action_item_counts(db::ConnectionPool& db, std::span<const std::int64_t> note_ids,
                                                  std::int64_t user_id);

// Each note's note-recording links.
NoteLookup<std::int64_t> fetch_note_recording_counts(db::ConnectionPool& db, std::span<const std::int64_t> note_ids);

}  // namespace orlix::notes::types
