// A received sync object once decoded and checked (decoding.h): the document of its kind, or a deletion, which
// carries nothing. Only the five kinds with a document form appear; a custom exercise is the only exercise
// that travels as an object of its own.
//   if (std::holds_alternative<DeletedDocument>(doc)) ...
#pragma once

#include <variant>

#include "orlix/sync/exercise_document.h"
#include "orlix/sync/note_document.h"
#include "orlix/sync/project_document.h"
#include "orlix/sync/task_document.h"
#include "orlix/sync/workout_document.h"

namespace orlix::sync::domain {

// The header said the object is deleted; its plaintext was not read.
struct DeletedDocument {};

using RemoteDocument =
    std::variant<DeletedDocument, ProjectDocument, NoteDocument, TaskDocument, WorkoutDocument, ExerciseDocument>;

}  // namespace orlix::sync::domain
