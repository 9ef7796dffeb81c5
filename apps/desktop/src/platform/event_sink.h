// Where the core sends events for the front end ("transcription-snapshot", "workouts-updated", ...). The window
// shell implements it by forwarding each event to every web view; the command-line runner prints them; tests
// record them (testing/recording_event_sink.h).
//   sink.emit("transcription-snapshot", json::Value("hello"));
//   sink.emit_json("processing-complete", types::note_response_to_json(note));  // keys in the record's order
// Implementations are safe to call from any thread and must not block on the caller's locks.
#pragma once

#include <string_view>

#include "orlix/core/result.h"
#include "orlix/json/value.h"

namespace orlix::platform {

class EventSink {
 public:
  virtual ~EventSink() = default;
  // Sends `event` with `payload_json`, one compact JSON value as written ("null" for events without a payload),
  // to the front end. A record's own writer keeps its keys in their declared order, which a json::Value (whose
  // objects sort their keys) would lose. Fails with the shell's error when the event cannot be delivered;
  // callers log that and go on.
  virtual Status emit_json(std::string_view event, std::string_view payload_json) = 0;
  // `payload` written compactly, then emit_json.
  Status emit(std::string_view event, const json::Value& payload);
};

}  // namespace orlix::platform
