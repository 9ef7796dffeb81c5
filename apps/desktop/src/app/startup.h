// The start-up steps that need no window, shared by the desktop application and the command-line runner:
// resolve and record the storage layout, write the default agent configuration when none exists, create the
// application-data and recordings folders, open and migrate
// the database, and build the application state. Every step logs as it goes.
//   auto state = app::start_core({});
//   if (!state) { /* already logged at ERROR */ return 1; }
// Runs once per process, on the thread that starts the application, before any command is handled.
#pragma once

#include <functional>
#include <stop_token>

#include "app/app_state.h"
#include "contracts/audio_service.h"
#include "app/paths.h"
#include "orlix/core/result.h"
#include "platform/credential_store.h"

namespace orlix::app {

struct StartupOptions {
  contracts::AudioServiceFactory* audio_factory = nullptr;  // none: a build without an audio backend
  platform::CredentialStore* credentials = nullptr;  // where the sign-in header survives; none: memory only
  // Where the storage layout and the application-data folder come from; tests replace them to reach the
  // failures of those steps, which a real account with a home directory never shows.
  std::function<Result<paths::StorageLayout>()> resolve_layout = paths::resolve;
  std::function<Result<paths::AppDataLayout>()> resolve_app_data = paths::resolve_app_data;
  // The note-embedding backfill that sign-in starts; null: none.
  NoteEmbeddingsHook ensure_note_embeddings;
  // The embedding of one enriched note; null: none.
  SingleNoteEmbeddingHook ensure_single_note_embedding;
  // The recognition library and clocks of the transcription service's engine.
  stt::HybridEngineDeps transcription_engine;
  // Gives the state the sync engine's parts (its runtime and account cleanup) once the other dependencies are
  // set; null: none.
  std::function<void(AppStateDeps&)> add_sync_engine;
  // The stop token of the runtime that runs the state's work; none: never requested.
  std::stop_token shutdown;
  // The clock of the state's waits (token waits, capture watchdogs, live-text waits); null: the real monotonic
  // clock. The core gives the runtime's, whose sleeps end when the runtime shuts down.
  time::SteadyClock* steady_clock = nullptr;
};

// Returns the shared state, or the error of the first fatal step: no home directory ("Could not determine home
// directory"), a folder that cannot be created (the Io error) or a database that cannot be opened or migrated
// ("Database error: ...") or an HTTP client that libcurl cannot create ("failed to create HTTP client"). Each
// fatal step has logged its ERROR line before returning.
Result<SharedState> start_core(const StartupOptions& options);

}  // namespace orlix::app
