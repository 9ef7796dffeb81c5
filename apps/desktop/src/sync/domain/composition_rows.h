// The rows that document composition reads, by primary key and without any owner condition: whether a row
// belongs to the account is the composer's decision, since a row of another account becomes a deletion.
// Each read is one bound statement on the caller's connection; a failure is the database's error.
//   auto note = domain::rows::note(conn, link.local_id);   // Result<std::optional<db::note::Model>>
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orlix/core/result.h"
#include "orlix/db/connection.h"
#include "orlix/db/entities/note.h"
#include "orlix/db/entities/note_recording.h"
#include "orlix/db/entities/project.h"
#include "orlix/db/entities/recording.h"
#include "orlix/db/entities/transcription.h"
#include "orlix/fitness/exercise.h"
#include "orlix/sync/protocol.h"
#include "orlix/fitness/workout_session.h"
#include "orlix/fitness/workout_set.h"
#include "orlix/tasks/task.h"

namespace orlix::sync::domain::rows {

Result<std::optional<db::project::Model>> project(db::Connection& conn, std::int64_t id);
Result<std::optional<db::note::Model>> note(db::Connection& conn, std::int64_t id);
Result<std::optional<tasks::task::Model>> task(db::Connection& conn, std::int64_t id);
Result<std::optional<fitness::workout_session::Model>> workout(db::Connection& conn, std::int64_t id);
Result<std::optional<fitness::exercise::Model>> exercise(db::Connection& conn, std::int64_t id);
Result<std::optional<db::transcription::Model>> transcription(db::Connection& conn, std::int64_t id);
Result<std::optional<db::recording::Model>> recording(db::Connection& conn, std::int64_t id);

// The ids of every row of the kind that is the account's (ownership.h), soft-deleted notes and tasks
// included, by ascending id. `kind` is a document kind.
Result<std::vector<std::int64_t>> account_entity_ids(db::Connection& conn, SyncObjectKind kind,
                                                     std::string_view account_scope, std::int64_t user_id);

// The names of the note's tags, sorted by byte order, without repeats.
Result<std::vector<std::string>> note_tag_names(db::Connection& conn, std::int64_t note_id);
// The note's note_recordings rows, oldest first.
Result<std::vector<db::note_recording::Model>> note_recordings(db::Connection& conn, std::int64_t note_id);
// The session's sets, oldest first.
Result<std::vector<fitness::workout_set::Model>> workout_sets(db::Connection& conn, std::int64_t session_id);
// The exercises of `ids` (duplicates allowed), in no particular order.
Result<std::vector<fitness::exercise::Model>> exercises(db::Connection& conn, const std::vector<std::int64_t>& ids);

}  // namespace orlix::sync::domain::rows
