#include "live_transcript/last_audio_grace.h"

#include <utility>

namespace orlix::live_transcript {

void wait_for_last_audio(time::SteadyClock& clock, const std::optional<std::stop_token>& forwarder_ended,
                         std::stop_token shutdown) {
  if (!forwarder_ended) return;
  // GCC 12 warns that the source is read before it is made: its constructor passes itself to the constructor
  // of its state, which never reads it. A false alarm of that compiler, silenced here alone.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
  std::stop_source wake;
#pragma GCC diagnostic pop
  std::stop_callback on_forwarded(*forwarder_ended, [&wake] { wake.request_stop(); });
  std::stop_callback on_shutdown(std::move(shutdown), [&wake] { wake.request_stop(); });
  (void)clock.sleep_until(clock.now() + kLastAudioGrace, wake.get_token());
}

}  // namespace orlix::live_transcript
