// The account's contacts listed, created, and found from a typed name or "@" mention: the session user's and
// the current owner key's, read once per call. Failures carry the database error as their cause. Block on the
// database.
//   auto found = resolve_contact(state, "@ana");  // none: no contact matches, or nothing is left of the text
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "app/app_state.h"
#include "records/contact_records.h"
#include "tasks/task_failure.h"

namespace orlix::tasks {

// In the database's order.
TaskRoomResult<std::vector<records::ContactResponse>> list_contacts(const app::AppState& state);
// An unknown channel word stores e-mail.
TaskRoomResult<records::ContactResponse> create_contact(const app::AppState& state, records::CreateContactInput input);
// The first contact whose name contains the text (leading "@"s dropped, ASCII case ignored, "%" and "_" literal).
TaskRoomResult<std::optional<records::ContactResponse>> resolve_contact(const app::AppState& state, std::string_view name_or_mention);

}  // namespace orlix::tasks
