// FitnessError, the error of the fitness module. Each kind has a fixed display text, which is what the
// commands hand on to the front end:
//   FitnessError::session_not_found(42).to_string()  -> "Workout session not found: 42"
//   FitnessError::database(db_failure).to_string()    -> "Database error: Query Error: ..."
// Plain value; copy and move it freely between threads.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>

#include "orlix/core/error.h"
#include "orlix/core/expected.h"

namespace orlix::fitness {

class FitnessError {
 public:
  enum class Kind {
    ExerciseNotFound,     // "Exercise not found: {name}"
    SessionNotFound,      // "Workout session not found: {id}"
    SetNotFound,          // "Set not found: {id}"
    SessionAlreadyEnded,  // "Session already ended"
    NoActiveSession,      // "No active session"
    Parse,                // "Parse error: {message}"
    Validation,           // "Validation error: {message}"
    Database,             // "Database error: {the database layer's error}"
    Core,                 // "Core error: {the core error's text}"
  };

  static FitnessError exercise_not_found(std::string name) { return {Kind::ExerciseNotFound, std::move(name)}; }
  static FitnessError session_not_found(std::int64_t id) { return {Kind::SessionNotFound, id}; }
  static FitnessError set_not_found(std::int64_t id) { return {Kind::SetNotFound, id}; }
  static FitnessError session_already_ended() { return {Kind::SessionAlreadyEnded, std::monostate{}}; }
  static FitnessError no_active_session() { return {Kind::NoActiveSession, std::monostate{}}; }
  static FitnessError parse(std::string message) { return {Kind::Parse, std::move(message)}; }
  static FitnessError validation(std::string message) { return {Kind::Validation, std::move(message)}; }
  // A failure of the database layer. Its own text already reads "Database error: ..." when it is one of the
  // core's database errors, and is shown once, not behind a second prefix.
  static FitnessError database(error::Error e) { return {Kind::Database, std::move(e)}; }
  static FitnessError database(error::DbError e) { return database(error::Error::database(std::move(e))); }
  static FitnessError core(error::Error e) { return {Kind::Core, std::move(e)}; }

  Kind kind() const { return kind_; }
  // The display text (table above). Never fails.
  std::string to_string() const;

  // The payload of ExerciseNotFound, Parse and Validation; empty for the other kinds.
  const std::string& message() const;
  // The id of SessionNotFound and SetNotFound; 0 for the other kinds.
  std::int64_t id() const;
  // The wrapped error of Database and Core; nullptr for the other kinds.
  const error::Error* inner() const { return std::get_if<error::Error>(&payload_); }

  friend bool operator==(const FitnessError&, const FitnessError&) = default;

 private:
  using Payload = std::variant<std::monostate, std::string, std::int64_t, error::Error>;
  // Builds the payload in place (a moved variant trips GCC's maybe-uninitialized warning).
  template <class T>
  FitnessError(Kind kind, T&& value) : kind_(kind), payload_(std::forward<T>(value)) {}

  Kind kind_;
  Payload payload_;
};

// The result of a fitness operation: a value or a FitnessError. FitnessStatus carries no value.
template <class T>
using FitnessResult = Expected<T, FitnessError>;
using FitnessStatus = FitnessResult<std::monostate>;

}  // namespace orlix::fitness
