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

#include "app/account_session.h"
#include "app/api_gate.h"
#include "app/audio_input.h"
#include "app/audio_service.h"
#include "app/capture_coordinator.h"
#include "orlix/core/steady_clock.h"
#include "orlix/core/clock.h"
#include "orlix/db/connection_pool.h"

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
  std::shared_ptr<const AccountSession> account = std::make_shared<SignedOutSession>();
  // Creates audio services; null in a build without an audio backend, where recording stays unavailable.
  AudioServiceFactory* audio_factory = nullptr;
  BudgetConfig budget{};
  const time::Clock* clock = &time::system_clock();
  const time::SteadyClock* steady_clock = nullptr;  // null: the real monotonic clock
};

class AppState {
 public:
  // Builds the state in the order of the start-up log: session user, recordings folder, audio service, API
  // gate. Never fails.
  explicit AppState(AppStateDeps deps);
  AppState(const AppState&) = delete;
  AppState& operator=(const AppState&) = delete;

  const SessionUser& user() const { return user_; }
  const std::shared_ptr<db::ConnectionPool>& db() const { return db_; }
  const std::filesystem::path& recordings_dir() const { return recordings_dir_; }
  const std::shared_ptr<ApiGate>& api_gate() const { return api_gate_; }
  AudioInput& audio_input() const { return *audio_input_; }
  CaptureCoordinator& capture() const { return *capture_; }

 private:
  SessionUser user_;
  std::shared_ptr<db::ConnectionPool> db_;
  std::filesystem::path recordings_dir_;
  std::unique_ptr<AudioInput> audio_input_;
  std::unique_ptr<CaptureCoordinator> capture_;
  std::shared_ptr<ApiGate> api_gate_;
};

using SharedState = std::shared_ptr<const AppState>;

}  // namespace orlix::app
