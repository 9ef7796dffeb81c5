#include "orlix/fitness/fitness_error.h"

#include <string>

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
    case Kind::Database: {
      const error::Error& e = *inner();
      const bool shows_prefix =
          e.kind() == error::ErrorKind::Database || e.kind() == error::ErrorKind::DatabaseMessage;
      return shows_prefix ? e.to_string() : "Database error: " + e.to_string();
    }
    case Kind::Core: return "Core error: " + inner()->to_string();
  }
  return "Core error: unknown fitness error";
}

const std::string& FitnessError::message() const {
  static const std::string kEmpty;
  const auto* text = std::get_if<std::string>(&payload_);
  return text ? *text : kEmpty;
}

std::int64_t FitnessError::id() const {
  const auto* value = std::get_if<std::int64_t>(&payload_);
  return value ? *value : 0;
}

}  // namespace orlix::fitness
