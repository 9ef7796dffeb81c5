// Open tasks with a due date as the dashboard lists them, and the task errors as its commands report them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ask/dashboard_account.h"
#include "orlix/core/clock.h"
#include "orlix/tasks/task.h"
#include "orlix/tasks/task_error.h"

namespace orlix::ask {

// [{id, title, due_time, priority}, ...]; `with_time` false writes every due time as null.
void write_deadline_list(std::string& out, const std::vector<tasks::task::Model>& list, bool with_time);

// A task error as the deadline commands report it: the window limit in its own words (InvalidInput), any other
// as Store with the task error's text.
AskFailure deadline_error(const tasks::TaskError& e);

// The account's open tasks due from today to today + `days`, as the JSON list; legacy rows are adopted
// first. Blocks on the database.
AskResult<std::string> upcoming_deadlines_json(db::ConnectionPool& db, const time::Clock& clock,
                                              const AccountContext& account, std::int64_t days);

}  // namespace orlix::ask
