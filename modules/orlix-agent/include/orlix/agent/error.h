// The voice agent's failures, each with the text shown to the user as it stands.
//   agent::AgentError::daily_budget_exceeded(100, 100).to_string()
//     -> "Daily API budget exceeded (100/100 units). Resets tomorrow or increase in Settings."
// A plain value; safe to copy between threads.
#pragma once

#include <cstdint>
#include <string>

namespace orlix::agent {

class AgentError {
 public:
  enum class Kind {
    MicrophonePermissionDenied,
    DailyBudgetExceeded,   // used, limit
    RateLimited,
    CommandNotUnderstood,  // suggestion
    NoMicrophone,
    RecordingTooShort,     // minimum seconds
    InvalidTransition,     // action, state, hint
    NetworkUnavailable,
    ServiceUnavailable,
    Timeout,
    Database,              // message
    Configuration,         // message
    TaskQueue,             // message
    StateMachine,          // message
    Internal,              // message
  };

  static AgentError microphone_permission_denied() { return AgentError(Kind::MicrophonePermissionDenied); }
  static AgentError daily_budget_exceeded(std::uint32_t used, std::uint32_t limit) {
    AgentError e(Kind::DailyBudgetExceeded);
    e.first_number_ = used;
    e.second_number_ = limit;
    return e;
  }
  static AgentError rate_limited() { return AgentError(Kind::RateLimited); }
  static AgentError command_not_understood(std::string suggestion) {
    return AgentError(Kind::CommandNotUnderstood, std::move(suggestion));
  }
  static AgentError no_microphone() { return AgentError(Kind::NoMicrophone); }
  static AgentError recording_too_short(std::uint32_t minimum_seconds) {
    AgentError e(Kind::RecordingTooShort);
    e.first_number_ = minimum_seconds;
    return e;
  }
  static AgentError invalid_transition(std::string action, std::string state, std::string hint) {
    return AgentError(Kind::InvalidTransition, std::move(action), std::move(state), std::move(hint));
  }
  static AgentError network_unavailable() { return AgentError(Kind::NetworkUnavailable); }
  static AgentError service_unavailable() { return AgentError(Kind::ServiceUnavailable); }
  static AgentError timeout() { return AgentError(Kind::Timeout); }
  // Kind one of Database, Configuration, TaskQueue, StateMachine, Internal.
  static AgentError with_message(Kind kind, std::string message) { return AgentError(kind, std::move(message)); }

  Kind kind() const { return kind_; }
  // DailyBudgetExceeded: used and limit; RecordingTooShort: the minimum in the first.
  std::uint32_t first_number() const { return first_number_; }
  std::uint32_t second_number() const { return second_number_; }
  // The display text; numbers in plain decimal, texts inserted unchanged.
  std::string to_string() const;
  friend bool operator==(const AgentError&, const AgentError&) = default;

 private:
  explicit AgentError(Kind kind, std::string a = {}, std::string b = {}, std::string c = {})
      : kind_(kind), first_text_(std::move(a)), second_text_(std::move(b)), third_text_(std::move(c)) {}

  Kind kind_;
  std::uint32_t first_number_ = 0;
  std::uint32_t second_number_ = 0;
  std::string first_text_;
  std::string second_text_;
  std::string third_text_;
};

}  // namespace orlix::agent
