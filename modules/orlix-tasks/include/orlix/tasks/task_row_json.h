// The record state of a task row: a fixed JSON text of every column, compared (through its digest) when a
// proposed change to the task is applied, to refuse a change proposed against an older state of the row.
//   std::string before = tasks::task_row_json(row);
// Members in column order with snake-case keys; absent values as null; the enumerations by the names of their
// cases ("InProgress", "SendEmail"), not their stored texts; timestamps end in Z. Equal rows give equal texts,
// and any change of a value changes the text.
#pragma once

#include <string>

#include "orlix/tasks/task.h"

namespace orlix::tasks {

std::string task_row_json(const task::Model& row);

}  // namespace orlix::tasks
