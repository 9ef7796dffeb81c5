// AppState, the one application state that every command and background task shares. Built once at start-up
// and shared as a plain reference-counted handle (SharedState): it is a set of services fixed at start, each
// of which locks itself, so no lock of the whole state exists and none is ever held across database, network
// or audio-thread work.
//   SharedState state = std::make_shared<AppState>(std::move(deps));
//   state->audio_input().configure("USB Mic");
//   if (auto claim = state->capture().claim_note_transcription(note_id)) { ... }
// Construction never fails: a service that cannot be created is logged and left absent, and the features that
// need it report their own errors.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "contracts/account_session.h"
#include "app/account_sync_cleanup.h"
#include "app/agent_services.h"
#include "app/audio_input.h"
#include "contracts/audio_service.h"
#include "app/capture_coordinator.h"
#include "app/clipboard_restore_slot.h"
#include "contracts/live_transcription.h"
#include "app/paths.h"
#include "contracts/live_session_aborter.h"
#include "app/note_embeddings_hook.h"
#include "app/rw_lock.h"
#include "app/sync_runtime.h"
#include "orlix/core/steady_clock.h"
#include "orlix/core/clock.h"
#include "orlix/core/mutex.h"
#include "orlix/db/connection_pool.h"
#include "orlix/stt/hybrid/hybrid_engine.h"
#include "orlix/stt/whisper/whisper_model_download.h"
#include "orlix/tasks/action_plan_registry.h"
#include "platform/credential_store.h"
#include "transcription_service/transcription_service.h"

namespace orlix::ai {
class AiProcessor;
}
namespace orlix::auth {
class AuthStore;
}
namespace orlix::cloud {
class CloudClient;
}
namespace orlix::net {
class HttpClient;
class WebSocketConnector;
}
namespace orlix::cloud_live {
class CloudLiveTranscriptionManager;
}

namespace orlix::app {

// The direct AI processor, shared by every caller behind a read-write lock; null is "no processor". Callers hold
// a read guard for one call only:
//   { auto processor = state->ai_processor()->read(); if (*processor) ... else fallback(); }
using AiProcessorSlot = RwLock<std::shared_ptr<const ai::AiProcessor>>;

struct SessionUser {
  std::string name;
  std::optional<std::string> email;
  std::int64_t id = 0;
  time::Timestamp created_at{};
};

// What AppState is built from. The pointed-to services must outlive the state.
struct AppStateDeps {
  std::shared_ptr<db::ConnectionPool> db;
  std::filesystem::path recordings_dir;
  // Replaces the sign-in session store as the capture bookkeeping's account (tests act out sign-ins with it).
  std::shared_ptr<const contracts::AccountSession> account;
  // Creates audio services; null in a build without an audio backend, where recording stays unavailable.
  contracts::AudioServiceFactory* audio_factory = nullptr;
  const time::Clock* clock = &time::system_clock();
  time::SteadyClock* steady_clock = nullptr;  // null: the real monotonic clock
  // Requested when the runtime that runs the state's work shuts down (its stop token); none: never.
  std::stop_token shutdown;
  // Where agent.toml and the interaction logs live; absent when the layout could not be resolved, and then the
  // agent runs on the default configuration and its file commands answer "Storage layout not initialized".
  std::optional<paths::StorageLayout> storage_layout;
  // The live-transcription slots a privacy revocation stops. The direct one stays empty in this build; the relay
  // slot defaults to one that never holds a session.
  std::shared_ptr<contracts::DirectLiveTranscription> live_transcription;
  std::shared_ptr<contracts::CloudLiveTranscription> cloud_live_transcription;
  // Sign-in: where the transport header survives a restart (none: memory only) and the legacy plain-file
  // cache of it, deleted unread (empty: none).
  platform::CredentialStore* credentials = nullptr;
  std::filesystem::path legacy_transport_cache_file;
  // The backend's HTTP client; null: a new libcurl client.
  std::shared_ptr<net::HttpClient> http;
  // Opens the backend's live relay socket; null: a Beast connector that owns its network thread, so that the
  // thread lives as long as the relay manager holding the connector, and with it every connect and socket of its
  // tasks.
  std::shared_ptr<net::WebSocketConnector> web_sockets;
  // The live-transcription managers that sign-out aborts.
  std::vector<std::shared_ptr<contracts::LiveSessionAborter>> live_sessions;
  // The note-embedding backfill that a sign-in starts; null: none.
  NoteEmbeddingsHook ensure_note_embeddings;
  // The embedding of one note whose enrichment stored no vector; null: none.
  SingleNoteEmbeddingHook ensure_single_note_embedding;
  // What account deletion removes of the account's sync data on this device; the composition root gives the
  // sync engine's. Null: none, and account deletion reports the sync credentials as not removed.
  std::shared_ptr<AccountSyncCleanup> account_sync_cleanup;
  // The speech models' host; empty: ORLIX_MODEL_BASE_URL, else the build's default.
  std::string model_base_url;
  // What the transcription service's engine runs on: the recognition library (null in a build or test without
  // it: local runs then fail to load the model) and the clocks. Its steady clock defaults to `steady_clock`.
  stt::HybridEngineDeps transcription_engine;
  // The sync engine's runtime status and operation mutex; null: a new one. The composition root shares it with
  // the engine's account cleanup.
  std::shared_ptr<SyncRuntime> sync_runtime;
  // The folder of the per-account sync lock files ("sync-locks" in the application-data folder); tests give
  // each simulated device its own. Empty: no lock can be taken, and every sync operation fails with "database".
  std::filesystem::path sync_locks_dir;
};

class AppState {
 public:
  // Builds the state in the order of the start-up log: session user, recordings folder, audio service, agent
  // configuration and API gate, sign-in session store, backend client. Never fails.
  explicit AppState(AppStateDeps deps);
  ~AppState();
  AppState(const AppState&) = delete;
  AppState& operator=(const AppState&) = delete;

