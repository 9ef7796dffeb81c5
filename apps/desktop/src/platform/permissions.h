// The privacy permissions the core needs: the microphone (every capture) and posting synthetic input events
// (the dictation paste). On Linux there are no prompts: the Linux implementation answers from what is really
// there (an audio server that answers means the microphone is usable; a display with the XTEST extension
// means key events can be posted). testing/fake_permissions.h holds settable answers.
//   if (permissions.microphone_status() == PermissionStatus::Granted) prewarm();
// Calls may block briefly on system queries (request_microphone may block until the user answers a prompt),
// so commands run them on the runtime's blocking pool. Safe from any thread.
#pragma once

#include <string_view>

namespace orlix::platform {

// The state of one permission, written to JSON as "granted", "denied", "notdetermined" or "unknown".
enum class PermissionStatus { Granted, Denied, NotDetermined, Unknown };

std::string_view permission_status_text(PermissionStatus status);

class Permissions {
 public:
  virtual ~Permissions() = default;
  // The microphone state now. Never prompts.
  virtual PermissionStatus microphone_status() = 0;
  // Asks for microphone access: answers at once when the state is already decided, otherwise may prompt and
  // blocks until the answer. True when access is granted.
  virtual bool request_microphone() = 0;
  // Whether synthetic key events can be posted now. Never prompts.
  virtual bool can_post_input_events() = 0;
};

}  // namespace orlix::platform
