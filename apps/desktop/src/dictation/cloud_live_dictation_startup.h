// The live transcript of a dictation relayed through the backend, brought up in the background while the user
// speaks: the backend token (waiting up to 2.5 s for one when none was cached at the start) and the owner's
// vocabulary (150 ms at most) side by side, then the relay session through the state's relay manager, with one
// retry when the backend refused the token (the start's TokenRefused) once a refreshed token arrives. Its only
// lasting effect is the session in the manager's slot; a session whose dictation ended meanwhile is removed
// again, and every failure leaves the slot empty so that the stop transcribes in batch.
//   spawn_cloud_live_dictation_startup(app, {.stamp = stamp, .access_token = cached, .audio = service});
// The spawn_ function runs on the blocking pool; the run_ function on the calling thread.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "app/app_handle.h"
#include "contracts/audio_service.h"
#include "dictation/dictation_start_support.h"

namespace orlix::dictation {

inline constexpr std::chrono::milliseconds kRelayTokenWait{2500};
inline constexpr std::chrono::milliseconds kRelayRefreshedTokenWait{900};

struct CloudLiveDictationStartup {
  LiveStartupStamp stamp;
  std::optional<std::string> access_token;  // the token cached for the capture's sign-in session at the start
  std::optional<std::string> language;      // the transcription service's hint, sent as it is
  std::shared_ptr<contracts::AudioService> audio;
};

void run_cloud_live_dictation_startup(app::AppHandle& app, CloudLiveDictationStartup startup);
void spawn_cloud_live_dictation_startup(app::AppHandle& app, CloudLiveDictationStartup startup);

}  // namespace orlix::dictation
