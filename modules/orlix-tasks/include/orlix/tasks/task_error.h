// TaskError, the error of every task operation. Each kind has a fixed display text, which the commands hand on
// to the front end:
//   TaskError::not_found(42).to_string()         -> "Task not found: 42"
//   TaskError::invalid_transition(TaskStatus::Done, TaskStatus::Cancelled).to_string()
//                                                -> "Invalid status transition: Done -> Cancelled"
//   TaskError::database(db_failure).to_string()   -> "Database error: Query Error: ..."
// Plain value; copy and move it freely between threads.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>

#include "orlix/core/error.h"
#include "orlix/core/expected.h"
#include "orlix/tasks/task.h"

namespace orlix::tasks {

class TaskError {
 public:
  enum class Kind {
    NotFound,           // "Task not found: {id}"
    LabelNotFound,      // "Task label not found: {id}"
    InvalidTransition,  // "Invalid status transition: {from} -> {to}", the statuses' variant names
    AlreadyCompleted,   // "Task already completed"
    Deleted,            // "Task is deleted"
    Conflict,           // "Task changed after it was read: {id}"
    Validation,         // "Validation error: {message}"
    Database,           // "Database error: {the database layer's error}"
    Core,               // "Core error: {the core error's text}"
  };

  // The two statuses of a refused move, as variant names ("Done", "InProgress").
  struct Transition {
    std::string from;
    std::string to;
    friend bool operator==(const Transition&, const Transition&) = default;
  };

  static TaskError not_found(std::int64_t task_id) { return {Kind::NotFound, task_id}; }
  static TaskError label_not_found(std::int64_t label_id) { return {Kind::LabelNotFound, label_id}; }
  static TaskError invalid_transition(TaskStatus from, TaskStatus to);
  static TaskError already_completed() { return {Kind::AlreadyCompleted, std::monostate{}}; }
  static TaskError deleted() { return {Kind::Deleted, std::monostate{}}; }
  static TaskError conflict(std::int64_t task_id) { return {Kind::Conflict, task_id}; }
  static TaskError validation(std::string message) { return {Kind::Validation, std::move(message)}; }
  // A failure of the database layer. Its own text already reads "Database error: ..." when it is one of the
  // core's database errors, and is shown once, not behind a second prefix.
  static TaskError database(error::Error e) { return {Kind::Database, std::move(e)}; }
  static TaskError core(error::Error e) { return {Kind::Core, std::move(e)}; }

  Kind kind() const { return kind_; }
  // The display text (table above). Never fails.
  std::string to_string() const;

  // The message of Validation; empty for the other kinds.
  const std::string& message() const;
  // The id of NotFound, LabelNotFound and Conflict; 0 for the other kinds.
  std::int64_t id() const;
  // The statuses of InvalidTransition; nullptr for the other kinds.
  const Transition* transition() const { return std::get_if<Transition>(&payload_); }
  // The wrapped error of Database and Core; nullptr for the other kinds.
  const error::Error* inner() const { return std::get_if<error::Error>(&payload_); }

  friend bool operator==(const TaskError&, const TaskError&) = default;

 private:
  using Payload = std::variant<std::monostate, std::string, std::int64_t, Transition, error::Error>;
  // Builds the payload in place (a moved variant trips GCC's maybe-uninitialized warning).
  template <class T>
  TaskError(Kind kind, T&& value) : kind_(kind), payload_(std::forward<T>(value)) {}

  Kind kind_;
  Payload payload_;
};

// The result of a task operation: a value or a TaskError.
template <class T>
using TaskResult = Expected<T, TaskError>;

}  // namespace orlix::tasks
