// The account a task, project or contact command works for: the session user's id and the owner key of the
// current sign-in, read once at the command's start and used for every read and write it makes.
//   const tasks::TaskScope scope = tasks::task_scope_of(state);
#pragma once

#include <cstdint>
#include <string>

namespace orlix::app {
class AppState;
}

namespace orlix::tasks {

struct TaskScope {
  std::string owner_key;
  std::int64_t user_id = 0;
};

// Reads the store's owner key under its own short lock; never fails.
TaskScope task_scope_of(const app::AppState& state);

}  // namespace orlix::tasks
