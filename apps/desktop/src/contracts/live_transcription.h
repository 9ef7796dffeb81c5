// The two live-transcription slots of the application state as the privacy settings see them: the direct
// session (speech-to-text provider reached with a local key) and the session relayed through the backend. A
// revocation of external processing stops whatever runs in either.
//   if (auto stop = direct->take_active()) stop.reset();   // destroying the handle aborts the session
//   cloud->abort_active();
// Implementations are safe from any thread.
#pragma once

#include <memory>
#include <string>

#include "orlix/core/result.h"

namespace orlix::contracts {

// The stop handle of one direct live session: destroying it aborts the session's tasks. One thread at a time.
class LiveTranscriptionStop {
 public:
  virtual ~LiveTranscriptionStop() = default;
  // Stops the session and returns its final transcript, or the session's error. Blocks until the provider
  // answers.
  virtual Result<std::string> stop_and_get_final() = 0;
  // The session's live text as it stood when the session was taken from its slot; "" when it had none.
  virtual std::string preview() const { return {}; }
};

class DirectLiveTranscription {
 public:
  virtual ~DirectLiveTranscription() = default;
  // Takes the active session out of its slot and clears its live text; null when none is active.
  virtual std::unique_ptr<LiveTranscriptionStop> take_active() = 0;
  // The same once the capture's last audio has reached the session: a short grace at most, none at shutdown.
  virtual std::unique_ptr<LiveTranscriptionStop> take_active_after_grace() { return take_active(); }
};

class CloudLiveTranscription {
 public:
  virtual ~CloudLiveTranscription() = default;
  // Takes the active relayed session out of its slot and cancels it; nothing when none is active.
  virtual void abort_active() = 0;
};

// The relay slot of a build that cannot start relayed sessions: it never holds one, so there is nothing to abort.
class NoCloudLiveTranscription final : public CloudLiveTranscription {
 public:
  void abort_active() override {}
};

}  // namespace orlix::contracts
