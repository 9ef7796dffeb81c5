/*
 * Brings the application core up in two stages. Construction creates the runtime and fills the
 * command registry; start() then completes the caller's StartupOptions, has start_core turn them
 * into the application state, and passes that state to start_with_state, which builds the handle
 * and the dispatcher over it. Hooks and clocks the caller set are kept and only gaps are filled,
 * while the audio factory, credentials and shutdown token are always the core's own.
 */
#include "root/core.h"

#include "app/logging.h"
#include "app/preferred_audio_input.h"
#include "commands/all.h"
#include "ask/ask_ranking_models.h"
#include "ask/note_embeddings.h"
#include "auth_store/auth_store.h"
#include "capture/transcription_settings.h"
#include "enrichment/interrupted_enrichment.h"
#include "orlix/core/log.h"
#include "sync/engine/account_sync_data_cleanup.h"

namespace orlix::app {

void add_sync_engine(AppStateDeps& deps) {
  // Settled before the cleanup below, which is given this same runtime pointer.
  if (!deps.sync_runtime) deps.sync_runtime = std::make_shared<SyncRuntime>();
  if (!deps.account_sync_cleanup) {
    deps.account_sync_cleanup = sync::engine::make_account_sync_data_cleanup(
        {.credentials = deps.credentials, .db = deps.db, .runtime = deps.sync_runtime,
         .sync_locks_dir = deps.sync_locks_dir, .data_folder = deps.recordings_dir});
  }
}

Core::Core(CoreOptions options)
    : runtime_(options.runtime),
      whisper_runtime_(std::move(options.whisper_runtime)),
      // The models' loads and runs end with the runtime, whose shutdown waits for the task that runs them.
      ask_models_(std::make_shared<ask::AskModels>(std::move(options.model_runner), runtime_.stop_token())) {
  commands::register_all_commands(registry_);
  if (options.register_extra_commands) options.register_extra_commands(registry_);
}

// Tasks still running refer to the application and the platform objects: end them before the members go.
Core::~Core() { runtime_.shutdown(); }

Status Core::start(const platform::Platform& platform, std::unique_ptr<contracts::AudioServiceFactory> audio_factory,
                   StartupOptions startup) {
  audio_factory_ = std::move(audio_factory);
  // The options carry only a raw pointer, so the factory is first moved into the member that owns
  // it.
  startup.audio_factory = audio_factory_.get();
  startup.credentials = &platform.credentials;
  if (!startup.add_sync_engine) startup.add_sync_engine = add_sync_engine;
  startup.shutdown = runtime_.stop_token();
  // A wait of the state's work (a dictation start's wait for a sign-in token, say) ends with the application.
  if (startup.steady_clock == nullptr) startup.steady_clock = &runtime_.clock();
  auto& engine = startup.transcription_engine;
  if (!engine.whisper_runtime) engine.whisper_runtime = whisper_runtime_;
  if (engine.steady_clock == nullptr) engine.steady_clock = &runtime_.clock();
  if (!startup.ensure_note_embeddings) {
    // Captures its own share of the models rather than `this`, so the callback does not depend on
    // the core's members.
    startup.ensure_note_embeddings = [models = ask_models_](db::ConnectionPool& db, const std::string& owner_key) {
      return ask::ensure_note_embeddings(db, *models, owner_key);
    };
  }
  if (!startup.ensure_single_note_embedding) {
    startup.ensure_single_note_embedding = [models = ask_models_](db::ConnectionPool& db, const std::string& owner_key,
                                                                  std::int64_t note_id) {
      ask::ensure_single_note_embedding(db, *models, owner_key, note_id);
    };
  }
  auto state = start_core(startup);
  if (!state) return state.error();
  // Not fatal: a failure is logged and start-up goes on.
  if (auto synced = sync_preferred_audio_input(**state); !synced) {
    log::warn(kAppTarget, "Failed to sync preferred audio input from settings: {}",
              log::untrusted(synced.error().to_string()));
  }
  capture::refresh_transcription_services_from_store(**state);
  // Gives the state away: the steps that use `state` come before this line, and the resume below
  // reads it through handle_, which is set only here.
  start_with_state(platform, std::move(*state));
  // Notes whose enrichment a quit cut short are enriched now, in the background.
  enrichment::resume_interrupted_enrichments(*handle_, handle_->state->auth_store()->local_owner_key());
  return ok();
}

void Core::start_with_state(const platform::Platform& platform, SharedState state) {
  // The clock is read from the state here because the state is moved into the handle just below.
  auto timers = std::make_shared<SteadyTimers>(runtime_, state->steady_clock());
  handle_ = std::make_unique<AppHandle>(
      AppHandle{runtime_, std::move(state), platform, std::move(timers),
                std::make_shared<const ask::AskRankingModels>(ask::ask_ranking_models(ask_models_))});
  // Built from *handle_, so the handle has to exist first; being declared after it, the dispatcher
  // is also destroyed before it.
  dispatcher_ = std::make_unique<commands::Dispatcher>(registry_, *handle_);
}

}  // namespace orlix::app
