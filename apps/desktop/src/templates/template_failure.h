// How a template operation fails. NotFound: no template has the id. BuiltInRefused: a built-in template cannot
// be deleted. Store: the database failed. The text shown for each travels beside it ("Template not found",
// "Not found: Template 7 not found", "Validation error: Cannot delete built-in templates", a database error).
#pragma once

#include "orlix/core/expected.h"
#include "orlix/core/room_failure.h"

namespace orlix::templates {

enum class TemplateFailureKind { NotFound, BuiltInRefused, Store };
using TemplateFailure = RoomFailure<TemplateFailureKind>;
template <class T>
using TemplateResult = Expected<T, TemplateFailure>;

}  // namespace orlix::templates
