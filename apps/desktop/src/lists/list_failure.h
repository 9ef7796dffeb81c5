// How a list operation fails. NotFound: no list or item has the id ("List not found", "Not found: List item not
// found"). Store: the database failed (its error's display text). The text travels beside the kind.
#pragma once

#include "orlix/core/expected.h"
#include "orlix/core/room_failure.h"

namespace orlix::lists {

enum class ListFailureKind { NotFound, Store };
using ListFailure = RoomFailure<ListFailureKind>;
template <class T>
using ListResult = Expected<T, ListFailure>;

}  // namespace orlix::lists
