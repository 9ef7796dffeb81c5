/*
 * Turns an AgentError into the sentence shown to the user, by switching on its kind. Two numbers
 * and three texts are stored without a meaning of their own: the kind alone decides which are read
 * and in what place. Stored text is passed as a format argument or joined on, so braces inside it
 * are printed as they are.
 */
#include "orlix/agent/error.h"

#include <fmt/format.h>

namespace orlix::agent {

std::string AgentError::to_string() const {
  switch (kind_) {
    case Kind::MicrophonePermissionDenied:
      return "Please grant microphone permission in System Settings > Privacy > Microphone";
    case Kind::DailyBudgetExceeded:
      // The first number is the usage so far and the second the limit, so 100 used of 100 reads
      // "(100/100 units)"; swapping them would still compile.
      return fmt::format("Daily API budget exceeded ({}/{} units). Resets tomorrow or increase in Settings.",
                         first_number_, second_number_);
    case Kind::RateLimited: return "Too many requests. Please wait a moment and try again.";
    case Kind::CommandNotUnderstood: return fmt::format("Couldn't understand the command. Try: '{}'", first_text_);
    case Kind::NoMicrophone: return "No microphone found. Please connect a microphone and try again.";
    case Kind::RecordingTooShort:
      return fmt::format("Recording too short (minimum {}s). Please record longer.", first_number_);
    case Kind::InvalidTransition: return fmt::format("Cannot {} while {}. {}", first_text_, second_text_, third_text_);
    case Kind::NetworkUnavailable: return "Network unavailable, retrying...";
    case Kind::ServiceUnavailable: return "Service temporarily unavailable, retrying...";
    case Kind::Timeout: return "Request timed out, retrying...";
    case Kind::Database: return "Database error: " + first_text_;
    case Kind::Configuration: return "Configuration error: " + first_text_;
    case Kind::TaskQueue: return "Task queue error: " + first_text_;
    case Kind::StateMachine: return "State machine error: " + first_text_;
    case Kind::Internal: return "Internal error: " + first_text_;
  }
  // Reached only by a value outside the enumerators above.
  return first_text_;
}

}  // namespace orlix::agent
