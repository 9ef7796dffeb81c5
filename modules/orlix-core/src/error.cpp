/*
 * Builds the display text of the core error type and sorts provider HTTP statuses by how a retry
 * may be handled. An Error carries a kind and a payload: the kind selects a prefix, and
 * payload_text renders whichever payload is held. Provider failures have a layout of their own.
 */
#include "orlix/core/error.h"

#include <fmt/format.h>

namespace orlix::error {

const char* to_string(ProviderFailureClass c) {
  switch (c) {
    case ProviderFailureClass::SafeToRetry: return "SafeToRetry";
    case ProviderFailureClass::Ambiguous: return "Ambiguous";
    case ProviderFailureClass::Terminal: return "Terminal";
  }
  return "Ambiguous";
}

ProviderFailureClass classify_provider_status(int http_status) {
  // These two are tested ahead of the ranges; other 4xx codes, and anything else outside 500 to
  // 599, end up Terminal.
  if (http_status == 404 || http_status == 429) return ProviderFailureClass::SafeToRetry;
  if (http_status >= 500 && http_status <= 599) return ProviderFailureClass::Ambiguous;
  return ProviderFailureClass::Terminal;
}

std::string describe_io_error(const std::error_code& code) {
  return fmt::format("{} (os error {})", code.message(), code.value());
}

namespace {

const char* prefix_of(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::Audio:
    case ErrorKind::AudioDeviceUnavailable: return "Audio error: ";
    case ErrorKind::Transcription: return "Transcription error: ";
    case ErrorKind::AiProcessing: return "AI processing error: ";
    // The message kind and the typed kind share a prefix, so both print alike; Audio and Io are
    // paired in the same way.
    case ErrorKind::DatabaseMessage:
    case ErrorKind::Database: return "Database error: ";
    case ErrorKind::Configuration: return "Configuration error: ";
    case ErrorKind::IoMessage:
    case ErrorKind::Io: return "IO error: ";
    case ErrorKind::Network: return "Network error: ";
    case ErrorKind::ServiceUnavailable: return "Service not available: ";
    case ErrorKind::Timeout: return "Operation timed out: ";
    case ErrorKind::Serialization: return "Serialization error: ";
    case ErrorKind::NotFound: return "Not found: ";
    case ErrorKind::Validation: return "Validation error: ";
    case ErrorKind::ExternalService: return "External service error: ";
    case ErrorKind::Parse: return "Parse error: ";
    // Empty because Error::to_string formats a provider failure before it asks for a prefix.
    case ErrorKind::Provider: return "";
  }
  return "";
}

// The description of the payload, as it appears behind the variant's prefix.
std::string payload_text(const Error& e) {
  if (const auto* io = e.io_error()) return describe_io_error(*io);
  if (const auto* db = e.database_error()) return db->to_string();
  if (const auto* js = e.json_error()) return js->to_string();
  return e.message();
}

}  // namespace

const std::string& Error::message() const {
  // Static because the function returns a reference, which must stay valid when the payload is not
  // a string.
  static const std::string kEmpty;
  const auto* text = std::get_if<std::string>(&payload_);
  return text ? *text : kEmpty;
}

std::string Error::to_string() const {
  if (const auto* p = provider_failure()) {
    // The qualification is needed: inside this member function a plain to_string would find the
    // member, not the free function for the failure class.
    return fmt::format("{} provider error ({}): {}", p->provider, error::to_string(p->failure_class), p->message);
  }
  return prefix_of(kind_) + payload_text(*this);
}

// Replaces the typed payload of these three kinds with its rendered text, without the prefix,
// which the new error's own kind adds when printed. Other kinds are copied as they are.
Error to_text_copy(const Error& e) {
  switch (e.kind()) {
    case ErrorKind::Io: return Error::io_message(payload_text(e));
    case ErrorKind::Database: return Error::database_message(payload_text(e));
    case ErrorKind::Serialization: return Error::parse(payload_text(e));
    default: return e;
  }
}

}  // namespace orlix::error
