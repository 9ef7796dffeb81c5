/*
 * Builds the refused-move error and turns each kind of task error into its display text, reading
 * ids and messages from one shared payload.
 */
#include "orlix/tasks/task_error.h"

#include <string>

#include "orlix/core/module_error.h"

#include "orlix/tasks/task_variant_names.h"

namespace orlix::tasks {

TaskError TaskError::invalid_transition(TaskStatus from, TaskStatus to) {
  return {Kind::InvalidTransition, Transition{std::string(variant_name(from)), std::string(variant_name(to))}};
}

std::string TaskError::to_string() const {
  switch (kind_) {
    case Kind::NotFound: return "Task not found: " + std::to_string(id());
    case Kind::LabelNotFound: return "Task label not found: " + std::to_string(id());
    case Kind::InvalidTransition: {
      const Transition& t = *transition();
      return "Invalid status transition: " + t.from + " -> " + t.to;
    }
    case Kind::AlreadyCompleted: return "Task already completed";
    case Kind::Deleted: return "Task is deleted";
    case Kind::Conflict: return "Task changed after it was read: " + std::to_string(id());
    case Kind::Validation: return "Validation error: " + message();
    // The helper supplies the "Database error: " prefix itself; adding it here would show it
    // twice.
    case Kind::Database: return error::database_error_text(*inner());
    case Kind::Core: return "Core error: " + inner()->to_string();
  }
  // Reached only if kind_ holds none of the listed values.
  return "Core error: unknown task error";
}

// Kinds without a text, such as Deleted, give an empty string, and id() likewise gives 0, so check
// the kind first.
const std::string& TaskError::message() const { return error::payload_text(payload_); }

std::int64_t TaskError::id() const { return error::payload_id(payload_); }

}  // namespace orlix::tasks
