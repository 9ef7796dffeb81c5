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
#include <string>
#include <vector>

#include "app/account_session.h"
#include "app/account_sync_cleanup.h"
#include "app/api_gate.h"
#include "app/audio_input.h"
#include "app/audio_service.h"
#include "app/capture_coordinator.h"
#include "app/live_session_aborter.h"
#include "app/note_embeddings_hook.h"
#include "orlix/core/steady_clock.h"
#include "orlix/core/clock.h"
#include "orlix/db/connection_pool.h"
#include "platform/credential_store.h"

namespace orlix::auth {
class AuthStore;
}
namespace orlix::cloud {
class CloudClient;
}
namespace orlix::net {
class HttpClient;
}

namespace orlix::app {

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
  std::shared_ptr<const AccountSession> account;
  // Creates audio services; null in a build without an audio backend, where recording stays unavailable.
  AudioServiceFactory* audio_factory = nullptr;
  BudgetConfig budget{};
  const time::Clock* clock = &time::system_clock();
  time::SteadyClock* steady_clock = nullptr;  // null: the real monotonic clock
  // Sign-in: where the transport header survives a restart (none: memory only) and the legacy plain-file
  // cache of it, deleted unread (empty: none).
  platform::CredentialStore* credentials = nullptr;
  std::filesystem::path legacy_transport_cache_file;
  // The backend's HTTP client; null: a new libcurl client.
  std::shared_ptr<net::HttpClient> http;
  // The live-transcription managers that sign-out aborts.
  std::vector<std::shared_ptr<LiveSessionAborter>> live_sessions;
  // The note-embedding backfill that a sign-in starts; null: none.
  NoteEmbeddingsHook ensure_note_embeddings;
  // What account deletion removes of the account's sync data on this device; null: the keyring items through
  // `credentials` and the local sync rows of `db`.
  std::shared_ptr<AccountSyncCleanup> account_sync_cleanup;
};

class AppState {
 public:
  // Builds the state in the order of the start-up log: session user, recordings folder, audio service, API
  // gate, sign-in session store, backend client. Never fails.
  explicit AppState(AppStateDeps deps);
  ~AppState();
  AppState(const AppState&) = delete;
  AppState& operator=(const AppState&) = delete;

  const SessionUser& user() const { return user_; }
  const std::shared_ptr<db::ConnectionPool>& db() const { return db_; }
  const std::filesystem::path& recordings_dir() const { return recordings_dir_; }
  const std::shared_ptr<ApiGate>& api_gate() const { return api_gate_; }
  AudioInput& audio_input() const { return *audio_input_; }
  CaptureCoordinator& capture() const { return *capture_; }
  const std::shared_ptr<auth::AuthStore>& auth_store() const { return auth_store_; }
  const cloud::CloudClient& cloud_client() const { return *cloud_client_; }
  const std::vector<std::shared_ptr<LiveSessionAborter>>& live_sessions() const { return live_sessions_; }
  const NoteEmbeddingsHook& ensure_note_embeddings() const { return ensure_note_embeddings_; }
  AccountSyncCleanup& account_sync_cleanup() const { return *account_sync_cleanup_; }

 private:
  SessionUser user_;
  std::shared_ptr<db::ConnectionPool> db_;
  std::filesystem::path recordings_dir_;
  std::shared_ptr<auth::AuthStore> auth_store_;
  std::unique_ptr<AudioInput> audio_input_;
  std::unique_ptr<CaptureCoordinator> capture_;
  std::unique_ptr<cloud::CloudClient> cloud_client_;
  std::vector<std::shared_ptr<LiveSessionAborter>> live_sessions_;
  NoteEmbeddingsHook ensure_note_embeddings_;
  std::shared_ptr<AccountSyncCleanup> account_sync_cleanup_;
  std::shared_ptr<ApiGate> api_gate_;
};

using SharedState = std::shared_ptr<const AppState>;

}  // namespace orlix::app
