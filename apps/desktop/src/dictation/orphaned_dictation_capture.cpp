#include "dictation/orphaned_dictation_capture.h"

#include <cstdint>

#include "app/app_handle.h"
#include "app/app_state.h"
#include "dictation/dictation_log.h"
#include "orlix/core/log.h"

namespace orlix::dictation {

bool end_orphaned_dictation_capture(const app::AppHandle& app, const contracts::AudioService& service) {
  const std::uint64_t audio_capture = service.capture_generation();
  if (!service.capture_active() || !app.state->capture().end_orphaned_dictation(audio_capture)) return false;
  log::warn(kDictationTarget,
            "A dictation's capture went on recording after its dictation ended; ending it (capture_generation={})",
            audio_capture);
  return true;
}

}  // namespace orlix::dictation
