/*
 * Opens the live transcription session for a capture that is already running. It builds the
 * vocabulary, checks that the capture is still the current one, opens the session, then checks
 * again, because the capture can end during either slow step. No failure reaches the caller: each
 * is logged and the startup ends or goes on without the vocabulary.
 */
#include "capture/live_transcript_startup.h"

#include <utility>

#include "app/logging.h"
#include "orlix/audio/engine/microphone_engine.h"
#include "orlix/core/log.h"
#include "orlix/db/repository/vocabulary.h"

namespace orlix::capture {
namespace {

// The capture is current while its generation is the latest and the audio service still records.
bool capture_is_current(const app::AppState& state, std::uint64_t generation) {
  // Both tests are needed: a newer capture also keeps the service active, and a stopped one may
  // still have the latest generation.
  if (state.capture().capture_generation() != generation) return false;
  const auto service = state.audio_input().service();
  return service && service->capture_active();
}

Result<std::vector<std::string>> vocabulary_from_database(const app::AppState& state, const std::string& owner_key) {
  auto conn = state.db()->acquire();
  if (!conn) return conn.error();
  return db::vocabulary::build_custom_vocabulary(**conn, state.user().id, owner_key);
}

}  // namespace

void run_live_transcript_startup(const app::AppHandle& app, LiveTranscriptStartup startup) {
  const app::AppState& state = *app.state;
  auto built = startup.build_vocabulary ? startup.build_vocabulary()
                                        : vocabulary_from_database(state, startup.owner_key);
  // Stays empty when the build fails, and the session is then opened without custom terms.
  std::vector<std::string> vocabulary;
  if (built) {
    vocabulary = std::move(*built);
    log::info(app::kAppTarget, "Built vocabulary with {} terms for live transcription", vocabulary.size());
  } else {
    log::warn(app::kAppTarget, "Failed to build vocabulary: {}. Proceeding without.", built.error().to_string());
  }
  if (!capture_is_current(state, startup.generation)) {
    log::debug(app::kAppTarget, "Skipping stale live startup (generation={})", startup.generation);
    return;
  }
  auto session = startup.manager->start_with_vocabulary_owned(std::move(vocabulary), std::move(startup.frames),
                                                              startup.sample_rate_hz);
  if (!session) {
    log::warn(app::kAppTarget, "Failed to start live transcription: {}. Will use batch mode.",
              session.error().to_string());
    return;
  }
  if (capture_is_current(state, startup.generation)) {
    log::info(app::kAppTarget, "Live transcription started (source: {}Hz \u2192 16kHz)", startup.sample_rate_hz);
    return;
  }
  log::debug(app::kAppTarget,
             "Live startup completed after its capture ended; removing only that stale session session_generation={}",
             *session);
  (void)startup.manager->abort_if_current(*session);
}

void spawn_live_transcript_startup(const app::AppHandle& app, LiveTranscriptStartup startup) {
  // The job holds only the address of `app`, so the handle must outlive it. The startup is moved
  // in, and the lambda is mutable so that it can be moved on again.
  const app::AppHandle* handle = &app;
  app.runtime.run_blocking([handle, startup = std::move(startup)]() mutable {
    run_live_transcript_startup(*handle, std::move(startup));
  });
}

}  // namespace orlix::capture
