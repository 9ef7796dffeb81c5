// What the live-transcript startup of a capture needs of the direct live-transcription manager: opening a
// session fed by the capture's live chunks, and removing that session (only that one) when its capture ended
// while it opened. The manager in the application state's direct slot offers this when it can open sessions.
//   auto sequence = starter.start_with_vocabulary_owned(terms, service->chunks(), rate);
//   if (sequence && capture_ended) starter.abort_if_current(*sequence);
// Safe from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "contracts/watch.h"
#include "orlix/core/result.h"

namespace orlix::audio {
struct CaptureChunk;
}

namespace orlix::contracts {

class LiveSessionStarter {
 public:
  virtual ~LiveSessionStarter() = default;
  // Opens the session (`vocabulary` empty: none) and returns its sequence number; blocks until the provider
  // answers or the start gives up, with the start's error.
  virtual Result<std::uint64_t> start_with_vocabulary_owned(std::vector<std::string> vocabulary,
                                                            WatchReceiver<std::optional<audio::CaptureChunk>> frames,
                                                            std::uint32_t capture_rate_hz) = 0;
  // Removes and aborts the active session only when it is the one started as `sequence`; whether it did.
  virtual bool abort_if_current(std::uint64_t sequence) = 0;
};

}  // namespace orlix::contracts
