// How a project operation fails. NotFound: no project of the account has the id ("Project not found", a
// repository's "Not found: …"). AccountChanged: the signed-in account moved while a spoken request was being
// read, so nothing was applied. Refused: a name no device would take ("Validation error: Name cannot be empty").
// Store: the database failed. The text shown travels beside the kind.
#pragma once

#include "orlix/core/expected.h"
#include "orlix/core/room_failure.h"

namespace orlix::projects {

enum class ProjectFailureKind { NotFound, AccountChanged, Refused, Store };
using ProjectFailure = RoomFailure<ProjectFailureKind>;
template <class T>
using ProjectResult = Expected<T, ProjectFailure>;

}  // namespace orlix::projects
