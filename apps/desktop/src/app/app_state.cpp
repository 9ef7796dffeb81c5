#include "app/app_state.h"

#include <system_error>

#include "app/logging.h"
#include "orlix/core/quoted.h"
#include "orlix/core/log.h"

namespace orlix::app {

AppState::AppState(AppStateDeps deps)
    : db_(std::move(deps.db)),
      recordings_dir_(std::move(deps.recordings_dir)),
      audio_input_(std::make_unique<AudioInput>(deps.audio_factory, recordings_dir_)),
      capture_(std::make_unique<CaptureCoordinator>(std::move(deps.account), *deps.clock)) {
  user_ = SessionUser{.name = "Default User", .email = std::nullopt, .id = 1, .created_at = deps.clock->now()};
  log::info(kAppTarget, "Initialized session for user: {} (id={})", user_.name, user_.id);

  std::error_code ec;
  std::filesystem::create_directories(recordings_dir_, ec);
  if (ec) {
    log::warn(kAppTarget, "Failed to create recordings directory {}: {}", text::quoted(recordings_dir_),
              error::describe_io_error(ec));
  } else {
    log::info(kAppTarget, "Using recordings directory at {}", text::quoted(recordings_dir_));
  }

  audio_input_->start();

  agent_ = std::make_unique<AgentServices>(AgentServicesDeps{
      .layout = std::move(deps.storage_layout),
      .clock = *deps.clock,
      .steady_clock = deps.steady_clock ? *deps.steady_clock : time::system_steady_clock(),
      .live_transcription = std::move(deps.live_transcription),
      .cloud_live_transcription = std::move(deps.cloud_live_transcription),
  });
}

}  // namespace orlix::app
