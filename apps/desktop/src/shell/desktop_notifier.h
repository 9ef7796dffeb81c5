// Desktop notifications through the session's notification server (libnotify). Without a server (no session
// bus, no daemon) notifications are unavailable: start-up goes on and each attempt reports why it failed.
//   DesktopNotifier notifier;  if (notifier.start()) notifier.show("Orlix", "Transcription ready");
// Runs on the GTK thread.
#pragma once

#include <string>

#include "orlix/core/result.h"

namespace orlix::shell {

class DesktopNotifier {
 public:
  DesktopNotifier() = default;
  ~DesktopNotifier();
  DesktopNotifier(const DesktopNotifier&) = delete;
  DesktopNotifier& operator=(const DesktopNotifier&) = delete;

  // Connects to the notification server; fails with its error text when there is none. Call once.
  Status start();
  // Whether start() found a server.
  bool available() const { return available_; }
  // Shows one notification; fails with the server's error text.
  Status show(const std::string& title, const std::string& body);

 private:
  bool initialised_ = false;
  bool available_ = false;
};

}  // namespace orlix::shell
