// The short grace a stop gives a live session before taking it. The capture has just ended, but its last
// frames may still be on their way through the session's audio forwarder; taking the session aborts the
// forwarder, so the stop first waits for it to return (it returns once the capture's end has reached it and
// every frame before it went to the session). The wait is bounded and ends at once at shutdown.
//   wait_for_last_audio(clock, slot.inspect_active([](const auto& s) { return s.forwarder.ended(); }), shutdown);
//   auto taken = slot.take();
// Call from a thread that may block.
#pragma once

#include <chrono>
#include <optional>
#include <stop_token>

#include "orlix/core/steady_clock.h"

namespace orlix::live_transcript {

inline constexpr std::chrono::milliseconds kLastAudioGrace{180};

// Sleeps on `clock` until `forwarder_ended` is requested, kLastAudioGrace has passed or `shutdown` is requested.
// Returns at once without a forwarder to wait for (no session is active).
void wait_for_last_audio(time::SteadyClock& clock, const std::optional<std::stop_token>& forwarder_ended,
                         std::stop_token shutdown);

}  // namespace orlix::live_transcript