  const SessionUser& user() const { return user_; }
  // The wall clock the state was built with; tests set it by hand.
  const time::Clock& clock() const { return *clock_; }
  // The monotonic clock of the state's waits (capture watchdogs, live-text and token waits); tests move it.
  time::SteadyClock& steady_clock() const { return *steady_clock_; }
  // Requested when the runtime shuts down: a wait of the state's work on steady_clock() that knows no runtime
  // (the sync engine's) ends on it.
  std::stop_token shutdown_token() const { return shutdown_; }
  const std::shared_ptr<db::ConnectionPool>& db() const { return db_; }
  // The action plans prepared for the user's confirmation, on the state's steady clock.
  tasks::ActionPlanRegistry& action_plans() const { return *action_plans_; }
  const std::filesystem::path& recordings_dir() const { return recordings_dir_; }
  AudioInput& audio_input() const { return *audio_input_; }
  CaptureCoordinator& capture() const { return *capture_; }
  // The restore of the clipboard that the last paste put aside, while its delay runs.
  ClipboardRestoreSlot& clipboard_restore() const { return *clipboard_restore_; }
  AgentServices& agent() const { return *agent_; }
  const std::shared_ptr<auth::AuthStore>& auth_store() const { return auth_store_; }
  const cloud::CloudClient& cloud_client() const { return *cloud_client_; }
  // The sessions that sign-out and account deletion abort: the relay manager, then those handed in.
  const std::vector<std::shared_ptr<contracts::LiveSessionAborter>>& live_sessions() const { return live_sessions_; }
  // The live transcription relayed through the backend, created at start-up; its preview feeds the "cloud"
  // forwarder of live-transcript events.
  const std::shared_ptr<cloud_live::CloudLiveTranscriptionManager>& cloud_live() const { return cloud_live_; }
  const NoteEmbeddingsHook& ensure_note_embeddings() const { return ensure_note_embeddings_; }
  const SingleNoteEmbeddingHook& ensure_single_note_embedding() const { return ensure_single_note_embedding_; }
  // Null when the state was built without one.
  AccountSyncCleanup* account_sync_cleanup() const { return account_sync_cleanup_.get(); }
  const std::shared_ptr<SyncRuntime>& sync_runtime() const { return sync_runtime_; }
  const std::filesystem::path& sync_locks_dir() const { return sync_locks_dir_; }
  // The keyring of the sync keys and the sign-in header; null in a build without one.
  platform::CredentialStore* credentials() const { return credentials_; }
  // The direct AI processor's slot. Start-up leaves it empty (no provider key is ever configured), so the
  // features that need the processor take their fallbacks.
  const std::shared_ptr<AiProcessorSlot>& ai_processor() const { return ai_processor_; }
  // The batch transcription service; null when no engine could be built (no local model and no cloud key).
  // Captures take a copy when they start, so a replacement reaches only later captures.
  std::shared_ptr<const transcription::TranscriptionService> transcription_service() const;
  // Installs the service built from the current transcription settings (null: none); the previous one is
  // released once its last capture ends.
  void replace_transcription_service(std::shared_ptr<const transcription::TranscriptionService> service) const;
  // What a rebuilt transcription service's engine runs on.
  const stt::HybridEngineDeps& transcription_engine_deps() const { return transcription_engine_deps_; }
  // The folder of the speech models; absent when the storage layout could not be resolved.
  const std::optional<std::filesystem::path>& models_dir() const { return models_dir_; }
  // Downloads speech models, one download per model at a time; each file must load with the state's
  // recognition library before it is kept.
  const stt::WhisperModelDownloader& whisper_model_downloader() const { return *whisper_model_downloader_; }

