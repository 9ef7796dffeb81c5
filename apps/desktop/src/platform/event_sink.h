// Where the core sends events for the front end ("transcription-snapshot", "workouts-updated", ...). The window
// shell implements it by forwarding each event to every web view; the command-line runner prints them; tests
// record them (testing/recording_event_sink.h).
//   sink.emit("transcription-snapshot", json::Value("hello"));
// Implementations are safe to call from any thread and must not block on the caller's locks.
#pragma once

#include <string_view>

#include "orlix/core/result.h"
#include "orlix/json/value.h"

namespace orlix::platform {

class EventSink {
 public:
  virtual ~EventSink() = default;
  // Sends `event` with `payload` (null for events without one) to the front end. Fails with the shell's error
  // when the event cannot be delivered; callers log that and go on.
  virtual Status emit(std::string_view event, const json::Value& payload) = 0;
};

}  // namespace orlix::platform
