// error::Error, the one error type of the core. Each variant has a fixed display text, and that text is
// what the front end shows: commands hand errors on as their display text (sometimes behind a context
// prefix). Text variants carry their message; Io, Database and Serialization carry the lower layer's error.
//   return error::Error::not_found("Recording not found");   // displays "Not found: Recording not found"
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <system_error>
#include <variant>

#include "orlix/core/db_error.h"
#include "orlix/json/json_error.h"

namespace orlix::error {

// Declared order matters only for readability; display texts are in error.cpp.
enum class ErrorKind {
  Audio,               // "Audio error: {0}"
  AudioDeviceUnavailable,  // "Audio error: {0}": the input device went away or none is there; a new engine may
                           // find one, so a start is worth retrying
  Transcription,       // "Transcription error: {0}"
  AiProcessing,        // "AI processing error: {0}"
  DatabaseMessage,     // "Database error: {0}"
  Configuration,       // "Configuration error: {0}"
  IoMessage,           // "IO error: {0}"
  Io,                  // "IO error: {0}" with the OS error's description
  Network,             // "Network error: {0}"
  ServiceUnavailable,  // "Service not available: {0}"
  Timeout,             // "Operation timed out: {0}"
  Database,            // "Database error: {0}" with the DbError's text
  Serialization,       // "Serialization error: {0}" with the JsonError's text
  NotFound,            // "Not found: {0}"
  Validation,          // "Validation error: {0}"
  ExternalService,     // "External service error: {0}"
  Parse,               // "Parse error: {0}"
  Provider,            // "{provider} provider error ({class}): {message}"
};

// How a caller may retry a failed provider request. Displayed by its name.
enum class ProviderFailureClass { SafeToRetry, Ambiguous, Terminal };

const char* to_string(ProviderFailureClass c);

// The class of an HTTP error status from an AI or speech provider: 404 and 429 may be retried,
// 5xx outcomes are unknown, anything else will fail again.
ProviderFailureClass classify_provider_status(int http_status);

struct ProviderFailure {
  std::string provider;  // fixed lower-case name, e.g. "gemini"
  ProviderFailureClass failure_class;
  std::string message;
  friend bool operator==(const ProviderFailure&, const ProviderFailure&) = default;
};

// What a network error says of the call beyond its text, for the callers that act on it.
enum class NetworkCause : std::uint8_t {
  Other,         // any other network failure
  Cancelled,     // the call's stop token asked it to stop
  NotConnected,  // no connection could be set up at all (name, TCP or TLS)
};

class Error {
 public:
  static Error audio(std::string m) { return {ErrorKind::Audio, std::move(m)}; }
  static Error audio_device_unavailable(std::string m) { return {ErrorKind::AudioDeviceUnavailable, std::move(m)}; }
  static Error transcription(std::string m) { return {ErrorKind::Transcription, std::move(m)}; }
  static Error ai_processing(std::string m) { return {ErrorKind::AiProcessing, std::move(m)}; }
  static Error database_message(std::string m) { return {ErrorKind::DatabaseMessage, std::move(m)}; }
  static Error configuration(std::string m) { return {ErrorKind::Configuration, std::move(m)}; }
  static Error io_message(std::string m) { return {ErrorKind::IoMessage, std::move(m)}; }
  static Error network(std::string m) { return {ErrorKind::Network, std::move(m)}; }
  // A network error of a server that answered and refused the request with `http_status` (a WebSocket
  // handshake it declined): displays as network(m), and callers act on the status, never on the text.
  static Error network_refused(std::string m, int http_status) {
    Error e(ErrorKind::Network, std::move(m));
    e.http_status_ = http_status;
    return e;
  }
  // A network error that says why it happened beyond its text (displays as network(m)).
  static Error network_because(NetworkCause cause, std::string m) {
    Error e(ErrorKind::Network, std::move(m));
    e.network_cause_ = cause;
    return e;
  }
  static Error service_unavailable(std::string m) { return {ErrorKind::ServiceUnavailable, std::move(m)}; }
  static Error timeout(std::string m) { return {ErrorKind::Timeout, std::move(m)}; }
  static Error not_found(std::string m) { return {ErrorKind::NotFound, std::move(m)}; }
  static Error validation(std::string m) { return {ErrorKind::Validation, std::move(m)}; }
  static Error external_service(std::string m) { return {ErrorKind::ExternalService, std::move(m)}; }
  static Error parse(std::string m) { return {ErrorKind::Parse, std::move(m)}; }
  static Error io(std::error_code code) { return Error(ErrorKind::Io, code); }
  static Error database(DbError e) { return Error(ErrorKind::Database, std::move(e)); }
  static Error serialization(json::JsonError e) { return Error(ErrorKind::Serialization, std::move(e)); }
  static Error provider(std::string provider, ProviderFailureClass c, std::string message) {
    return Error(ErrorKind::Provider, ProviderFailure{std::move(provider), c, std::move(message)});
  }

  ErrorKind kind() const { return kind_; }

  // The user-facing text, e.g. "Not found: Recording not found". Never fails.
  std::string to_string() const;

  // The message of a text variant (empty for Io, Database, Serialization and Provider).
  const std::string& message() const;
  // The inner error of the Io, Database, Serialization and Provider variants; nullptr for other kinds.
  const std::error_code* io_error() const { return std::get_if<std::error_code>(&payload_); }
  const DbError* database_error() const { return std::get_if<DbError>(&payload_); }
  const json::JsonError* json_error() const { return std::get_if<json::JsonError>(&payload_); }
  const ProviderFailure* provider_failure() const { return std::get_if<ProviderFailure>(&payload_); }
  // The HTTP status a server refused the request with (network_refused); none for every other error.
  std::optional<int> http_status() const {
    return http_status_ ? std::optional<int>(http_status_) : std::nullopt;
  }

  // Why a network error happened, where the code that made it said (network_because); Other otherwise.
  NetworkCause network_cause() const { return network_cause_; }

  friend bool operator==(const Error&, const Error&) = default;

 private:
  using Payload = std::variant<std::string, std::error_code, DbError, json::JsonError, ProviderFailure>;
  Error(ErrorKind kind, Payload payload) : kind_(kind), payload_(std::move(payload)) {}

  ErrorKind kind_;
  Payload payload_;
  int http_status_ = 0;  // 0: no server refused it
  NetworkCause network_cause_ = NetworkCause::Other;
};

// A copy that keeps only texts: inner errors become their text variants (Io -> IoMessage,
// Database -> DatabaseMessage, Serialization -> Parse) with the inner error's description, so the copy
// displays the same text except that a JSON failure reads "Parse error: "; a refusal's HTTP status stays.
// Used where an error must be handed to code that only understands message variants.
Error to_text_copy(const Error& e);

// A description of an OS error as it appears behind "IO error: ".
std::string describe_io_error(const std::error_code& code);

}  // namespace orlix::error
