/*
 * Builds the readable text of a fitness error from its kind and its payload, which holds a text,
 * an id or an inner error depending on the kind.
 */
#include "orlix/fitness/fitness_error.h"

#include <string>

#include "orlix/core/module_error.h"

namespace orlix::fitness {

std::string FitnessError::to_string() const {
  switch (kind_) {
    case Kind::ExerciseNotFound: return "Exercise not found: " + message();
    case Kind::SessionNotFound: return "Workout session not found: " + std::to_string(id());
    case Kind::SetNotFound: return "Set not found: " + std::to_string(id());
    case Kind::SessionAlreadyEnded: return "Session already ended";
    case Kind::NoActiveSession: return "No active session";
    case Kind::Parse: return "Parse error: " + message();
    case Kind::Validation: return "Validation error: " + message();
    // This kind and Core dereference the inner error, so both must be created with one.
    case Kind::Database: return error::database_error_text(*inner());
    case Kind::Core: return "Core error: " + inner()->to_string();
  }
  // Reached only if `kind_` holds a value that no case names.
  return "Core error: unknown fitness error";
}

const std::string& FitnessError::message() const { return error::payload_text(payload_); }

std::int64_t FitnessError::id() const { return error::payload_id(payload_); }

}  // namespace orlix::fitness
