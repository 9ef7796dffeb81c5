// Desktop notifications: a title and an optional body shown by the desktop's notification server. The Linux
// implementation (linux/notifier_libnotify.h) talks to the session bus on the caller's thread, never through
// the window's thread, so a background task may show a notification while a command waits on that thread;
// testing/fake_notifier.h records what it was asked to show.
//   if (auto shown = notifier.show("Orlix", "Transcription ready"); !shown) log(shown.error());
// Safe from any thread; calls are serialised.
#pragma once

#include <optional>
#include <string>

#include "orlix/core/result.h"

namespace orlix::platform {

class Notifier {
 public:
  virtual ~Notifier() = default;
  // Shows one notification. Fails with an ExternalService error carrying the server's text (no session bus, no
  // notification daemon, a refused notification).
  virtual Status show(const std::string& title, const std::optional<std::string>& body) = 0;
  // Whether a notification server answered when the service started.
  virtual bool available() const = 0;
};

}  // namespace orlix::platform
