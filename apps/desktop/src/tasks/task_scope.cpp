/*
 * Copies the owner key and user id into one value, so a command keeps the same account throughout.
 */
#include "tasks/task_scope.h"

#include "app/app_state.h"
#include "auth_store/auth_store.h"

namespace orlix::tasks {

TaskScope task_scope_of(const app::AppState& state) {
  return TaskScope{.owner_key = state.auth_store()->local_owner_key(), .user_id = state.user().id};
}

}  // namespace orlix::tasks