 private:
  std::shared_ptr<cloud_live::CloudLiveTranscriptionManager> make_cloud_live(const AppStateDeps& deps,
                                                                            const cloud::CloudClient& cloud);

  SessionUser user_;
  const time::Clock* clock_;
  time::SteadyClock* steady_clock_;
  std::stop_token shutdown_;
  std::unique_ptr<tasks::ActionPlanRegistry> action_plans_;
  std::shared_ptr<db::ConnectionPool> db_;
  std::filesystem::path recordings_dir_;
  std::shared_ptr<auth::AuthStore> auth_store_;
  std::unique_ptr<AudioInput> audio_input_;
  std::unique_ptr<CaptureCoordinator> capture_;
  std::unique_ptr<ClipboardRestoreSlot> clipboard_restore_ = std::make_unique<ClipboardRestoreSlot>();
  std::unique_ptr<AgentServices> agent_;
  std::unique_ptr<cloud::CloudClient> cloud_client_;
  // Also held by the agent's relay slot and live_sessions_; its network thread goes with its connector, after it.
  std::shared_ptr<cloud_live::CloudLiveTranscriptionManager> cloud_live_;
  std::vector<std::shared_ptr<contracts::LiveSessionAborter>> live_sessions_;
  NoteEmbeddingsHook ensure_note_embeddings_;
  SingleNoteEmbeddingHook ensure_single_note_embedding_;
  std::shared_ptr<AccountSyncCleanup> account_sync_cleanup_;
  std::shared_ptr<SyncRuntime> sync_runtime_;
  std::filesystem::path sync_locks_dir_;
  platform::CredentialStore* credentials_;
  stt::HybridEngineDeps transcription_engine_deps_;
  mutable Mutex transcription_mu_;
  mutable std::shared_ptr<const transcription::TranscriptionService> transcription_service_
      ORLIX_GUARDED_BY(transcription_mu_);
  std::optional<std::filesystem::path> models_dir_;
  std::unique_ptr<stt::WhisperModelDownloader> whisper_model_downloader_;
  std::shared_ptr<AiProcessorSlot> ai_processor_ = std::make_shared<AiProcessorSlot>();
};

using SharedState = std::shared_ptr<const AppState>;

}  // namespace orlix::app
